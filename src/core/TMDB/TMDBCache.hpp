#pragma once

#include "Model/RawValue.hpp"
#include "Platform/Base64.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

class FileHandle;

// The on-disk cache of the online services' answers and of TMDB pictures, so
// that a title looked up again costs no request while its stored answer is
// young enough. One instance serves the whole application (the TMDB client and
// the SkipDB client share it).
//
// Under the root:
// - "TMDB" and "SkipDB": one response file per key, "<hashHex(key)>.cache":
//   the four bytes "TSRY", the fetch time and the lifetime as big-endian IEEE
//   754 doubles (seconds since 1970, seconds), then the body as received. An
//   entry older than its lifetime is deleted when it is next read.
// - "Images": one picture per key, "<hashHex(key)>.img": the four bytes "TSIM",
//   the picture's length as a big-endian 64-bit integer and its SHA-256 digest,
//   then the picture. Its modification date is its last use;
//   pictures never expire, but after every picture write the least recently used
//   go until the folder is within the budget.
// - "CACHEDIR.TAG", which tells backup tools to pass the root over. It is in the
//   root only: inside the three folders it would be counted and evicted.
// Names starting with "." are hidden: temporary files being written, never
// counted or evicted, removed by clearAll, and by a measurement once nothing has
// touched them for abandonedCopyAge.
//
// No operation reports a failure: a read that fails is a miss, a write that
// fails leaves the cache as it was. Writes go to a hidden temporary file that is
// renamed over the entry, so a reader sees the old entry or the new one, never a
// part. Entries are not synced: one lost in a crash costs a request again, and
// what a crash can leave reads as a miss (an entry left empty, an answer cut
// short, a picture that does not match its header) or is removed by the next
// measurement (a hidden temporary file). Files are read and written outside the lock, which orders only a
// write's rename (with a picture's eviction after it), a stale entry's removal
// and the clearing, so no read waits for a write under way. Every call blocks on
// the disk; any thread may call.
class TMDBCache {
public:
    // Which response folder an entry lives in.
    enum class CacheNamespace { tmdb, skipDB };

    static constexpr std::uint64_t defaultMaxImageBytes = 524'288'000; // 500 MiB
    static constexpr double searchTTL = 3'600;                          // one hour
    static constexpr double stableTTL = 604'800;                        // seven days
    static constexpr double ongoingTTL = 86'400;                        // one day
    static constexpr double skipDBTTL = 2'592'000;                      // thirty days
    // How long a hidden temporary file may stay untouched before it is taken for
    // the leftover of a write a crash cut short. Writes are not synced and take
    // well under a second; the rest is margin for a disk that stalls.
    static constexpr std::chrono::seconds abandonedCopyAge{3'600};

    // $XDG_CACHE_HOME when it is an absolute path, else ~/.cache, followed by
    // "Tessary". Worked out once, on first use.
    [[nodiscard]] static const std::filesystem::path& defaultBaseDirectory();

    // When the root and its folders are made: at once, or by a later call of
    // prepareFolders (a start-up that must not wait for the disk does it on a
    // worker). Every write prepares its own folder either way.
    enum class FolderPreparation { now, later };

    // Prepares the root (with its CACHEDIR.TAG) and the three folders, unless
    // asked to leave that for later; never fails.
    explicit TMDBCache(std::filesystem::path baseDirectory = defaultBaseDirectory(),
                       std::uint64_t maxImageBytes = defaultMaxImageBytes,
                       FolderPreparation preparation = FolderPreparation::now);
    TMDBCache(const TMDBCache&) = delete;
    TMDBCache& operator=(const TMDBCache&) = delete;

    [[nodiscard]] const std::filesystem::path& baseDirectory() const noexcept { return baseDirectory_; }
    [[nodiscard]] const std::filesystem::path& responsesDirectory() const noexcept { return responsesDirectory_; }
    [[nodiscard]] const std::filesystem::path& skipDBDirectory() const noexcept { return skipDBDirectory_; }
    [[nodiscard]] const std::filesystem::path& imagesDirectory() const noexcept { return imagesDirectory_; }
    [[nodiscard]] std::uint64_t maxImageBytes() const noexcept { return maxImageBytes_; }

    // The stored body while fresh: now minus the fetch time is at most the
    // lifetime (a fetch time after now counts as fresh). A stale entry is
    // deleted; a file too short for the header or without the magic is a miss
    // and stays.
    [[nodiscard]] std::optional<Bytes> readResponse(std::string_view key, CacheNamespace cacheNamespace,
                                                    std::chrono::system_clock::time_point now);
    // Stores the body fetched at now for ttl seconds, replacing the key's entry.
    void writeResponse(ByteView body, std::string_view key, double ttl, CacheNamespace cacheNamespace,
                       std::chrono::system_clock::time_point now);

    // The picture's bytes, marking it used at now. An entry whose length or
    // digest differs from its header's, or that has no header, is a miss and stays.
    [[nodiscard]] std::optional<Bytes> readImage(std::string_view key, std::chrono::system_clock::time_point now);
    // Stores the picture, used at now, then holds the folder to the budget.
    void writeImage(ByteView bytes, std::string_view key, std::chrono::system_clock::time_point now);

    // Makes the root (with its CACHEDIR.TAG) and the three folders where missing.
    void prepareFolders();

    // The bytes of the visible files directly in the three folders. Removes, in
    // them and in the root, the hidden temporary files last modified more than
    // abandonedCopyAge before now (the application measures at every start, right
    // after preparing the folders).
    [[nodiscard]] std::uint64_t totalSizeBytes(std::chrono::system_clock::time_point now);
    // Removes every entry of the three folders, hidden ones included; the
    // folders themselves stay.
    void clearAll();

    // The key under which the TMDB client keeps a request's answer: the
    // address's decoded path, then "?" and its query items but "api_key" (any
    // letter case), sorted by name and then value, as name=value joined by "&".
    // Host, scheme and credential are left out, so the same request with another
    // key, on another host or with its items in another order shares the entry.
    [[nodiscard]] static std::string cacheKey(std::string_view address);

private:
    // The SHA-256 digest of the key's UTF-8 bytes as 64 lower-case hexadecimal digits.
    [[nodiscard]] static std::string hashHex(std::string_view key);
    // Creates the folder when it is missing; failures are passed over.
    void prepareDirectory(const std::filesystem::path& folder) const;
    // Removes the stale entry open in the file while its name still holds that
    // file: a write may have put a fresh one in its place since it was read.
    void removeStaleEntry(const std::filesystem::path& path, const FileHandle& file);
    void evictImagesIfNeeded();
    // The bytes of the visible files directly in the folder; removes the hidden
    // temporary files abandoned before now.
    [[nodiscard]] static std::uint64_t measureFolder(const std::filesystem::path& folder,
                                                     std::chrono::system_clock::time_point now);
    [[nodiscard]] const std::filesystem::path& folderOf(CacheNamespace cacheNamespace) const noexcept;

    std::filesystem::path baseDirectory_;
    std::filesystem::path responsesDirectory_;
    std::filesystem::path skipDBDirectory_;
    std::filesystem::path imagesDirectory_;
    std::uint64_t maxImageBytes_;
    std::mutex mutex_;
};

// "TMDB" and "SkipDB".
[[nodiscard]] std::string_view rawValue(TMDBCache::CacheNamespace cacheNamespace) noexcept;

template <>
struct CaseList<TMDBCache::CacheNamespace> {
    static constexpr std::array cases{TMDBCache::CacheNamespace::tmdb, TMDBCache::CacheNamespace::skipDB};
};

} // namespace tessary

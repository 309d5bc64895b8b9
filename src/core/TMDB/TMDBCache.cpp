#include "TMDB/TMDBCache.hpp"

#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/SHA256.hpp"
#include "Platform/SecureRandom.hpp"
#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBRedaction.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

namespace tessary {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 4> magic{'T', 'S', 'R', 'Y'};
constexpr std::size_t headerSize = 20;
constexpr std::array<std::uint8_t, 4> pictureMagic{'T', 'S', 'I', 'M'};
constexpr std::size_t pictureHeaderSize = 44;

// The CACHEDIR.TAG file: its first line is the signature that backup and
// archiving tools look for before leaving the folder holding it out.
constexpr std::string_view cacheDirectoryTag = "Signature: 8a477f597d28d172789f06886806bc55\n"
                                               "# This file is a cache directory tag created by Tessary.\n"
                                               "# For information about cache directory tags, see:\n"
                                               "#\thttps://bford.info/cachedir/\n";

// Whole seconds and their fraction apart: the clock's count of nanoseconds is
// too large for a double to hold exactly.
double secondsSince1970(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    return static_cast<double>(seconds.count()) + std::chrono::duration<double>(since - seconds).count();
}

FileTime fileTime(std::chrono::system_clock::time_point time) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    return FileTime{.seconds = seconds.count(), .nanoseconds = (since - seconds).count()};
}

template <std::size_t count>
std::uint64_t bigEndianInteger(std::span<const std::uint8_t, count> bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) value = (value << 8) | byte;
    return value;
}

template <typename Integer>
void putBigEndianInteger(Bytes& out, Integer value) {
    for (int shift = 8 * static_cast<int>(sizeof(Integer)) - 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putBigEndian(Bytes& out, double value) { putBigEndianInteger(out, std::bit_cast<std::uint64_t>(value)); }

double bigEndianDouble(std::span<const std::uint8_t, 8> bytes) {
    return std::bit_cast<double>(bigEndianInteger(bytes));
}

bool isHidden(std::string_view name) { return name.starts_with('.'); }

// What writeHiddenCopy names its files: "." + the target's name + "." + sixteen
// hexadecimal digits + ".tmp".
bool isHiddenCopy(std::string_view name) { return isHidden(name) && name.ends_with(".tmp"); }

// Fills the span from the offset on. Entries are only ever replaced by a rename,
// never changed in place, so a file that ends sooner was cut by someone else and
// is not taken.
bool readExactly(FileHandle& file, std::uint64_t offset, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const std::size_t got = file.readAt(offset + done, into.subspan(done));
        if (got == 0) return false;
        done += got;
    }
    return true;
}

// The whole file, read straight into place, sized by its length.
std::optional<Bytes> readWhole(FileHandle& file) {
    Bytes data(static_cast<std::size_t>(file.size()));
    if (!readExactly(file, 0, data)) return std::nullopt;
    return data;
}

// The header of a picture entry: the magic, the picture's length as a big-endian
// 64-bit integer and its SHA-256 digest (the library hashes faster than a table
// CRC-32 runs, and the keys load it anyway).
Bytes pictureHeader(ByteView picture) {
    Bytes header;
    header.reserve(pictureHeaderSize);
    header.insert(header.end(), pictureMagic.begin(), pictureMagic.end());
    putBigEndianInteger(header, static_cast<std::uint64_t>(picture.size()));
    const SHA256::Digest digest = SHA256::digest(picture);
    header.insert(header.end(), digest.begin(), digest.end());
    return header;
}

// The picture of an entry that is whole. Entries are not synced, so a crash can
// leave one whose rename reached the disk before its bytes: cut short, or as long
// as it should be but with zeros at its end. The header's length and digest
// tell both from a picture; an entry from before the header has no magic.
std::optional<Bytes> wholePicture(FileHandle& file) {
    const std::uint64_t size = file.size();
    std::array<std::uint8_t, pictureHeaderSize> header{};
    if (size < header.size() || !readExactly(file, 0, header)) return std::nullopt;
    if (!std::equal(pictureMagic.begin(), pictureMagic.end(), header.begin())) return std::nullopt;
    const std::uint64_t length = bigEndianInteger(std::span<const std::uint8_t, 8>(header.data() + 4, 8));
    if (length != size - header.size()) return std::nullopt;
    Bytes picture(static_cast<std::size_t>(length));
    if (!readExactly(file, header.size(), picture)) return std::nullopt;
    const SHA256::Digest digest = SHA256::digest(picture);
    if (!std::equal(digest.begin(), digest.end(), header.begin() + 12)) return std::nullopt;
    return picture;
}

void removeQuietly(const fs::path& path) {
    try {
        FileSystemCalls::remove(path);
    } catch (const FileError&) {
        // The caches report no failure: an entry that stays is dealt with later.
    }
}

// Whether a new file reaches the disk before its name replaces the entry.
enum class Durability { synced, unsynced };

// Writes the parts one after another to a hidden new file beside the target,
// syncs it when asked and gives it the modification date when one is asked for,
// ready to be renamed over the target. Throws FileError; the file does not
// outlive a failure.
fs::path writeHiddenCopy(const fs::path& target, std::initializer_list<ByteView> parts, Durability durability,
                         std::optional<std::chrono::system_clock::time_point> modified = std::nullopt) {
    const fs::path folder = target.parent_path();
    fs::path temporary;
    std::optional<FileHandle> file;
    for (int attempt = 0; !file; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(SecureRandom::uint64()));
        temporary = folder / ("." + target.filename().string() + suffix);
        try {
            file.emplace(FileHandle::createNew(temporary, 0666));
        } catch (const FileError& error) {
            if (error.code() != std::errc::file_exists || attempt == 8) throw;
        }
    }
    try {
        std::uint64_t offset = 0;
        for (const ByteView part : parts) {
            file->writeAll(offset, part);
            offset += part.size();
        }
        if (durability == Durability::synced) file->sync();
        if (modified) file->setTimes(fileTime(*modified), fileTime(*modified));
        file->close();
    } catch (const FileError&) {
        file.reset();
        // Hidden, so never counted or served even where it stays; a later
        // measurement or clearAll removes it.
        removeQuietly(temporary);
        throw;
    }
    return temporary;
}

// Renames the hidden copy over the target: a reader sees the old entry or the
// new one, never a part. Throws FileError; the copy does not outlive a failure.
void putInPlace(const fs::path& temporary, const fs::path& target) {
    try {
        FileSystemCalls::rename(temporary, target);
    } catch (const FileError&) {
        removeQuietly(temporary);
        throw;
    }
}

// A synced copy renamed over the target: the disk after a crash holds the old
// file or the new one, never a part.
void replaceAtomically(const fs::path& target, ByteView bytes) {
    putInPlace(writeHiddenCopy(target, {bytes}, Durability::synced), target);
}

std::optional<FileStatus> statusQuietly(const fs::path& path) {
    try {
        return FileSystemCalls::statusIfPresent(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

} // namespace

std::string_view rawValue(TMDBCache::CacheNamespace cacheNamespace) noexcept {
    switch (cacheNamespace) {
    case TMDBCache::CacheNamespace::tmdb: return "TMDB";
    case TMDBCache::CacheNamespace::skipDB: return "SkipDB";
    }
    return "TMDB";
}

const fs::path& TMDBCache::defaultBaseDirectory() {
    static const fs::path directory = [] {
        fs::path caches;
        if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
            caches = xdg;
        } else {
            caches = FileSystemCalls::homeFolder() / ".cache";
        }
        return caches / "Tessary";
    }();
    return directory;
}

TMDBCache::TMDBCache(fs::path baseDirectory, std::uint64_t maxImageBytes, FolderPreparation preparation)
    : baseDirectory_(std::move(baseDirectory)),
      responsesDirectory_(baseDirectory_ / rawValue(CacheNamespace::tmdb)),
      skipDBDirectory_(baseDirectory_ / rawValue(CacheNamespace::skipDB)),
      imagesDirectory_(baseDirectory_ / "Images"),
      maxImageBytes_(maxImageBytes) {
    if (preparation == FolderPreparation::now) prepareFolders();
}

void TMDBCache::prepareFolders() {
    prepareDirectory(baseDirectory_);
    prepareDirectory(responsesDirectory_);
    prepareDirectory(skipDBDirectory_);
    prepareDirectory(imagesDirectory_);
}

void TMDBCache::prepareDirectory(const fs::path& folder) const {
    try {
        const bool existed = FileSystemCalls::statusIfPresent(folder).has_value();
        if (!existed) FileSystemCalls::makeFolders(folder);
        // The root is marked whenever it is prepared, and again when a folder
        // had to be made anew (the whole cache may have been deleted).
        if (folder != baseDirectory_ && existed) return;
        const fs::path tag = baseDirectory_ / "CACHEDIR.TAG";
        if (!FileSystemCalls::statusIfPresent(tag)) {
            replaceAtomically(tag, ByteView(reinterpret_cast<const std::uint8_t*>(cacheDirectoryTag.data()),
                                            cacheDirectoryTag.size()));
        }
    } catch (const FileError&) {
        // A folder that cannot be made makes every later write fail, quietly.
    }
}

const fs::path& TMDBCache::folderOf(CacheNamespace cacheNamespace) const noexcept {
    switch (cacheNamespace) {
    case CacheNamespace::tmdb: return responsesDirectory_;
    case CacheNamespace::skipDB: return skipDBDirectory_;
    }
    return responsesDirectory_;
}

std::string TMDBCache::hashHex(std::string_view key) {
    return SHA256::hex(SHA256::digest(ByteView(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())));
}

std::optional<Bytes> TMDBCache::readResponse(std::string_view key, CacheNamespace cacheNamespace,
                                             std::chrono::system_clock::time_point now) {
    const fs::path path = folderOf(cacheNamespace) / (hashHex(key) + ".cache");
    // No lock: an entry is only ever replaced whole, by a rename, so the open
    // file holds one entry throughout.
    std::optional<FileHandle> file;
    try {
        file.emplace(FileHandle::openForReading(path));
        auto data = readWhole(*file);
        if (!data || data->size() < headerSize) return std::nullopt;
        if (!std::equal(magic.begin(), magic.end(), data->begin())) return std::nullopt;
        const double fetched = bigEndianDouble(std::span<const std::uint8_t, 8>(data->data() + 4, 8));
        const double ttl = bigEndianDouble(std::span<const std::uint8_t, 8>(data->data() + 12, 8));
        if (secondsSince1970(now) - fetched <= ttl) {
            data->erase(data->begin(), data->begin() + headerSize);
            return data;
        }
    } catch (const FileError&) {
        return std::nullopt;
    }
    removeStaleEntry(path, *file);
    return std::nullopt;
}

void TMDBCache::removeStaleEntry(const fs::path& path, const FileHandle& file) {
    try {
        const FileStatus read = file.status();
        // Renames happen under the lock, so the name still holds what is looked at
        // when it is removed.
        const std::lock_guard lock(mutex_);
        const auto present = FileSystemCalls::statusIfPresent(path);
        if (present && present->sameFile(read)) FileSystemCalls::remove(path);
    } catch (const FileError&) {
        // Found stale again by the next read.
    }
}

void TMDBCache::writeResponse(ByteView body, std::string_view key, double ttl, CacheNamespace cacheNamespace,
                              std::chrono::system_clock::time_point now) {
    const fs::path& folder = folderOf(cacheNamespace);
    const fs::path path = folder / (hashHex(key) + ".cache");
    Bytes entry;
    entry.reserve(headerSize + body.size());
    entry.insert(entry.end(), magic.begin(), magic.end());
    putBigEndian(entry, secondsSince1970(now));
    putBigEndian(entry, ttl);
    entry.insert(entry.end(), body.begin(), body.end());

    prepareDirectory(folder);
    try {
        const fs::path copy = writeHiddenCopy(path, {entry}, Durability::unsynced);
        const std::lock_guard lock(mutex_);
        putInPlace(copy, path);
    } catch (const FileError&) {
        // The answer still reaches its caller; only the entry is lost.
    }
}

std::optional<Bytes> TMDBCache::readImage(std::string_view key, std::chrono::system_clock::time_point now) {
    const fs::path path = imagesDirectory_ / (hashHex(key) + ".img");
    // No lock: an eviction that removes the picture meanwhile leaves the read
    // whole, and the mark of use then goes to a file no longer listed.
    try {
        FileHandle file = FileHandle::openForReading(path);
        auto bytes = wholePicture(file);
        if (!bytes || bytes->empty()) return std::nullopt;
        try {
            file.setTimes(fileTime(now), fileTime(now));
        } catch (const FileError&) {
            // Only its place in the eviction order is lost.
        }
        return bytes;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

void TMDBCache::writeImage(ByteView bytes, std::string_view key, std::chrono::system_clock::time_point now) {
    const fs::path path = imagesDirectory_ / (hashHex(key) + ".img");
    prepareDirectory(imagesDirectory_);
    std::optional<fs::path> copy;
    try {
        copy = writeHiddenCopy(path, {pictureHeader(bytes), bytes}, Durability::unsynced, now);
    } catch (const FileError&) {
        // The picture still reaches its caller; only the entry is lost.
    }
    // The rename and the eviction after it under one lock: an eviction lists the
    // folder with every picture renamed into it so far, and no two evictions
    // remove the same excess twice.
    const std::lock_guard lock(mutex_);
    if (copy) {
        try {
            putInPlace(*copy, path);
        } catch (const FileError&) {
            // Only the entry is lost.
        }
    }
    evictImagesIfNeeded();
}

void TMDBCache::evictImagesIfNeeded() {
    const auto listing = FileSystemCalls::listFolder(imagesDirectory_);
    if (!listing) return;
    struct Entry {
        fs::path path;
        std::uint64_t size;
        FileTime modified;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    for (const auto& item : *listing) {
        if (isHidden(item.name)) continue;
        fs::path path = imagesDirectory_ / item.name;
        const auto status = statusQuietly(path);
        // An entry that cannot be looked at counts nothing and goes first.
        const std::uint64_t size = status ? status->size : 0;
        const FileTime modified = status ? status->modified : FileTime{.seconds = INT64_MIN, .nanoseconds = 0};
        entries.push_back({.path = std::move(path), .size = size, .modified = modified});
        total = total > UINT64_MAX - size ? UINT64_MAX : total + size;
    }
    if (total <= maxImageBytes_) return;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.modified.seconds != b.modified.seconds ? a.modified.seconds < b.modified.seconds
                                                        : a.modified.nanoseconds < b.modified.nanoseconds;
    });
    for (const auto& entry : entries) {
        if (total <= maxImageBytes_) break;
        removeQuietly(entry.path);
        total -= std::min(total, entry.size);
    }
}

std::uint64_t TMDBCache::measureFolder(const fs::path& folder, std::chrono::system_clock::time_point now) {
    const auto listing = FileSystemCalls::listFolder(folder);
    if (!listing) return 0;
    std::uint64_t total = 0;
    for (const auto& item : *listing) {
        const bool copy = isHiddenCopy(item.name);
        if (isHidden(item.name) && !copy) continue;
        const auto status = statusQuietly(folder / item.name);
        if (!status || status->kind != FileKind::regular) continue;
        if (!copy) {
            total += status->size;
        } else if (now - status->modified.timePoint() > abandonedCopyAge) {
            // Nothing has touched it for longer than any write takes: a crash cut
            // its write short, and no rename will ever take it in.
            removeQuietly(folder / item.name);
        }
    }
    return total;
}

std::uint64_t TMDBCache::totalSizeBytes(std::chrono::system_clock::time_point now) {
    // The root's own files are not counted, but a copy of its CACHEDIR.TAG that
    // a crash left goes too.
    static_cast<void>(measureFolder(baseDirectory_, now));
    return measureFolder(responsesDirectory_, now) + measureFolder(skipDBDirectory_, now) +
           measureFolder(imagesDirectory_, now);
}

void TMDBCache::clearAll() {
    // Under the lock, so that the clearing falls between two renames: a write
    // under way lands before it and is cleared, or after it and stays, or fails
    // when the clearing removes its hidden copy.
    const std::lock_guard lock(mutex_);
    for (const fs::path* folder : {&responsesDirectory_, &skipDBDirectory_, &imagesDirectory_}) {
        const auto listing = FileSystemCalls::listFolder(*folder);
        if (!listing) continue;
        for (const auto& item : *listing) removeQuietly(*folder / item.name);
    }
}

std::string TMDBCache::cacheKey(std::string_view address) {
    const std::string sanitised = TMDBRedaction::sanitiseURL(address);
    const auto path = WebAddress::path(sanitised);
    // A path that cannot be decoded keeps the whole address, free of its key.
    if (!path) return sanitised;
    auto items = WebAddress::queryItems(sanitised);
    if (!items) return *path;
    std::erase_if(*items, [](const WebAddress::QueryItem& item) { return Text::lowercased(item.name) == "api_key"; });
    if (items->empty()) return *path;

    // Text order is that of the Unicode scalars of the canonical forms, which is
    // the byte order of their UTF-8.
    struct Sortable {
        std::string name;
        std::string value;
        const WebAddress::QueryItem* item;
    };
    std::vector<Sortable> sorted;
    sorted.reserve(items->size());
    for (const auto& item : *items) {
        sorted.push_back({.name = Text::nfc(item.name), .value = Text::nfc(item.value.value_or("")), .item = &item});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sortable& a, const Sortable& b) {
        return a.name != b.name ? a.name < b.name : a.value < b.value;
    });
    std::string key = *path;
    key += '?';
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) key += '&';
        key += sorted[i].item->name;
        key += '=';
        key += sorted[i].item->value.value_or("");
    }
    return key;
}

} // namespace tessary

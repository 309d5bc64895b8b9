/*
 * Drives the disk cache through its public calls and compares the outcome with the names, bytes
 * and modification times in its folders. Times are passed in and counted from the fixed T, so
 * lifetimes and ages are tested without waiting. Expected file names and headers are worked out
 * here by stem and appendBigEndian instead of being asked of the cache, so a changed layout fails
 * even when writing and reading still agree. Crashes and races are staged by damaging or ageing
 * files, or by swapping single file system calls through a ScopedCalls set before the cache call
 * it watches.
 */
#include "Platform/FileSystemCalls.hpp"
#include "Platform/SHA256.hpp"
#include "TMDB/TMDBCache.hpp"
#include "support/ByteText.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScratchFolder;
using Namespace = TMDBCache::CacheNamespace;

// A fetch time with a fraction, so that the header's doubles are checked whole.
const auto T = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'250));

// The cast cuts the offset to whole ticks of the system clock. Negative seconds give times before
// T, used for a clock that moved back.
std::chrono::system_clock::time_point at(double secondsAfterT) {
    return T + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(secondsAfterT));
}

using testing::bytesOf;

// The file name stem of a key, worked out here from the layout: SHA-256 of the
// key's UTF-8, lower-case hexadecimal.
std::string stem(std::string_view key) { return SHA256::hex(SHA256::digest(bytesOf(key))); }

// Shifts of 56, 48 and so on down to 0 bring the bytes out highest first, whatever the byte order
// of the machine. 3600.5, for one, has the bits 0x40AC210000000000 and so begins with 40 AC 21.
void appendBigEndian(Bytes& out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int byte = 7; byte >= 0; --byte) out.push_back(static_cast<std::uint8_t>(bits >> (8 * byte)));
}

// A picture entry's header: "TSIM", the length (big-endian) and the SHA-256 digest.
constexpr std::size_t pictureHeaderSize = 44;

// A picture whose entry takes fileSize bytes on disk.
Bytes pictureOfEntrySize(std::size_t fileSize, char fill) { return Bytes(fileSize - pictureHeaderSize, fill); }

// Sets the modification time alone: UTIME_OMIT leaves the access time as it is. ASSERT_EQ returns
// from this helper and not from the calling test, which goes on with the failure recorded.
void setModified(const fs::path& file, std::chrono::system_clock::time_point time) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    // Rounding down, not towards zero, keeps the nanoseconds from 0 to 999,999,999 as utimensat
    // requires, for times before 1970 as well: -0.25 s becomes -1 s and 750,000,000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                               {.tv_sec = seconds.count(), .tv_nsec = (since - seconds).count()}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The scratch folder must be declared before the cache: members are destroyed in reverse order, so
// the folder is there for the cache's whole life. The 100 is the picture budget in bytes.
struct CacheFolder {
    ScratchFolder scratch;
    TMDBCache cache{scratch / "cache", 100};
};

// Pins down the layout byte for byte. An answer is 20 bytes of header (magic, fetch time in
// seconds since 1970, lifetime) followed by the body. A picture has no time in its header; its
// last use is the file's modification time.
TEST(TMDBCache, EntriesAreLaidOutAsDocumented) {
    CacheFolder folder;
    TMDBCache& cache = folder.cache;
    const fs::path root = folder.scratch / "cache";
    EXPECT_EQ(cache.baseDirectory(), root);
    EXPECT_EQ(cache.responsesDirectory(), root / "TMDB");
    EXPECT_EQ(cache.skipDBDirectory(), root / "SkipDB");
    EXPECT_EQ(cache.imagesDirectory(), root / "Images");
    EXPECT_EQ(cache.maxImageBytes(), 100U);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"CACHEDIR.TAG", "Images", "SkipDB", "TMDB"}));
    const Bytes tag = readFile(root / "CACHEDIR.TAG");
    EXPECT_TRUE(std::string(tag.begin(), tag.end()).starts_with("Signature: 8a477f597d28d172789f06886806bc55"));

    const std::string key = "/3/movie/603?language=en-GB";
    cache.writeResponse(bytesOf("{\"id\":603}"), key, 3600.5, Namespace::tmdb, T);
    cache.writeResponse(bytesOf("[]"), key, TMDBCache::skipDBTTL, Namespace::skipDB, T);
    Bytes expected{'T', 'S', 'R', 'Y'};
    appendBigEndian(expected, 1'700'000'000.25);
    appendBigEndian(expected, 3600.5);
    const Bytes body = bytesOf("{\"id\":603}");
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(namesIn(root / "TMDB"), std::set<std::string>{stem(key) + ".cache"});
    EXPECT_EQ(readFile(root / "TMDB" / (stem(key) + ".cache")), expected);
    EXPECT_EQ(namesIn(root / "SkipDB"), std::set<std::string>{stem(key) + ".cache"});
    EXPECT_EQ(cache.readResponse(key, Namespace::tmdb, T), body);

    const Bytes picture = bytesOf("picture bytes");
    cache.writeImage(picture, "w185/abc.jpg", at(5));
    const fs::path pictureFile = root / "Images" / (stem("w185/abc.jpg") + ".img");
    EXPECT_EQ(namesIn(root / "Images"), std::set<std::string>{pictureFile.filename().string()});
    // The length is eight bytes, highest first: "picture bytes" has 13, so seven zeros and a 13
    // follow the magic. With the digest's 32 bytes the entry comes to 44 + 13 = 57, within the
    // budget of 100.
    Bytes entry{'T', 'S', 'I', 'M', 0, 0, 0, 0, 0, 0, 0, 13};
    const SHA256::Digest digest = SHA256::digest(picture);
    entry.insert(entry.end(), digest.begin(), digest.end());
    entry.insert(entry.end(), picture.begin(), picture.end());
    EXPECT_EQ(readFile(pictureFile), entry);
    // The write stamps the file with the time it was given, not the real clock's; eviction goes by
    // this time.
    EXPECT_EQ(FileSystemCalls::status(pictureFile).modified.timePoint(), at(5));
    // A read marks the picture as just used.
    EXPECT_EQ(cache.readImage("w185/abc.jpg", at(9)), picture);
    EXPECT_EQ(FileSystemCalls::status(pictureFile).modified.timePoint(), at(9));
    EXPECT_EQ(cache.readImage("w185/other.jpg", at(9)), std::nullopt);

    EXPECT_EQ(fromRaw<Namespace>("TMDB"), Namespace::tmdb);
    EXPECT_EQ(fromRaw<Namespace>("SkipDB"), Namespace::skipDB);
    EXPECT_EQ(fromRaw<Namespace>("tmdb"), std::nullopt);
}

// A start-up that must not wait for the disk leaves the folders to a worker:
// nothing is made until then, a write still finds its folder, and the later
// preparation adds what is missing.
TEST(TMDBCache, FoldersLeftForLaterAreMadeByTheFirstWriteOrThePreparation) {
    ScratchFolder scratch;
    const fs::path root = scratch / "cache";
    TMDBCache cache{root, 100, TMDBCache::FolderPreparation::later};
    EXPECT_FALSE(fs::exists(root));
    // Reading and measuring take a missing root for an empty cache and must not make it, which the
    // second check of the root confirms.
    EXPECT_EQ(cache.readResponse("/3/movie/603", Namespace::tmdb, T), std::nullopt);
    EXPECT_EQ(cache.totalSizeBytes(T), 0U);
    EXPECT_FALSE(fs::exists(root));

    cache.writeResponse(bytesOf("{}"), "/3/movie/603", 60, Namespace::tmdb, T);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"CACHEDIR.TAG", "TMDB"}));
    cache.prepareFolders();
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"CACHEDIR.TAG", "Images", "SkipDB", "TMDB"}));
    EXPECT_EQ(cache.readResponse("/3/movie/603", Namespace::tmdb, T), bytesOf("{}"));
}

// An entry stored at T for 3600 seconds is fresh while its age is at most 3600, the limit
// included: 3600 reads, 3600.001 does not. A negative age, here from a clock set back by a day,
// counts as fresh too.
TEST(TMDBCache, AnEntryIsFreshUntilItsLifetimeHasPassed) {
    const struct {
        const char* name;
        double readAfter;
        bool fresh;
    } cases[] = {
        {"read at once", 0, true},
        {"exactly at the end of its lifetime", 3600, true},
        {"a millisecond later", 3600.001, false},
        {"the clock moved back", -86'400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CacheFolder folder;
        folder.cache.writeResponse(bytesOf("{}"), "key", 3600, Namespace::tmdb, T);
        const fs::path file = folder.cache.responsesDirectory() / (stem("key") + ".cache");
        const auto read = folder.cache.readResponse("key", Namespace::tmdb, at(c.readAfter));
        EXPECT_EQ(read.has_value(), c.fresh);
        // A stale entry is deleted by the read that finds it.
        EXPECT_EQ(fs::exists(file), c.fresh);
    }
}

// A damaged file is treated unlike a stale one: the read reports a miss but leaves the file, and
// the next write of the key replaces it. Twenty bytes are a whole header (4 + 8 + 8), so they read
// as an empty answer and not as a miss.
TEST(TMDBCache, DamagedEntriesAreMissesAndStayWhileTwentyBytesAreAnEmptyBody) {
    Bytes header{'T', 'S', 'R', 'Y'};
    appendBigEndian(header, 1'700'000'000.25);
    appendBigEndian(header, 3600);
    Bytes otherMagic = header;
    // The extra byte makes this file 21 bytes long, so its magic is the sole reason to turn it
    // down.
    otherMagic[0] = 'X';
    otherMagic.push_back('x');
    const struct {
        const char* name;
        Bytes file;
        std::optional<Bytes> read;
    } cases[] = {
        // A crash can leave an entry empty when its rename reached the disk before its bytes.
        {"empty", Bytes{}, std::nullopt},
        {"19 bytes", Bytes(header.begin(), header.end() - 1), std::nullopt},
        {"another magic", otherMagic, std::nullopt},
        {"exactly the header", header, Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CacheFolder folder;
        const fs::path file = folder.cache.responsesDirectory() / (stem("key") + ".cache");
        testing::writeFile(file, c.file);
        EXPECT_EQ(folder.cache.readResponse("key", Namespace::tmdb, T), c.read);
        EXPECT_EQ(readFile(file), c.file);
        // The next write of the key replaces it.
        folder.cache.writeResponse(bytesOf("{}"), "key", 60, Namespace::tmdb, T);
        EXPECT_EQ(folder.cache.readResponse("key", Namespace::tmdb, T), bytesOf("{}"));
    }

    // So can a picture.
    CacheFolder folder;
    testing::writeFile(folder.cache.imagesDirectory() / (stem("picture") + ".img"), Bytes{});
    EXPECT_EQ(folder.cache.readImage("picture", T), std::nullopt);
    folder.cache.writeImage(Bytes(10, 'p'), "picture", at(1));
    EXPECT_EQ(folder.cache.readImage("picture", at(2)), Bytes(10, 'p'));
}

TEST(TMDBCache, NamespacesAreSeparateFolders) {
    CacheFolder folder;
    folder.cache.writeResponse(bytesOf("{}"), "key", 60, Namespace::tmdb, T);
    EXPECT_EQ(folder.cache.readResponse("key", Namespace::skipDB, T), std::nullopt);
    EXPECT_EQ(folder.cache.readResponse("key", Namespace::tmdb, T), bytesOf("{}"));
}

// A key is the decoded path and the query items sorted by name, with api_key dropped however its
// letters are cased. Requests for the same thing therefore share one entry, and a new credential
// does not lose the stored answers.
TEST(TMDBCache, KeysLeaveOutHostCredentialAndItemOrder) {
    const std::string key = TMDBCache::cacheKey(
        "https://api.themoviedb.org/3/search/movie?query=The%20Matrix&language=en-GB&api_key=aaaa&year=1999");
    EXPECT_EQ(key, "/3/search/movie?language=en-GB&query=The Matrix&year=1999");
    for (const char* same : {
             "https://api.themoviedb.org/3/search/movie?year=1999&api_key=bbbb&query=The%20Matrix&language=en-GB",
             "http://127.0.0.1:8080/3/search/movie?API_Key=cccc&language=en-GB&year=1999&query=The%20Matrix",
         }) {
        EXPECT_EQ(TMDBCache::cacheKey(same), key) << same;
    }
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"https://api.themoviedb.org/3/movie/603", "/3/movie/603"},
        {"https://api.themoviedb.org/3/movie/603?api_key=aaaa", "/3/movie/603"},
        // Equal names are ordered by value, a missing value as an empty one.
        {"https://h/3/x?b=2&a=2&a=1&a", "/3/x?a=&a=1&a=2&b=2"},
        {"https://h/3/find/tt%2F1?external_source=imdb_id", "/3/find/tt/1?external_source=imdb_id"},
    };
    for (const auto& c : cases) EXPECT_EQ(TMDBCache::cacheKey(c.address), c.key) << c.address;
}

// The third write brings the total to 1,200 bytes, over the budget of 1,000, so the picture used
// longest ago goes. In written order that is a (time 1), leaving 300 + 300 = 600. When a is read
// at time 3, b (time 2) is the oldest, leaving 600 + 300 = 900.
TEST(TMDBCache, PicturesAreHeldToTheBudgetLeastRecentlyUsedFirst) {
    const struct {
        const char* name;
        bool readFirstBeforeThird;
        std::set<std::string> kept;
        std::uint64_t total;
    } cases[] = {
        {"written in order", false, {"b", "c"}, 600},
        {"the first read between", true, {"a", "c"}, 900},
    };
    // Entries of 600, 300 and 300 bytes within a budget of 1,000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        TMDBCache cache{scratch / "cache", 1'000};
        cache.writeImage(pictureOfEntrySize(600, 'a'), "a", at(1));
        cache.writeImage(pictureOfEntrySize(300, 'b'), "b", at(2));
        if (c.readFirstBeforeThird) {
            ASSERT_TRUE(cache.readImage("a", at(3)));
        }
        // Eviction belongs to this write, so the reads below, which mark pictures as used, come
        // too late to alter what is kept.
        cache.writeImage(pictureOfEntrySize(300, 'c'), "c", at(4));
        std::set<std::string> kept;
        for (const char* key : {"a", "b", "c"}) {
            if (cache.readImage(key, at(5))) kept.insert(key);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(cache.totalSizeBytes(at(5)), c.total);
    }

    CacheFolder folder;
    // One byte more than the whole budget of 100: such a picture is not kept, even in an empty
    // cache, and the write reports no failure.
    folder.cache.writeImage(pictureOfEntrySize(101, 'x'), "huge", at(1));
    EXPECT_EQ(folder.cache.readImage("huge", at(2)), std::nullopt);
    EXPECT_EQ(folder.cache.totalSizeBytes(at(2)), 0U);
}

// The hidden file is 500 bytes, five times the picture budget. Were it counted, the 84-byte
// picture would not fit; were it open to eviction, the write would remove it.
TEST(TMDBCache, HiddenFilesAreNeitherCountedNorEvictedButCleared) {
    CacheFolder folder;
    TMDBCache& cache = folder.cache;
    const fs::path hidden = folder.scratch.write("cache/Images/.hidden", std::string(500, 'h'));
    cache.writeImage(Bytes(40, 'p'), "picture", at(1));
    cache.writeResponse(bytesOf("{\"a\":1}"), "response", 60, Namespace::tmdb, T);
    cache.writeResponse(bytesOf("[]"), "skip", 60, Namespace::skipDB, T);
    EXPECT_TRUE(fs::exists(hidden));
    // The measure covers all three folders: 84 bytes for the picture, 20 + 7 for one answer and 20
    // + 2 for the other, 133 in all. That may exceed 100, because the budget binds pictures and
    // not answers.
    EXPECT_EQ(cache.totalSizeBytes(at(2)), pictureHeaderSize + 40 + 20 + 7 + 20 + 2);

    cache.clearAll();
    EXPECT_FALSE(fs::exists(hidden));
    EXPECT_EQ(cache.totalSizeBytes(at(2)), 0U);
    for (const auto& sub : {"TMDB", "SkipDB", "Images"}) EXPECT_TRUE(fs::is_directory(folder.scratch / "cache" / sub));
    EXPECT_EQ(cache.readResponse("response", Namespace::tmdb, T), std::nullopt);
    // A cleared cache fills again.
    cache.writeImage(Bytes(10, 'q'), "again", at(2));
    EXPECT_EQ(cache.readImage("again", at(3)), Bytes(10, 'q'));
}

// Entries are not synced, so a crash can leave a picture whose rename reached the
// disk before its bytes: cut short, or of its length with zeros at its end.
// Served, it would go on into a file's tags and sidecars damaged.
TEST(TMDBCache, APictureThatIsNotWholeIsAMissUntilWrittenAgain) {
    Bytes picture(1000, 0);
    // The pattern leaves few zeros in the picture (its last byte is 6994 mod 256 = 82), so zeros
    // written over its end surely change the bytes and their digest.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::size_t entrySize = pictureHeaderSize + picture.size();
    // With an entry of 1,044 bytes the cuts leave 104, 522, 783, 43 and 0. The inner lambda holds
    // size by value, since the outer call has ended when it runs.
    const auto cut = [](std::size_t size) { return [size](const fs::path& file) { fs::resize_file(file, size); }; };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"cut to a tenth", cut(entrySize / 10)},
        {"cut to half", cut(entrySize / 2)},
        {"cut to three quarters", cut(entrySize * 3 / 4)},
        {"cut within its header", cut(pictureHeaderSize - 1)},
        {"left empty", cut(0)},
        {"zeros at its end", [&](const fs::path& file) {
             Bytes bytes = readFile(file);
             // Zeros from byte 522 on leave the magic, the length and the file's size right, so
             // the digest is what tells the damage.
             std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(entrySize / 2), bytes.end(), 0);
             testing::writeFile(file, bytes);
         }},
        {"bytes after its end", [](const fs::path& file) {
             Bytes bytes = readFile(file);
             bytes.push_back('x');
             testing::writeFile(file, bytes);
         }},
        {"stored before entries had a header", [&](const fs::path& file) { testing::writeFile(file, picture); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        TMDBCache cache{scratch / "cache", 1'000'000};
        const fs::path file = cache.imagesDirectory() / (stem("w500/poster.jpg") + ".img");
        cache.writeImage(picture, "w500/poster.jpg", at(1));
        ASSERT_EQ(cache.readImage("w500/poster.jpg", at(2)), picture);
        c.damage(file);
        EXPECT_EQ(cache.readImage("w500/poster.jpg", at(3)), std::nullopt);
        // Asked for again, it is written whole.
        cache.writeImage(picture, "w500/poster.jpg", at(4));
        EXPECT_EQ(cache.readImage("w500/poster.jpg", at(5)), picture);
    }
}

// A crash during a write leaves its hidden copy, which no rename will ever take
// in. Measuring the cache removes such copies once nothing has touched them for
// longer than any write takes, and leaves those of writes under way.
TEST(TMDBCache, HiddenCopiesLeftByACrashGoWhenTheCacheIsMeasured) {
    // A copy goes when its age is strictly more than the limit: one second over goes, the limit
    // itself stays, and so does a copy dated an hour after now. Age alone is not enough:
    // .directory stays at twice the limit because it is not named like a copy.
    const auto limit = TMDBCache::abandonedCopyAge;
    const struct {
        const char* name;
        std::string file;
        std::chrono::system_clock::duration age;
        bool kept;
    } cases[] = {
        {"an abandoned picture", "Images/." + stem("p") + ".img.0123456789abcdef.tmp", limit + std::chrono::seconds(1),
         false},
        {"an abandoned answer", "TMDB/." + stem("a") + ".cache.0123456789abcdef.tmp", std::chrono::hours(24 * 30), false},
        {"an abandoned SkipDB answer", "SkipDB/." + stem("s") + ".cache.00000000000000ff.tmp", limit * 2, false},
        {"an abandoned tag", ".CACHEDIR.TAG.00000000000000ff.tmp", limit * 2, false},
        {"a picture being written", "Images/." + stem("q") + ".img.0123456789abcdef.tmp", std::chrono::seconds(1), true},
        {"an answer written up to the limit", "TMDB/." + stem("b") + ".cache.0123456789abcdef.tmp", limit, true},
        {"a copy from after now (the clock moved back)", "Images/." + stem("r") + ".img.0123456789abcdef.tmp",
         -std::chrono::hours(1), true},
        {"another hidden file", "Images/.directory", limit * 2, true},
    };
    CacheFolder folder;
    TMDBCache& cache = folder.cache;
    cache.writeImage(pictureOfEntrySize(80, 'p'), "picture", at(1));
    const auto now = at(10'000);
    for (const auto& c : cases) {
        const fs::path file = folder.scratch.write(fs::path("cache") / c.file, std::string(300, 'h'));
        // The time is set after writing, because writing stamps the file with the real clock,
        // which is unrelated to now.
        setModified(file, now - c.age);
    }
    // Hidden files are never counted, left or not.
    EXPECT_EQ(cache.totalSizeBytes(now), 80U);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(folder.scratch / "cache" / c.file), c.kept) << c.name;
    }
    EXPECT_EQ(cache.readImage("picture", now), pictureOfEntrySize(80, 'p'));
}

// What the file system is asked, in order, for the files named like cache entries.
struct CallRecorder {
    // Grows in call order. The lambdas below reach it through this, so the recorder must outlive
    // the ScopedCalls that holds them; the test declares it first.
    std::vector<std::string> calls;
    FileSystemCalls::Calls record(bool failRename) {
        return FileSystemCalls::Calls{
            .fsync =
                [this](int descriptor) {
                    calls.push_back("fsync");
                    return ::fsync(descriptor);
                },
            .rename =
                [this, failRename](const char* from, const char* to) {
                    // Notes the first character of the source and the extension of the target, so
                    // the test need not know the temporary name: a hidden copy becoming an answer
                    // reads "rename . to .cache".
                    calls.push_back(std::string("rename ") + fs::path(from).filename().string().substr(0, 1) + " to " +
                                    fs::path(to).extension().string());
                    if (failRename) {
                        errno = EIO;
                        return -1;
                    }
                    return ::rename(from, to);
                },
        };
    }
};

// The first block shows which calls a write makes, the second that a rename failing with EIO is
// not reported to the caller and changes no entry. The braces end the ScopedCalls, so the reads
// afterwards use the real file system.
TEST(TMDBCache, AWriteReplacesTheEntryUnsyncedAndAFailedOneLeavesTheOld) {
    CacheFolder folder;
    TMDBCache& cache = folder.cache;
    {
        CallRecorder recorder;
        const FileSystemCalls::ScopedCalls calls(recorder.record(false));
        cache.writeResponse(bytesOf("{\"v\":1}"), "key", 60, Namespace::tmdb, T);
        cache.writeImage(Bytes(10, 'p'), "picture", at(1));
        // A hidden temporary file takes the entry's name; nothing waits for the
        // disk, since an entry lost in a crash only costs a request again.
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"rename . to .cache", "rename . to .img"}));
    }
    {
        CallRecorder recorder;
        const FileSystemCalls::ScopedCalls calls(recorder.record(true));
        cache.writeResponse(bytesOf("{\"v\":2}"), "key", 60, Namespace::tmdb, T);
        cache.writeImage(Bytes(10, 'q'), "picture", at(2));
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"rename . to .cache", "rename . to .img"}));
    }
    EXPECT_EQ(cache.readResponse("key", Namespace::tmdb, T), bytesOf("{\"v\":1}"));
    EXPECT_EQ(cache.readImage("picture", at(3)), Bytes(10, 'p'));
    // Nothing of the failed writes is left behind.
    EXPECT_EQ(namesIn(cache.responsesDirectory()).size(), 1U);
    EXPECT_EQ(namesIn(cache.imagesDirectory()).size(), 1U);
}

// A write's file work is done outside the cache's lock: while one is stuck in
// writing its bytes, the entry it replaces and the other entries still read.
TEST(TMDBCache, ReadsGoOnWhileAWriteIsUnderWay) {
    const struct {
        const char* name;
        std::function<void(TMDBCache&)> write;
        Bytes answerAfter;
        Bytes pictureAfter;
    } cases[] = {
        {"an answer", [](TMDBCache& cache) { cache.writeResponse(bytesOf("new"), "key", 60, Namespace::tmdb, T); },
         bytesOf("new"), Bytes(10, 'o')},
        {"a picture", [](TMDBCache& cache) { cache.writeImage(Bytes(10, 'n'), "picture", at(2)); }, bytesOf("old"),
         Bytes(10, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CacheFolder folder;
        TMDBCache& cache = folder.cache;
        cache.writeResponse(bytesOf("old"), "key", 60, Namespace::tmdb, T);
        cache.writeImage(Bytes(10, 'o'), "picture", at(1));

        // Declared before writer, so that they outlive the thread that uses them. writing says
        // that the write has reached its bytes, released lets it go on. Both change under the
        // mutex, so the waits cannot miss a change.
        std::mutex mutex;
        std::condition_variable changed;
        bool writing = false;
        bool released = false;
        std::jthread writer([&] {
            const FileSystemCalls::ScopedCalls calls(
                {.pwrite = [&](int descriptor, const void* bytes, std::size_t count, off_t offset) {
                    std::unique_lock lock(mutex);
                    writing = true;
                    changed.notify_all();
                    // released stays true once set, so a second pwrite of the same write passes
                    // straight through. The lock is given up before the real pwrite, which keeps
                    // file work out of it.
                    changed.wait(lock, [&] { return released; });
                    lock.unlock();
                    return ::pwrite(descriptor, bytes, count, offset);
                }});
            c.write(cache);
        });
        {
            std::unique_lock lock(mutex);
            // Without this wait the reads could run before the write has begun, and the test would
            // pass without showing anything.
            changed.wait(lock, [&] { return writing; });
        }
        EXPECT_EQ(cache.readResponse("key", Namespace::tmdb, T), bytesOf("old"));
        EXPECT_EQ(cache.readImage("picture", at(3)), Bytes(10, 'o'));
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        writer.join();
        EXPECT_EQ(cache.readResponse("key", Namespace::tmdb, T), c.answerAfter);
        EXPECT_EQ(cache.readImage("picture", at(4)), c.pictureAfter);
    }
}

// Reads take no lock, so a write may replace an entry between the read that
// finds it stale and that read's removal of it: the new entry stays.
TEST(TMDBCache, AStaleEntryReplacedWhileItIsReadStays) {
    CacheFolder folder;
    TMDBCache& cache = folder.cache;
    cache.writeResponse(bytesOf("old"), "key", 60, Namespace::tmdb, T);
    {
        // Singles out the first open: exchange sets the flag before the write starts, so a later
        // open coming through here starts no second write.
        bool replaced = false;
        const FileSystemCalls::ScopedCalls calls({.open = [&](const char* path, int flags, mode_t mode) {
            // The old file is opened before it is replaced, so the descriptor still leads to the
            // old bytes after the rename. The read judges those: stored at T for 60 seconds, stale
            // at 120.
            const int descriptor = ::open(path, flags, mode);
            // Once the stale entry is open, a write on another thread replaces it.
            if (!std::exchange(replaced, true)) {
                // Joining at once makes the order certain: the new entry is in place before the
                // read looks at the old bytes and comes to its removal.
                std::jthread([&] { cache.writeResponse(bytesOf("new"), "key", 60, Namespace::tmdb, at(120)); }).join();
            }
            return descriptor;
        }});
        EXPECT_EQ(cache.readResponse("key", Namespace::tmdb, at(120)), std::nullopt);
    }
    EXPECT_EQ(cache.readResponse("key", Namespace::tmdb, at(120)), bytesOf("new"));
}

// The root would lie beneath a regular file, where no folder can be made, so writes are dropped,
// reads miss and the size is 0. clearAll is called to show that it does not throw.
TEST(TMDBCache, AnUnusableRootFailsNothing) {
    ScratchFolder scratch;
    const fs::path file = scratch.write("not-a-folder", "x");
    TMDBCache cache(file / "cache", 100);
    cache.writeResponse(bytesOf("{}"), "key", 60, Namespace::tmdb, T);
    cache.writeImage(Bytes(10, 'p'), "picture", at(1));
    EXPECT_EQ(cache.readResponse("key", Namespace::tmdb, T), std::nullopt);
    EXPECT_EQ(cache.readImage("picture", at(2)), std::nullopt);
    EXPECT_EQ(cache.totalSizeBytes(T), 0U);
    cache.clearAll();
}

TEST(TMDBCache, TheDefaultRootIsTheUsersCacheFolder) {
    const fs::path root = TMDBCache::defaultBaseDirectory();
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // XDG_CACHE_HOME counts when it is an absolute path; unset, empty or relative, it gives way to
    // .cache in the home folder. The test follows whichever case holds where it runs.
    const fs::path caches = xdg != nullptr && xdg[0] == '/' ? fs::path(xdg) : FileSystemCalls::homeFolder() / ".cache";
    EXPECT_EQ(root, caches / "Tessary");
    // 500 MiB, that is 500 times 1,048,576 bytes.
    EXPECT_EQ(TMDBCache::defaultMaxImageBytes, 524'288'000U);
}

} // namespace
} // namespace tessary

/*
 * Tests the ways bytes are taken from a media file: exact reads, a windowed reader for walking the
 * structure, a reader that bypasses the page cache, attachment data and the keyframe times found
 * in Cues. Files are written to a scratch folder with a predictable pattern, and a counting handle
 * or a look at the page cache then shows how the bytes were fetched, not just that they are right.
 * The keyframe tests build whole Matroska files, parse them and pass the resulting model on.
 * Across the readers, a short read is a corrupted structure while a failing system call is an I/O
 * error.
 */
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/ParseReader.hpp"
#include "Matroska/UncachedReader.hpp"
#include "Platform/FileError.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/Printers.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <fstream>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
using MatroskaParser::readBytes;
using ReaderTestSupport::CountingHandle;
using ReaderTestSupport::expectError;
using testing::ScratchFolder;
using Kind = MatroskaError::Kind;

// The i / 251 term keeps the bytes from repeating every 256 positions: byte 0 is 0, but byte 256
// is 1. A read that lands a page or a window too far therefore returns different bytes and is
// noticed.
Bytes pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Hands the path back so that the file can be written inside the expression that opens it.
std::filesystem::path writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    testing::writeFile(path, bytes);
    return path;
}

// The caller must keep start + length within the buffer; there is no bounds check.
Bytes part(const Bytes& bytes, std::size_t start, std::size_t length) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
}

TEST(ReadBytes, ReadsExactlyOrFailsWithThePositionAndCounts) {
    ScratchFolder folder;
    const Bytes content = pattern(100);
    CountingHandle handle(writeBytes(folder / "f", content));

    EXPECT_TRUE(readBytes(handle, 10, 0).empty());
    // The count is signed, and a negative one is treated like zero instead of being turned into a
    // huge unsigned length.
    EXPECT_TRUE(readBytes(handle, 10, -3).empty());
    EXPECT_TRUE(handle.reads.empty()) << "a count below 1 reads nothing";

    EXPECT_EQ(readBytes(handle, 90, 10), part(content, 90, 10));
    // The file holds 100 bytes, so 5 remain after offset 95. The message must name the bytes
    // actually obtained, and no partial result is returned.
    expectError([&] { (void)readBytes(handle, 95, 10); }, Kind::corruptedStructure,
                "Unexpected end of file at offset 95 (wanted 10 bytes, got 5)");
    expectError([&] { (void)readBytes(handle, 5000, 4); }, Kind::corruptedStructure,
                "Unexpected end of file at offset 5000 (wanted 4 bytes, got 0)");
    // A size read from a corrupt file must not become an allocation of that size.
    expectError([&] { (void)readBytes(handle, 0, std::int64_t{1} << 50); }, Kind::corruptedStructure,
                "Unexpected end of file at offset 0 (wanted 1125899906842624 bytes, got 100)");
    // The offset is 2^64 - 2, so adding the count of 4 would wrap round to 2. The request still
    // has to fail as one past the end, not be taken for a read near the start.
    expectError([&] { (void)readBytes(handle, ~std::uint64_t{0} - 1, 4); }, Kind::corruptedStructure,
                "Unexpected end of file at offset 18446744073709551614 (wanted 4 bytes, got 0)");
}

TEST(ReadBytes, ReportsAFailingReadAsAnIOError) {
    ScratchFolder folder;
    // Linux lets a directory be opened for reading and refuses only the read itself, which gives a
    // real failing read without any mock.
    FileHandle folderHandle = FileHandle::openForReading(folder.path());
    expectError([&] { (void)readBytes(folderHandle, 0, 4); }, Kind::ioError, "Read failed at offset 0: Is a directory");
    // The structure walk's windowed reads report the same failure the same way.
    ParseReader reader(folderHandle, 100);
    expectError([&] { (void)reader.read(0, 4); }, Kind::ioError, "Read failed at offset 0: Is a directory");
    expectError([&] { (void)reader.readHeader(0, 4); }, Kind::ioError, "Read failed at offset 0: Is a directory");
}

TEST(ParseReader, ServesSmallReadsFromOneWindow) {
    ScratchFolder folder;
    const Bytes content = pattern(1 << 20);
    CountingHandle handle(writeBytes(folder / "f", content));
    ParseReader reader(handle, content.size());

    // The 12-byte request makes the reader fetch 65,536 bytes from the requested offset. The
    // request at 100 lies inside that window, so the handle has still seen one read.
    EXPECT_EQ(reader.read(0, 12), part(content, 0, 12));
    EXPECT_EQ(reader.read(100, 12), part(content, 100, 12));
    EXPECT_EQ(handle.reads, (std::vector<ByteRange>{{0, 65'536}}));

    // 70,000 lies past the first window. The new one begins at the requested offset itself, not at
    // a multiple of the window size, and so ends at 70,000 + 65,536 = 135,536.
    EXPECT_EQ(reader.read(70'000, 12), part(content, 70'000, 12));
    EXPECT_EQ(handle.reads.back(), (ByteRange{70'000, 135'536}));
    EXPECT_EQ(reader.read(70'100, 20), part(content, 70'100, 20));
    EXPECT_EQ(handle.reads.size(), 2U);
}

TEST(ParseReader, SendsLargeAndOverrunningReadsStraightToTheFile) {
    ScratchFolder folder;
    const Bytes content = pattern(300'000);
    CountingHandle handle(writeBytes(folder / "f", content));
    ParseReader reader(handle, content.size());

    // A request as large as the window gains nothing from it and goes directly to the file. The
    // small read after it lies within the bytes just fetched and still costs a second read,
    // because they were not kept.
    EXPECT_EQ(reader.read(1'000, 65'536), part(content, 1'000, 65'536));
    EXPECT_EQ(handle.reads.size(), 1U);
    EXPECT_EQ(reader.read(1'000, 12), part(content, 1'000, 12)) << "the large read left no window";
    EXPECT_EQ(handle.reads.size(), 2U);

    // One byte below the limit is enough to go through the window, which then covers 100,000 to
    // 165,536. The next request ends at 165,500 and is served from it, so the count stays at 3.
    EXPECT_EQ(reader.read(100'000, 65'535), part(content, 100'000, 65'535));
    EXPECT_EQ(handle.reads.back(), (ByteRange{100'000, 165'536}));
    EXPECT_EQ(reader.read(165'000, 500), part(content, 165'000, 500)) << "the 65,535-byte read refilled the window";
    EXPECT_EQ(handle.reads.size(), 3U);

    // The last window is cut at the end of the file; a request past it fails even
    // though it starts inside the window, and the window survives the failure.
    EXPECT_EQ(reader.read(290'000, 12), part(content, 290'000, 12));
    // The request would end at 300,010, while window and file both end at 300,000. It must not be
    // answered with the 10 bytes at hand.
    expectError([&] { (void)reader.read(299'990, 20); }, Kind::corruptedStructure,
                "Unexpected end of file at offset 299990 (wanted 20 bytes, got 10)");
    // Counted after the failed request, so a read made by that request itself does not matter. The
    // test asks only that the window still serves the last 10 bytes.
    const auto readsBefore = handle.reads.size();
    EXPECT_EQ(reader.read(299'990, 10), part(content, 299'990, 10));
    EXPECT_EQ(handle.reads.size(), readsBefore);
}

// Which pages of the file the page cache holds.
std::vector<bool> residentPages(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Mapping the file does not load its pages, so the check does not disturb the state it is
    // about to measure.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    // One byte per page, rounded up: a file of 3,000 bytes with 4,096-byte pages needs (3,000 +
    // 4,095) / 4,096 = 1 entry.
    std::vector<unsigned char> flags((size + page - 1) / page);
    const bool ok = map != MAP_FAILED && ::mincore(map, size, flags.data()) == 0;
    if (map != MAP_FAILED) ::munmap(map, size);
    ::close(fd);
    // An empty vector matches none of the expected lists, so a failed query fails the comparison
    // instead of passing as "nothing cached".
    if (!ok) return {};
    std::vector<bool> resident;
    // mincore defines only the lowest bit of each byte, so the others have to be masked off.
    for (unsigned char flag : flags) resident.push_back((flag & 1) != 0);
    return resident;
}

bool isExt4(const std::filesystem::path& path) {
    struct statfs fs {};
    // A failing statfs counts as no, which makes the tests that depend on the file system skip
    // instead of fail.
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == 0xEF53;
}

TEST(UncachedReader, ReadsPastThePageCacheOnExt4) {
    ScratchFolder folder;
    if (!isExt4(folder.path())) GTEST_SKIP() << "the temporary folder is not on ext4";
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const Bytes content = pattern(static_cast<std::size_t>(5 * page));
    const auto path = writeBytes(folder / "f", content);
    // Without this starting point the later "not cached" results would prove nothing, since the
    // pages might never have been in the cache.
    ASSERT_EQ(residentPages(path), std::vector<bool>(5, true)) << "a freshly written file is cached";

    {
        UncachedReader nothing(path, {});
        EXPECT_EQ(residentPages(path), std::vector<bool>(5, true)) << "no ranges, nothing dropped";
    }

    // [10, 20) and [15, 5p + 100) merge into one range that covers the file. (The
    // kernel drops whole folios only, so a range inside a large folio may stay.)
    UncachedReader reader(path, {{10, 20}, {15, 5 * page + 100}});
    EXPECT_EQ(reader.mode(), UncachedReader::Mode::direct);
    EXPECT_EQ(residentPages(path), std::vector<bool>(5, false));

    // Unaligned requests through the direct handle; none of them fills the cache.
    EXPECT_EQ(readBytes(reader.handle(), page + 10, 10), part(content, static_cast<std::size_t>(page + 10), 10));
    // Starts at byte 1 and runs to the last byte of the file, so both the cut at the front and the
    // exact end are covered.
    EXPECT_EQ(readBytes(reader.handle(), 1, static_cast<std::int64_t>(5 * page - 1)),
              part(content, 1, static_cast<std::size_t>(5 * page - 1)));
    EXPECT_EQ(residentPages(path), std::vector<bool>(5, false));
    // Asked again after the reads, because a switch to buffered mode during one of them would
    // still return correct bytes.
    EXPECT_EQ(reader.mode(), UncachedReader::Mode::direct);
    // Three bytes are left before the end. Reading in aligned blocks must not blur the count: the
    // error reports the 3 bytes of this request, not the size of the block.
    expectError([&] { (void)readBytes(reader.handle(), 5 * page - 3, 8); }, Kind::corruptedStructure,
                "Unexpected end of file at offset " + std::to_string(5 * page - 3) + " (wanted 8 bytes, got 3)");

    // An ordinary read does fill it, so the check above can see the difference.
    FileHandle cached = FileHandle::openForReading(path);
    (void)readBytes(cached, 0, static_cast<std::int64_t>(5 * page));
    // Shows that residentPages() can report a filled cache again, so the earlier all-false results
    // were not just a blind check.
    EXPECT_EQ(residentPages(path), std::vector<bool>(5, true));
}

TEST(UncachedReader, ReadsLargeRangesAndShortFilesDirectly) {
    ScratchFolder folder;
    if (!isExt4(folder.path())) GTEST_SKIP() << "the temporary folder is not on ext4";
    // Larger than the bounce buffer and not a whole number of pages.
    const Bytes content = pattern(3'000'001);
    const auto path = writeBytes(folder / "f", content);
    UncachedReader reader(path, {{0, content.size()}});
    ASSERT_EQ(reader.mode(), UncachedReader::Mode::direct);
    EXPECT_EQ(readBytes(reader.handle(), 0, static_cast<std::int64_t>(content.size())), content);
    // 2,999,990 + 11 is exactly the file size: the read touches the end without crossing it.
    EXPECT_EQ(readBytes(reader.handle(), 2'999'990, 11), part(content, 2'999'990, 11));

    // The whole last partial page counts as the range's: it is dropped too.
    const Bytes small = pattern(3'000);
    const auto smallPath = writeBytes(folder / "small", small);
    // The two ranges join into [10, 5,000), which reaches past the end of the 3,000-byte file.
    // That must not be an error, and the single page of the file has to be gone from the cache.
    UncachedReader smallReader(smallPath, {{10, 20}, {15, 5'000}});
    EXPECT_EQ(residentPages(smallPath), std::vector<bool>{false});
    EXPECT_EQ(readBytes(smallReader.handle(), 0, 3'000), small);
}

TEST(UncachedReader, DropsPagesOnlyWithinTheFileAndReportsFailures) {
    // From 4,096 (a page) up to a file end of 3,000 there is nothing to drop, so
    // the descriptor is never used.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // A descriptor of -1 makes any system call on it fail, so a call that does not throw has not
    // reached the kernel.
    FileHandle closed(-1, "closed");
    EXPECT_NO_THROW(UncachedReader::dropCachedPages(closed, {page, page + 900}, 3'000));
    // An empty range also returns early, before the descriptor is used.
    EXPECT_NO_THROW(UncachedReader::dropCachedPages(closed, {10, 10}, 3'000));
    expectError(
        [&] {
            // This range does lie within the file, so the call is made and the bad descriptor
            // surfaces as an error instead of being ignored.
            UncachedReader::dropCachedPages(closed, {10, 20}, 3'000);
        },
        Kind::ioError, "Could not drop the file's cached pages: Bad file descriptor");
}

TEST(UncachedReader, FallsBackToBufferedReadsWhereDirectIOIsRefused) {
    // procfs refuses O_DIRECT at open.
    std::ifstream expected("/proc/version");
    std::string firstLine;
    // The reference text is read through an ordinary stream because it differs from machine to
    // machine.
    std::getline(expected, firstLine);
    // The refusal must not escape from the constructor: the reader opens the file in the ordinary
    // way, reports the mode and goes on serving reads.
    UncachedReader reader("/proc/version", {{0, 100}});
    EXPECT_EQ(reader.mode(), UncachedReader::Mode::buffered);
    const Bytes start = readBytes(reader.handle(), 0, 5);
    EXPECT_EQ(std::string(start.begin(), start.end()), firstLine.substr(0, 5));
}

TEST(UncachedReader, PassesTheOpenErrorOn) {
    ScratchFolder folder;
    // Written as try and catch because the test looks at the error's code and path, not just its
    // type.
    try {
        UncachedReader reader(folder / "gone.mkv", {});
        FAIL() << "opened a missing file";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.path(), folder / "gone.mkv");
    }
}

TEST(ReadAttachmentData, UsesCarriedBytesOrReadsExactlyTheRange) {
    ScratchFolder folder;
    const auto missing = folder / "gone.mkv";
    // The path leads nowhere, so success proves that carried bytes are returned without opening
    // the file.
    EXPECT_EQ(MatroskaParser::readAttachmentData({.fileName = "a.jpg", .data = Bytes{1, 2, 3}}, missing),
              (Bytes{1, 2, 3}));
    // With neither bytes nor a range the call fails before the file is opened; otherwise the
    // missing file would have raised a FileError here.
    expectError([&] { (void)MatroskaParser::readAttachmentData({.fileName = "cover.jpg"}, missing); }, Kind::ioError,
                "Attachment cover.jpg has no data range");
    // Once there is a range the file is needed, and the FileError from opening it reaches the
    // caller unchanged.
    EXPECT_THROW((void)MatroskaParser::readAttachmentData({.dataRange = ByteRange{0, 1}}, missing),
                 FileError);

    const Bytes content = pattern(1'000);
    const auto path = writeBytes(folder / "f.mkv", content);
    EXPECT_EQ(MatroskaParser::readAttachmentData({.dataRange = ByteRange{200, 300}, .dataSize = 100}, path),
              part(content, 200, 100));
    // An empty range gives empty data, even where it starts exactly at the end of the file.
    EXPECT_TRUE(MatroskaParser::readAttachmentData({.dataRange = ByteRange{1'000, 1'000}}, path).empty());
    expectError(
        [&] {
            (void)MatroskaParser::readAttachmentData({.dataRange = ByteRange{990, 1'010}}, path);
        },
        Kind::corruptedStructure, "Unexpected end of file at offset 990 (wanted 20 bytes, got 10)");
}

// ---- Keyframe times ----

W::Node cuePoint(std::uint64_t time, std::vector<std::uint64_t> tracks) {
    // CueTime comes first here, followed by one CueTrackPositions per track, so a cue point can
    // name several tracks at once. The tests that need another order build the element themselves.
    std::vector<W::Node> children{W::uintElement(MatroskaID::cueTime, time)};
    for (std::uint64_t track : tracks) {
        children.push_back(
            W::master(MatroskaID::cueTrackPositions, {W::uintElement(MatroskaID::cueTrack, track),
                                                      W::uintElement(MatroskaID::cueClusterPosition, 0)}));
    }
    return W::master(MatroskaID::cuePoint, children);
}

W::Node trackEntry(std::uint64_t number, std::uint64_t type) {
    return W::master(MatroskaID::trackEntry,
                     {W::uintElement(MatroskaID::trackNumber, number), W::uintElement(MatroskaID::trackType, type)});
}

// Track 1 is the video track and track 2 the audio track; the cue points in the tests below refer
// to these numbers.
W::Node videoAndAudioTracks() { return W::master(MatroskaID::tracks, {trackEntry(1, 1), trackEntry(2, 2)}); }

// The scale is the number of nanoseconds per tick, by which the cue times are multiplied.
W::Node infoWithScale(std::uint64_t scale) {
    return W::master(MatroskaID::info, {W::uintElement(MatroskaID::timestampScale, scale)});
}

// Writes the file anew on each call, so a test can use one path for several cases in turn.
std::vector<std::uint64_t> keyframesOf(const std::filesystem::path& path, const std::vector<W::Node>& segment) {
    W::writeFile(path, {W::ebmlHeader(), W::segment(segment)});
    return MatroskaParser::readVideoKeyframeTimes(MatroskaParser::parse(path, ClusterScan::everyCluster));
}

TEST(ReadVideoKeyframeTimes, TakesTheCuedTimesOfVideoTracks) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // CueTime 5 is cued for audio only; CueTime first or last in its CuePoint alike.
    const W::Node cues =
        W::master(MatroskaID::cues,
                  {cuePoint(10, {1}), cuePoint(0, {1, 2}), cuePoint(5, {2}),
                   W::master(MatroskaID::cuePoint,
                             {W::master(MatroskaID::cueTrackPositions, {W::uintElement(MatroskaID::cueTrack, 1)}),
                              W::uintElement(MatroskaID::cueTime, 7)}),
                   W::master(MatroskaID::cuePoint,
                             {W::master(MatroskaID::cueTrackPositions, {W::uintElement(MatroskaID::cueTrack, 1)})})});
    // The cue times stand in the file as 10, 0, 5 and 7 and come back sorted and multiplied by
    // 1,000,000. Time 0 is kept because video is among its tracks, 5 is dropped as audio only, and
    // the last cue point has no time and adds nothing.
    EXPECT_EQ(keyframesOf(path, {infoWithScale(1'000'000), videoAndAudioTracks(), cues}),
              (std::vector<std::uint64_t>{0, 7'000'000, 10'000'000}));

    // Without Info the scale is 1,000,000; a second Cues element repeats a time once.
    const W::Node moreCues = W::master(MatroskaID::cues, {cuePoint(10, {1}), cuePoint(20, {1})});
    EXPECT_EQ(keyframesOf(path, {videoAndAudioTracks(), cues, moreCues}),
              (std::vector<std::uint64_t>{0, 7'000'000, 10'000'000, 20'000'000}));

    // A scale of 0 gives nothing; a product past 64 bits is dropped.
    EXPECT_TRUE(keyframesOf(path, {infoWithScale(0), videoAndAudioTracks(), cues}).empty());
    // The first time is about 1.8 * 10^16, and multiplied by 1,000,000 it no longer fits in 64
    // bits. It must vanish rather than wrap to a wrong time, and the valid cue after it still
    // counts.
    const W::Node hugeTime = W::master(MatroskaID::cues, {cuePoint(~std::uint64_t{0} / 1000, {1}), cuePoint(3, {1})});
    EXPECT_EQ(keyframesOf(path, {infoWithScale(1'000'000), videoAndAudioTracks(), hugeTime}),
              (std::vector<std::uint64_t>{3'000'000}));
}

TEST(ReadVideoKeyframeTimes, FindsCuesThroughTheSeekHeadWhenTheWalkStoppedShort) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // A zero byte ends the walk before the Cues, which only the SeekHead knows.
    W::writeFile(path,
                 {W::ebmlHeader(), W::segment({W::master(MatroskaID::seekHead, {W::seek(MatroskaID::cues, "cues"),
                                                                                W::seek(MatroskaID::cues, "cues"),
                                                                                W::seek(MatroskaID::cues, "tracks")}),
                                               videoAndAudioTracks().labelled("tracks"), W::raw({0x00}),
                                               W::master(MatroskaID::cues, {cuePoint(4, {1})}).labelled("cues")})});
    const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);
    // Makes sure the walk really missed the Cues; otherwise the result below would not show that
    // the SeekHead was used.
    ASSERT_TRUE(file.cuesElements.empty());
    // The SeekHead names the Cues twice and has a third Cues entry that points at Tracks. The
    // repeat must not double the time, and the wrong entry must be passed over without an error.
    EXPECT_EQ(MatroskaParser::readVideoKeyframeTimes(file), (std::vector<std::uint64_t>{4'000'000}));
}

TEST(ReadVideoKeyframeTimes, ForgivesWhatItCannotUse) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // On its own this cue would give 1,000,000, so an empty result comes from what surrounds it,
    // not from a useless cue.
    const W::Node cues = W::master(MatroskaID::cues, {cuePoint(1, {1})});
    // No video track; an unknown-size Cues; an empty Cues; no Cues at all.
    EXPECT_TRUE(keyframesOf(path, {W::master(MatroskaID::tracks, {trackEntry(2, 2)}), cues}).empty());
    EXPECT_TRUE(keyframesOf(path, {videoAndAudioTracks(), cues.unknown()}).empty());
    EXPECT_TRUE(keyframesOf(path, {videoAndAudioTracks(), W::master(MatroskaID::cues, {})}).empty());
    EXPECT_TRUE(keyframesOf(path, {videoAndAudioTracks()}).empty());
    // Cues above 64 MiB are skipped without reading them.
    EXPECT_TRUE(
        keyframesOf(path, {videoAndAudioTracks(), W::master(MatroskaID::cues, {cuePoint(1, {1}), W::hole(64 << 20)})})
            .empty());
}

TEST(ReadVideoKeyframeTimes, OpensTheFileOnlyWhenItMust) {
    ScratchFolder folder;
    MatroskaFile file{.url = folder / "gone.mkv"};
    // The header is consistent in itself (4 + 1 + 10 = 15) but describes a file that does not
    // exist, so any attempt to read these Cues must fail.
    file.cuesElements.push_back(
        {.id = MatroskaID::cues, .offset = 0, .idLength = 4, .sizeLength = 1, .dataSize = 10, .endOffset = 15});
    file.tracks.push_back({.number = 2, .kind = MatroskaTrackSummary::TrackKind::audio});
    EXPECT_TRUE(MatroskaParser::readVideoKeyframeTimes(file).empty()) << "no video track: the file is not opened";

    file.tracks.push_back({.number = 1, .kind = MatroskaTrackSummary::TrackKind::video});
    // Unlike readAttachmentData(), which lets the FileError through, this call reports the failed
    // open as a MatroskaError, with the file's name but not its folder.
    expectError([&] { (void)MatroskaParser::readVideoKeyframeTimes(file); }, Kind::ioError,
                "Unable to open gone.mkv: No such file or directory");
}

} // namespace
} // namespace tessary

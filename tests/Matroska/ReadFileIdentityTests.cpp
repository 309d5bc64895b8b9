#include "Matroska/FileAsRead.hpp"

#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "support/ExternalTool.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

// Whether the file at a path is the one read, as every caller asks it: real
// files changed by real tools after the read.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using Standing = FileAsRead::Standing;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

// Waits until the clock that stamps change times has moved past the read's, so
// that a change made now shows even on a clock coarser than the test.
void letTheClockPass(const fs::path& folder, const MatroskaFile& read) {
    const fs::path probe = folder / "probe";
    const auto after = [&](const struct stat& now) {
        return now.st_ctim.tv_sec > read.readNode->changed.seconds ||
               (now.st_ctim.tv_sec == read.readNode->changed.seconds &&
                now.st_ctim.tv_nsec > read.readNode->changed.nanoseconds);
    };
    for (struct stat now {};;) {
        writeFile(probe, Bytes{1});
        ASSERT_EQ(::stat(probe.c_str(), &now), 0);
        if (after(now)) break;
        ::usleep(1'000);
    }
    fs::remove(probe);
}

void mkvpropedit(const std::vector<std::string>& arguments) {
    const auto ran = ExternalTool::run("mkvpropedit", arguments);
    ASSERT_EQ(ran.exitStatus, 0) << ran.output << ran.errors;
}

// One table: each change another program may make after the read, the
// standing the rule gives, and so whether a kept structure is reused
// (isUnchanged: the same alone). The bit-exact pair share their length,
// layout, metadata and UIDs (none and 1): only their content tells them apart.
TEST(FileAsRead, TellsWhetherTheFileAtThePathIsTheOneRead) {
    const ScratchFolder folder;
    const Bytes other = readFile(TestData::path("bitexact-b.mkv"));
    const struct {
        std::string name;
        std::function<void(const fs::path&)> change;
        Standing standing;
    } cases[] = {
        {"untouched", [](const fs::path&) {}, Standing::same},
        {"touched", [](const fs::path& path) {
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
         }, Standing::sameContent},
        {"its mode changed", [](const fs::path& path) {
             fs::permissions(path, fs::perms::others_read, fs::perm_options::remove);
         }, Standing::sameContent},
        {"its own bytes written back, as a rollback does", [](const fs::path& path) {
             writeFile(path, readFile(path));
         }, Standing::sameContent},
        {"the other recording copied into its node", [&](const fs::path& path) { writeFile(path, other); },
         Standing::changed},
        {"its title set by mkvpropedit", [](const fs::path& path) {
             mkvpropedit({path.string(), "--edit", "info", "--set", "title=Another"});
         }, Standing::changed},
        {"global tags set by mkvpropedit", [&](const fs::path& path) {
             const fs::path tags = folder / "tags.xml";
             std::ofstream(tags) << R"(<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue>)"
                                    R"(</Targets><Simple><Name>DIRECTOR</Name><String>Someone</String></Simple></Tag></Tags>)";
             mkvpropedit({path.string(), "--tags", "global:" + tags.string()});
         }, Standing::changed},
        {"another recording written into its node, 31 bytes longer", [&](const fs::path& path) {
             Bytes longer = other;
             longer.insert(longer.end(), 31, 0x55);
             writeFile(path, longer);
         }, Standing::changed},
        {"bytes appended", [](const fs::path& path) {
             std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, 'x');
         }, Standing::grew},
        {"cut by a byte", [](const fs::path& path) { fs::resize_file(path, fs::file_size(path) - 1); },
         Standing::shrank},
        {"the other recording moved over it", [&](const fs::path& path) {
             writeFile(folder / "download.part", other);
             fs::rename(folder / "download.part", path);
         }, Standing::replaced},
        {"removed", [](const fs::path& path) { fs::remove(path); }, Standing::unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "a.mkv";
        fs::copy_file(TestData::path("bitexact-a.mkv"), path, fs::copy_options::overwrite_existing);
        const MatroskaFile read = MatroskaParser::parse(path, ClusterScan::automatic);
        ASSERT_TRUE(read.fingerprint);
        letTheClockPass(folder.path(), read);
        c.change(path);
        EXPECT_EQ(FileAsRead::look(read, path).standing, c.standing);
        EXPECT_EQ(MatroskaParser::isUnchanged(read, path), c.standing == Standing::same);
    }
}

// A structure never read from a file (made by hand) proves nothing, not even by its length.
TEST(FileAsRead, AStructureNeverReadTellsNothingOfTheFile) {
    const ScratchFolder folder;
    const fs::path path = folder / "a.mkv";
    fs::copy_file(TestData::path("bitexact-a.mkv"), path);
    MatroskaFile made = MatroskaParser::parse(path, ClusterScan::automatic);
    made.readNode.reset();
    made.fingerprint.reset();
    writeFile(path, readFile(TestData::path("bitexact-b.mkv")));
    EXPECT_EQ(FileAsRead::look(made, path).standing, Standing::unrecorded);
    fs::resize_file(path, made.fileSize + 1);
    EXPECT_EQ(FileAsRead::look(made, path).standing, Standing::unrecorded);
    EXPECT_FALSE(MatroskaParser::isUnchanged(made, path));
}

// A file that is mostly metadata, 600 attachments each with a description of
// 2,000 characters (made by mkvmerge): the fingerprint takes every byte of
// what the parse decoded from the bytes the parse read, with no second pass
// over them, and a change in one description shows.
TEST(FileAsRead, TheFingerprintIsTakenFromTheBytesTheParseReads) {
    const ScratchFolder folder;
    const fs::path font = folder / "font.bin";
    writeFile(font, Bytes(16, 0x46));
    nlohmann::json options = {"-q", "-o", (folder / "a.mkv").string()};
    for (int i = 0; i < 600; ++i) {
        char head[32];
        std::snprintf(head, sizeof head, "Attachment %03d ", i);
        options.push_back("--attachment-description");
        options.push_back(std::string(head) + std::string(1'985, 'd'));
        options.push_back("--attachment-mime-type");
        options.push_back("application/octet-stream");
        options.push_back("--attach-file");
        options.push_back(font.string());
    }
    options.push_back(TestData::path("ffmpeg-cues.mkv").string());
    std::ofstream(folder / "options.json") << options.dump();
    const auto made = ExternalTool::run("mkvmerge", {"@" + (folder / "options.json").string()});
    ASSERT_EQ(made.exitStatus, 0) << made.output << made.errors;

    const fs::path path = folder / "a.mkv";
    ReaderTestSupport::CountingHandle handle(path);
    const MatroskaFile read = MatroskaParser::parse(handle, path, ClusterScan::automatic);
    ASSERT_EQ(read.attachments.size(), 600U);
    ASSERT_TRUE(read.fingerprint);
    std::uint64_t taken = 0;
    for (const ByteRange& range : read.fingerprint->ranges) taken += range.length();
    EXPECT_GT(taken, 600U * 2'000);
    // The walk's windows may overlap a little; a second pass would read the descriptions twice.
    EXPECT_LT(handle.bytesRead, read.fileSize + read.fileSize / 10) << "of " << read.fileSize;

    Bytes bytes = readFile(path);
    const std::string middle = "Attachment 300 ";
    const auto at = std::search(bytes.begin(), bytes.end(), middle.begin(), middle.end());
    ASSERT_NE(at, bytes.end());
    std::fill_n(at + 500, 15, 'e');
    writeFile(path, bytes);
    EXPECT_EQ(FileAsRead::look(read, path).standing, Standing::changed);
}

// A handle that calls back at the first read of each walk (the one at offset 0).
class AtEachWalk : public FileHandle {
public:
    AtEachWalk(FileHandle&& handle, std::function<void()> call) : FileHandle(std::move(handle)), call_(std::move(call)) {}
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (offset == 0) call_();
        return FileHandle::readAt(offset, into);
    }

private:
    std::function<void()> call_;
};

// A walk that another program's change overtook (the status before its first
// read is not the one after its last) is walked again, and the file then read
// is the file read; a file that changes under every walk is being written.
TEST(FileAsRead, AReadThatAChangeOvertookIsReadAgain) {
    const ScratchFolder folder;
    const fs::path path = folder / "a.mkv";
    for (const int changes : {1, 3}) {
        SCOPED_TRACE(std::to_string(changes) + " changes");
        fs::copy_file(TestData::path("bitexact-a.mkv"), path, fs::copy_options::overwrite_existing);
        int walks = 0;
        AtEachWalk handle(FileHandle::openForReading(path), [&] {
            if (++walks > changes) return;
            const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = 1'000'000 + walks, .tv_nsec = 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        });
        if (changes < 3) {
            const MatroskaFile read = MatroskaParser::parse(handle, path, ClusterScan::automatic);
            EXPECT_EQ(walks, changes + 1);
            EXPECT_EQ(FileAsRead::look(read, path).standing, Standing::same);
        } else {
            const auto error = ReaderTestSupport::errorOf(
                [&] { (void)MatroskaParser::parse(handle, path, ClusterScan::automatic); });
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), MatroskaError::Kind::stillBeingWritten);
            EXPECT_EQ(error->detail(), "It changed while it was read, each of the 3 times");
            EXPECT_EQ(walks, 3);
        }
    }
}

// Bytes the read had that cannot be read now (a volume failing with EIO,
// everywhere or in one element, before the times moved or after) are no
// change by another program: the look says so, and the refusal is the read's
// own error.
TEST(FileAsRead, AFailingReadIsNoOtherContent) {
    const ScratchFolder folder;
    const fs::path path = folder / "a.mkv";
    fs::copy_file(TestData::path("bitexact-a.mkv"), path);
    const MatroskaFile read = MatroskaParser::parse(path, ClusterScan::automatic);
    const EBMLElementHeader info = *std::find_if(read.level1Elements.begin(), read.level1Elements.end(),
                                                 [](const EBMLElementHeader& e) { return e.id == MatroskaID::info; });
    for (const bool timesMoved : {false, true}) {
        for (const bool everywhere : {false, true}) {
            SCOPED_TRACE(std::string(timesMoved ? "times moved, " : "") + (everywhere ? "every read" : "Info's reads"));
            if (timesMoved) fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
            const FileSystemCalls::ScopedCalls failing(
                {.pread = [&](int descriptor, void* into, std::size_t count, off_t offset) -> ssize_t {
                    const auto at = static_cast<std::uint64_t>(offset);
                    if (everywhere || (at < info.endOffset && info.offset < at + count)) {
                        errno = EIO;
                        return -1;
                    }
                    return ::pread(descriptor, into, count, offset);
                }});
            const FileAsRead::Look look = FileAsRead::look(read, path);
            EXPECT_EQ(look.standing, Standing::unreadable);
            const std::string expected = "Could not read or write the file. (Read failed at offset ";
            try {
                FileAsRead::require(read, look);
                ADD_FAILURE() << "passed";
            } catch (const MatroskaError& error) {
                EXPECT_EQ(error.kind(), MatroskaError::Kind::ioError);
                EXPECT_TRUE(error.errorDescription().starts_with(expected)) << error.errorDescription();
                EXPECT_TRUE(error.errorDescription().ends_with(": Input/output error)")) << error.errorDescription();
            }
            try {
                (void)FileAsRead::holdsContentRead(read, path);
                ADD_FAILURE() << "passed";
            } catch (const MatroskaError& error) {
                EXPECT_TRUE(error.errorDescription().starts_with(expected)) << error.errorDescription();
            }
        }
    }
}

} // namespace
} // namespace tessary

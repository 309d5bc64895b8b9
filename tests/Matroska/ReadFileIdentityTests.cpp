#include "Matroska/FileAsRead.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/ExternalTool.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
         }, Standing::grew},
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

// The fingerprint costs the same however large the elements and the Clusters:
// a file of 45 attachments and a long recording reads a bounded number of bytes.
TEST(FileAsRead, TheFingerprintReadsABoundedShareOfAnyFile) {
    MatroskaFile file;
    file.fileSize = 10'000'000'000;
    file.segment = {.id = 0x18538067, .offset = 40, .idLength = 4, .sizeLength = 8, .dataSize = 9'999'999'948,
                    .endOffset = 10'000'000'000};
    std::uint64_t at = 52;
    for (int i = 0; i < 100; ++i) {
        file.level1Elements.push_back(
            {.id = 0x1941A469, .offset = at, .idLength = 4, .sizeLength = 8, .dataSize = 1'000'000, .endOffset = at + 1'000'012});
        at += 1'000'012;
    }
    for (int i = 0; i < 1000; ++i) {
        file.clusterRanges.push_back({.start = at, .end = at + 9'000'000});
        at += 9'000'000;
    }
    std::uint64_t total = 0;
    for (const ByteRange& range : FileAsRead::fingerprintRanges(file)) total += range.end - range.start;
    EXPECT_GT(total, 0U);
    EXPECT_LE(total, 320U * 1024);
}

} // namespace
} // namespace tessary

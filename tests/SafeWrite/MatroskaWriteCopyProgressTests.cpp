#include "Platform/FileSystemCalls.hpp"
#include "SafeWrite/CopyProgressPace.hpp"
#include "support/ScratchFolder.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>

// The progress of the copy that starts a write into a new copy, over a file large
// enough to be reported several times while it runs.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace WriteDriverSupport;
using testing::ScratchFolder;
using Stage = TagWriteProgress::Stage;

// A playable file of a few hundred MB, nearly all of it one audio frame of
// silence left as a hole, so that making it costs no disk.
fs::path largeFile(const fs::path& path, std::uint64_t frameBytes) {
    const W::Node frame = W::master(0xA3, {W::raw({0x81, 0x00, 0x00, 0x80}), W::hole(frameBytes)});
    W::writeFile(path, {W::ebmlHeader(),
                        W::segment({W::master(ID::seekHead, {W::seek(ID::info, "info"), W::seek(ID::tracks, "tracks")}),
                                    W::voidElement(300), info("Old").labelled("info"), pcmTracks().labelled("tracks"),
                                    W::master(ID::cluster, {W::uintElement(0xE7, 0), frame}),
                                    pcmCluster(1'000, 3'000, 2)})});
    return path;
}

class CopyProgress : public ::testing::Test {
protected:
    // The reports of a write into a new copy at the destination. The copy tells
    // its progress itself after a piece, at most once an interval of the
    // write's clock: each piece lasts an interval of that clock, so that the
    // reports come however fast the disk is, and without a wait.
    std::vector<TagWriteProgress> writeCopy(const fs::path& destination) {
        std::mutex lock;
        std::vector<TagWriteProgress> reports;
        std::atomic<std::uint64_t> now{0};
        const FileSystemCalls::ScopedCalls piecesOfAnInterval(
            {.copyFileRange = [&](int from, int to, std::size_t count) {
                now += std::chrono::nanoseconds(CopyProgressPace::defaultInterval).count();
                return ::copy_file_range(from, nullptr, to, nullptr, count, 0);
            }});
        TagWriteOptions options = embedding(SaveMode::newCopy);
        options.writeEmbeddedArtwork = false;
        const MatroskaWriteResult result = writer.write(filmWithoutPictures(),
                                                        {.url = source,
                                                         .options = options,
                                                         .copyDestinationURL = destination,
                                                         .check = WriteCheck::writtenParts,
                                                         .progress =
                                                             [&](const TagWriteProgress& report) {
                                                                 const std::lock_guard guard(lock);
                                                                 reports.push_back(report);
                                                             },
                                                         .progressClock = [&] { return now.load(); }});
        EXPECT_EQ(result.outputURL, destination);
        EXPECT_EQ(result.parsedAfterWrite->info->title, "The Matrix (Director's Cut)");
        return reports;
    }

    ScratchFolder folder;
    fs::path source = largeFile(folder / "film.mkv", 192ull << 20);
    std::uint64_t total = fs::file_size(source);
    MatroskaWriter writer{RollbackJournal(folder / "Journal"), std::make_shared<LocalFileAccessGateway>()};
};

// From 0 to the source's size in steps while the copy runs, whether the
// destination is new or an older, larger file is replaced; the write's own
// stages then carry on from the copy's share of the bar.
TEST_F(CopyProgress, FollowsTheBytesCopiedOntoANewAndAnExistingDestination) {
    const fs::path existing = folder / "existing.mkv";
    std::ofstream(existing, std::ios::binary) << "an older file";
    fs::resize_file(existing, total + 100'000);

    for (const fs::path& destination : {folder / "new.mkv", existing}) {
        SCOPED_TRACE(destination.filename().string());
        const std::vector<TagWriteProgress> reports = writeCopy(destination);
        std::vector<TagWriteProgress> copying;
        for (const TagWriteProgress& report : reports) {
            if (report.stage().is<Stage::CopyingFile>()) copying.push_back(report);
        }
        ASSERT_FALSE(copying.empty());
        EXPECT_EQ(copying.front(), TagWriteProgress(Stage::copyingFile(), 0, 0, total));
        std::size_t underWay = 0;
        for (std::size_t i = 1; i < copying.size(); ++i) {
            EXPECT_GT(copying[i].bytesDone(), copying[i - 1].bytesDone()) << "report " << i;
            EXPECT_DOUBLE_EQ(copying[i].fraction(), 0.25 * static_cast<double>(*copying[i].bytesDone()) / total);
            if (*copying[i].bytesDone() < total) ++underWay;
        }
        EXPECT_GE(underWay, 2u) << "reports while the copy was under way";
        EXPECT_EQ(copying.back(), TagWriteProgress(Stage::copyingFile(), 0.25, total, total));

        const auto afterCopy = std::find_if(reports.begin(), reports.end(), [](const TagWriteProgress& report) {
            return !report.stage().is<Stage::CopyingFile>();
        });
        ASSERT_NE(afterCopy, reports.end());
        EXPECT_TRUE(std::all_of(afterCopy, reports.end(), [](const TagWriteProgress& report) {
            return !report.stage().is<Stage::CopyingFile>() && report.fraction() >= 0.25;
        }));
        fs::remove(destination);
    }
}

} // namespace
} // namespace tessary

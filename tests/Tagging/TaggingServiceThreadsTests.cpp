/*
 * Calls one shared TaggingService from several threads and checks that the results match those of
 * undisturbed calls. Four sample videos are built and parsed, and each gets a preview while
 * nothing else runs. Three workers then repeat their previews while the test's own thread saves
 * the first film. At the end the saved file is parsed again, and its attachment names are compared
 * with those its preview foretold.
 */
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Tagging/TaggingService.hpp"
#include "SidecarTestSupport.hpp"
#include "TaggingTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <vector>

// The one service of the application is called from several workers at once:
// previews of several files while one file is saved.
namespace tessary {
namespace {

namespace fs = std::filesystem;

MediaMetadata film(const std::string& title) {
    MediaMetadata metadata{.kind = MediaKind::film(), .item = ItemMetadata{.title = title, .summary = "Text."}};
    metadata.artwork.poster = testing::jpegPicture(40, 60);
    metadata.artwork.fanart = testing::jpegPicture(96, 54);
    return metadata;
}

TEST(TaggingServiceThreads, PreviewsAndASaveAtOnceGiveWhatEachGivesAlone) {
    testing::ScratchFolder scratch;
    const TaggingService service(scratch / "journal", std::make_shared<const LocalFileAccessGateway>());
    const auto options = testing::switches(true, true, true);
    struct Film {
        fs::path video;
        MediaMetadata metadata;
        MatroskaFile parsed;
        TagWritePreview alone;
    };
    std::vector<Film> films;
    for (const std::string title : {"Saved", "One", "Two", "Three"}) {
        const fs::path video = scratch / title / (title + ".mkv");
        fs::create_directories(video.parent_path());
        testing::makeSampleMKV(video, testing::oldFilmNFO());
        Film entry{.video = video,
                   .metadata = film(title),
                   .parsed = MatroskaParser::parse(video, ClusterScan::automatic),
                   .alone = {}};
        entry.alone = service.buildPreview(entry.metadata, &entry.parsed, video, options);
        films.push_back(std::move(entry));
    }

    std::vector<std::future<bool>> previews;
    // Film 0 is left out because the save below rewrites its tags.
    for (std::size_t index = 1; index < films.size(); ++index) {
        // The index is copied since the loop goes on changing it. The rest is held by reference:
        // films no longer grows, and the futures, declared after it, wait for their workers when
        // destroyed, even if the save throws.
        previews.push_back(std::async(std::launch::async, [&, index] {
            bool same = true;
            for (int round = 0; round < 4; ++round) {
                // After a first mismatch the short circuit skips the remaining previews.
                same = same && service.buildPreview(films[index].metadata, &films[index].parsed, films[index].video,
                                                    options) == films[index].alone;
            }
            return same;
        }));
    }
    // Runs before any get(), so the save can overlap the workers.
    const TagExecutionResult saved =
        service.execute(films[0].metadata, TagExecutionRequest{.videoURL = films[0].video, .options = options});
    for (auto& preview : previews) {
        EXPECT_TRUE(preview.get());
    }
    EXPECT_EQ(saved.mkvResult.outputURL, films[0].video);
    EXPECT_FALSE(saved.sidecarReport.writtenURLs.empty());
    // The saved file is what its preview said it would be: nothing is left to change.
    const MatroskaFile after = MatroskaParser::parse(films[0].video, ClusterScan::automatic);
    EXPECT_EQ(service.buildPreview(films[0].metadata, &after, films[0].video, options).embedded.attachmentNamesAfter,
              films[0].alone.embedded.attachmentNamesAfter);
}

} // namespace
} // namespace tessary

#include "SavingTestSupport.hpp"

#include "support/FakeServer.hpp"
#include "support/ProcessThreads.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// The model's pools at their narrowest: no job waits for work queued behind it,
// and however many jobs there are, no more threads run them than the lanes'
// widths.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace ModelTestSupport;
using namespace SavingTestSupport;
using testing::FakeServer;

// The process's threads now.
std::size_t processThreads() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Threads:")) return std::strtoul(line.c_str() + 8, nullptr, 10);
    }
    return 0;
}

ArtworkAsset jpeg(int width, int height) {
    return ArtworkAsset{.data = TestPictures::make(width, height, ".jpg"), .mimeType = "image/jpeg",
                        .width = width, .height = height, .sourceLabel = std::nullopt};
}

// A series folder of real MKV files, each of its episodes a copy of a sample.
fs::path seriesFolder(const testing::ScratchFolder& folder, int episodes) {
    const fs::path show = folder / "TV" / "Harbour Lights (2020)";
    for (int episode = 1; episode <= episodes; ++episode) {
        const fs::path path = show / ("Season 0" + std::to_string(1 + episode % 2)) /
                              ("Harbour Lights (2020) - S01E0" + std::to_string(episode) + ".mkv");
        fs::create_directories(path.parent_path());
        fs::copy_file(TestData::path(episode % 2 == 0 ? "mkvmerge-full.mkv" : "ffmpeg-cues.mkv"), path);
    }
    return show;
}

// With one thread in each lane, a folder dropped is walked, queued and read to
// the end, its files' previews built, and a save of all of them (the cast-photo
// step, pictures rendered, sidecars written, each file read back) ends: were
// any job to wait for another queued behind it, a wait below would reach its
// bound and fail.
TEST(NarrowLanes, ADroppedFolderIsReadAndSavedWithOneThreadInEachLane) {
    testing::ScratchFolder folder;
    FakeServer server;
    server.addPicture("actor.jpg", TestPictures::make(40, 60, ".jpg"));
    TessaryModelSetup setup = setupIn(folder);
    setup.computingLaneWidth = 1;
    setup.waitingLaneWidth = 1;
    setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")};
    setup.skipDBBaseURL = server.url("/");
    TessaryModel model(setup);
    ASSERT_TRUE(settled(model));
    model.settings().setLookupOnAdd(false);
    model.settings().setWriteSidecarNFO(true);
    model.settings().setWriteSidecarArtwork(true);
    const fs::path show = seriesFolder(folder, 4);

    bool appended = false;
    model.addURLs({show}, [&] { appended = true; });
    ASSERT_TRUE(waitUntil([&] {
        return appended && model.runningWorkCount() == 0 && model.items().size() == 4 &&
               std::ranges::all_of(model.items(), [](const QueuedFileItem& item) { return item.parsedMKV.has_value(); });
    })) << model.items().size() << " files queued";

    const UUID first = model.items().front().id;
    model.applyArtworkAsset(jpeg(400, 600), TessaryModel::ArtworkPickerTargetScope::series(ArtworkSlotKind::poster),
                            first);
    model.addSeriesCast("Ann Quayle", "Harbourmaster", first);
    for (const auto& item : model.items()) model.refreshPreview(item.id);
    ASSERT_TRUE(waitUntil([&] { return model.runningWorkCount() == 0; }));

    model.tagAllReady();
    ASSERT_TRUE(waitUntil([&] { return !model.isWritingBatch() && model.runningWorkCount() == 0; }));
    for (const auto& item : model.items()) {
        EXPECT_EQ(item.status, QueuedFileStatus::finished)
            << item.url.filename() << ": " << item.errorMessage.value_or("") << " "
            << item.errorTechnicalDetails.value_or("");
    }
    EXPECT_EQ(testing::threadsNamed("tessary-compute"), 1U);
    EXPECT_EQ(testing::threadsNamed("tessary-wait"), 1U);
}

// Ten previews asked at once, each held by the test: only as many run as the
// computing lane is wide, and the process gains no more threads than its lanes
// hold; the rest wait their turn and all end once let go.
TEST(NarrowLanes, ManyJobsRunOnTheLanesThreadsAlone) {
    SavingHarness harness([](TessaryModelSetup& setup) {
        setup.computingLaneWidth = 2;
        setup.waitingLaneWidth = 2;
    });
    TessaryModel& model = *harness.model;
    const auto services = harness.services;
    for (int index = 0; index < 10; ++index) {
        (void)harness.add(readyFile(harness.folder / ("Film " + std::to_string(index) + ".mkv")));
    }
    const std::size_t before = processThreads();

    services->previewGate.close();
    for (const auto& item : model.items()) model.refreshPreview(item.id);
    std::size_t most = 0;
    ASSERT_TRUE(waitUntil([&] {
        most = std::max(most, processThreads());
        return services->previewGate.waiting() >= 2;
    }));
    // Long enough for threads started per job to have come.
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        most = std::max(most, processThreads());
    }
    EXPECT_EQ(services->previewGate.waiting(), 2);
    EXPECT_LE(most, before + 2) << "threads beyond the computing lane's two ran the previews";
    services->previewGate.open();
    ASSERT_TRUE(waitUntil([&] { return model.runningWorkCount() == 0 && services->previewCount() == 10; }));
}

} // namespace
} // namespace tessary

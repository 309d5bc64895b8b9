/*
 * Exercises how the model schedules and stores write previews. Scripted services hold builds at a
 * gate, so a test can act while a build is under way and then count how many builds ran and with
 * which inputs. A request during a build marks the file as wanted and leads to one further build.
 * Results are kept under the file's id and read back with shownPreview. The final test works on a
 * copied Matroska file and looks at the planned tags and NFO instead of counting.
 */
#include "SavingTestSupport.hpp"

#include <gtest/gtest.h>

// The write preview of each shown file: one build at a time per file, no
// request lost, nothing stored for a file that left the queue.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using namespace SavingTestSupport;

class PreviewCache : public ::testing::Test {
protected:
    // Two builds can run at once whatever the machine's cores.
    SavingHarness harness{[](TessaryModelSetup& setup) { setup.computingLaneWidth = 2; }};
    TessaryModel& model = *harness.model;
    ScriptedSavingServices& services = *harness.services;

    // A queued file beside nothing: its preview plans sidecars in an empty folder.
    UUID addFile(const std::string& name) { return harness.add(readyFile(harness.folder / name)); }
    // Waits for this file's build to end and for all of the model's running work to reach zero, so
    // a follow-up build is covered as well as the current one.
    bool idle(const UUID& id) {
        return waitUntil([&] { return !model.previewsBuilding().contains(id) && model.runningWorkCount() == 0; });
    }
};

TEST_F(PreviewCache, RequestsDuringABuildCauseExactlyOneMoreFromTheLatestState) {
    const UUID id = addFile("Film.mkv");
    // The closed gate keeps the first build unfinished, so the rename and the three requests below
    // surely fall inside it.
    services.previewGate.close();
    model.refreshPreview(id);
    ASSERT_TRUE(waitUntil([&] { return services.previewGate.waiting() == 1; }));
    EXPECT_TRUE(model.previewsBuilding().contains(id));
    model.modifyItem(id, [](QueuedFileItem& file) { file.metadata.item.title = "Renamed"; });
    for (int request = 0; request < 3; ++request) {
        model.refreshPreview(id);
    }
    EXPECT_TRUE(model.previewsWanted().contains(id));
    services.previewGate.open();
    ASSERT_TRUE(idle(id));
    // One held build plus one for the three requests together makes 2; a build for each request
    // would make 4.
    EXPECT_EQ(services.previewCount(), 2u);
    EXPECT_EQ(services.previewInputs.back().metadata.item.title, "Renamed");
    EXPECT_FALSE(model.previewsWanted().contains(id));
    ASSERT_NE(model.shownPreview(harness.item(id)), nullptr);
}

TEST_F(PreviewCache, AFileRemovedDuringItsBuildGetsNothingStored) {
    const UUID id = addFile("Film.mkv");
    services.previewGate.close();
    model.refreshPreview(id);
    ASSERT_TRUE(waitUntil([&] { return services.previewGate.waiting() == 1; }));
    // The build is still held at the gate, so its result arrives only after the file has gone and
    // has to be dropped.
    model.removeItem(id);
    services.previewGate.open();
    ASSERT_TRUE(idle(id));
    EXPECT_FALSE(model.previews().contains(id));

    // An id that is not queued changes nothing.
    model.refreshPreview(id);
    EXPECT_FALSE(model.previewsBuilding().contains(id));
    EXPECT_EQ(services.previewCount(), 1u);
}

TEST_F(PreviewCache, ACancelledPauseBuildsNothing) {
    const UUID id = addFile("Film.mkv");
    // The 50 ms pause is shorter than the 100 ms one below. If cancelling failed, the first pause
    // would run out before the second, and its build would show in the previews or the count.
    auto cancelled = model.refreshPreview(id, std::chrono::milliseconds(50));
    EXPECT_TRUE(cancelled.isPausing());
    cancelled.cancel();
    auto waited = model.refreshPreview(id, std::chrono::milliseconds(100));
    ASSERT_TRUE(waitUntil([&] { return !waited.isPausing(); }));
    ASSERT_TRUE(idle(id));
    // Only the pause that ran its course built.
    EXPECT_EQ(services.previewCount(), 1u);
    EXPECT_TRUE(model.previewsWanted().empty());
    EXPECT_TRUE(model.previews().contains(id));
}

TEST_F(PreviewCache, TwoFilesBuildAtOnce) {
    const UUID first = addFile("A.mkv");
    const UUID second = addFile("B.mkv");
    services.previewGate.close();
    model.refreshPreview(first);
    model.refreshPreview(second);
    // Both builds stand at the closed gate together, which proves the overlap; builds run one
    // after the other would never bring the count to 2. The lane width of 2 set in the fixture is
    // what allows this.
    EXPECT_TRUE(waitUntil([&] { return services.previewGate.waiting() == 2; }));
    services.previewGate.open();
    ASSERT_TRUE(idle(first));
    ASSERT_TRUE(idle(second));
    EXPECT_EQ(model.previews().size(), 2u);
}

TEST_F(PreviewCache, TheKeyAndTheBuildsInputs) {
    QueuedFileItem file = readyFile(harness.folder / "Film.mkv");
    // Before a file is read its size and counts are absent, not zero, so the key tells an unread
    // file from one read and found to hold no tags.
    const auto unread = model.previewKey(file);
    EXPECT_FALSE(unread.fileSize);
    EXPECT_FALSE(unread.tagCount);
    EXPECT_FALSE(unread.attachmentCount);
    file.parsedMKV = weighing(5);
    const auto read = model.previewKey(file);
    EXPECT_EQ(read.fileSize, 5u);
    EXPECT_EQ(read.tagCount, 0);
    EXPECT_EQ(read.attachmentCount, 0);

    // A save raises the revision, and every key changes with it.
    const UUID id = harness.add(file);
    services.script(succeeding());
    model.tagItem(id);
    ASSERT_TRUE(harness.batchEnds());
    // The key is asked again for the same local copy, so any difference comes from the model and
    // not from the file. Putting the old savedSidecars back makes the keys equal, which shows that
    // no other part changed.
    auto after = model.previewKey(file);
    EXPECT_NE(after, read);
    after.savedSidecars = read.savedSidecars;
    EXPECT_EQ(after, read);

    // The build gets no chapter-name edits when there are none, and the file's structure.
    model.refreshPreview(id);
    ASSERT_TRUE(idle(id));
    ASSERT_EQ(services.previewCount(), 1u);
    EXPECT_FALSE(services.previewInputs[0].metadata.chapterNameEdits);
    EXPECT_TRUE(services.previewInputs[0].hadStructure);
}

TEST_F(PreviewCache, ARealPreviewOfACommittedFile) {
    // The sidecar setting must be on before the build, since the test expects at least one planned
    // NFO file.
    model.settings().setWriteSidecarNFO(true);
    const auto video = harness.folder / "Film.mkv";
    std::filesystem::copy_file(TestData::path("mkvmerge-full.mkv"), video);
    const UUID id = harness.add(readyFile(video, MatroskaParser::parse(video, ClusterScan::automatic)));
    model.refreshPreview(id);
    ASSERT_TRUE(idle(id));
    const TagWritePreview* preview = model.shownPreview(harness.item(id));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->embedded.enabled);
    EXPECT_EQ(preview->embedded.fileTitleAfter, "Film");
    ASSERT_FALSE(preview->nfoFiles.empty());
    // The NFO is planned in the video's own folder.
    EXPECT_EQ(preview->nfoFiles.front().url.parent_path(), harness.folder.path());
    EXPECT_FALSE(preview->planningProblem);
}

} // namespace
} // namespace tessary

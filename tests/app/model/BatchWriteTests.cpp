/*
 * Drives the model through whole batches of saves whose results are scripted, and reads its state
 * while a save is held at a gate. A typical test adds files to a harness, closes a gate, queues
 * one scripted result for each write it expects, and starts the batch with tagItem, tagAllReady or
 * runBatch. Results are used up in the order the files are written, so scripts must be queued in
 * queue order and before the start. Waiting until a gate reports a caller pins the batch at a
 * known point; opening it lets the batch run on, and final outcomes are read after batchEnds.
 */
#include "SavingTestSupport.hpp"

#include "EBML/MatroskaError.hpp"
#include "SkipDB/SkipQuery.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

// The batch write loop over scripted saves: turns, headlines, weighted
// progress, stops, removals and quitting.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using namespace SavingTestSupport;

// GoogleTest builds a new fixture for each test, so a test starts with an empty queue and its
// first batch has serial 1. Tests that need a harness per loop round, or their own model setup,
// use plain TEST and build one themselves.
class BatchWrite : public ::testing::Test {
protected:
    // Must stay the first member: the two references below are bound through it, and members are
    // initialised in the order they are declared.
    SavingHarness harness;
    TessaryModel& model = *harness.model;
    ScriptedSavingServices& services = *harness.services;

    // Waits for exactly this many saves to stand at the write gate, so one save too many doesn't
    // pass either. Assert the result before reading any mid-save state, or the checks race with
    // the batch.
    bool writeHeld(int count = 1) {
        return waitUntil([&] { return services.writeGate.waiting() == count; });
    }
};

// With an empty queue the start is a no-op. Then one file is held in its write while both ways of
// starting are tried again. One write in total, with the second file still ready, shows that the
// refused calls were dropped and not kept for later.
TEST_F(BatchWrite, StartsOnlyWithReadyFilesAndNeverBesideARunningBatch) {
    model.tagAllReady();
    EXPECT_FALSE(model.isWritingBatch());

    const UUID a = harness.add(readyFile("/media/a.mkv"));
    const UUID b = harness.add(readyFile("/media/b.mkv"));
    // Closed before the start: otherwise the first batch could end before the next calls, and
    // those would then rightly start a new one.
    services.writeGate.close();
    services.script(succeeding());
    model.tagItem(a);
    ASSERT_TRUE(writeHeld());
    // The second file is ready here, so this call has something it could start; the running batch
    // is what stops it.
    model.tagAllReady();
    model.tagItem(b);
    services.writeGate.open();
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(services.writtenMetadata().size(), 1u);
    EXPECT_EQ(harness.item(b).status, QueuedFileStatus::ready);
}

// Looks at a batch of three at three points: straight after the start, with the first file held,
// and with the third held. The waiting count leaves out the file being saved, so it reads 2 during
// the first file and 0 during the third.
TEST_F(BatchWrite, HeadlinesAndWaitingCounts) {
    const UUID first = harness.add(readyFile("/media/First.mkv"));
    const UUID second = harness.add(readyFile("/media/Second.mkv"));
    const UUID third = harness.add(readyFile("/media/Third.mkv"));
    // The third file needs a gate of its own, because opening the shared write gate lets the
    // second file run through without a stop.
    Gate thirdGate;
    thirdGate.close();
    services.writeGate.close();
    services.script(succeeding());
    services.script(succeeding());
    services.script([&](const MediaMetadata& metadata, const TagExecutionRequest& request) {
        thirdGate.pass();
        return succeeding()(metadata, request);
    });
    // The current name and the waiting count are set before this call returns, so they are read
    // without waiting. The item's status changes later, at the file's own turn.
    model.runBatch({first, second, third});
    EXPECT_EQ(model.batchCurrentFileName(), "First.mkv");
    EXPECT_EQ(model.batchWaitingCount(), 2);
    // The first file's turn is not the one that lays out and paints the start.
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(harness.item(first).status, QueuedFileStatus::writing);
    ASSERT_TRUE(writeHeld());
    EXPECT_EQ(model.batchStatusText(), "Saving 1 of 3 · First.mkv");
    EXPECT_EQ(harness.item(first).status, QueuedFileStatus::writing);
    EXPECT_EQ(model.busyWorkState().waitingFileCount, 2);
    services.writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return thirdGate.waiting() == 1; }));
    EXPECT_EQ(model.batchStatusText(), "Saving 3 of 3 · Third.mkv");
    EXPECT_EQ(model.batchCurrentFileName(), "Third.mkv");
    EXPECT_EQ(model.batchWaitingCount(), 0);
    thirdGate.open();
    ASSERT_TRUE(harness.batchEnds());
    // The bar keeps its end; the texts go.
    EXPECT_DOUBLE_EQ(model.batchProgress(), 1.0);
    EXPECT_EQ(model.batchStatusText(), "");
    EXPECT_EQ(model.batchDetailText(), "");
    EXPECT_FALSE(model.batchCurrentFileName());
    EXPECT_FALSE(model.hasBatchTask());
    EXPECT_EQ(harness.item(second).status, QueuedFileStatus::finished);
}

// The sizes are chosen to tell weighing from counting: 3 of 4 GB gives 0.75, while one file of two
// would give 0.5. A failed file adds its full weight as well, so the bar still reaches 1.0 when
// nothing more is left to do.
TEST(BatchWriteProgress, WeighsFilesByTheirParsedSize) {
    // 3 GB then 1 GB: the first file done is three quarters of the bar,
    // whether it was saved or failed.
    for (const bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails);
        SavingHarness harness;
        const UUID big = harness.add(readyFile("/media/Big.mkv", weighing(3'000'000'000)));
        const UUID small = harness.add(readyFile("/media/Small.mkv", weighing(1'000'000'000)));
        // Holds the second file before it reports any progress, so the bar shows the first file's
        // share alone.
        Gate secondGate;
        secondGate.close();
        harness.services->script(firstFails ? throwing(MatroskaError::ioError("disk")) : succeeding());
        harness.services->script([&](const MediaMetadata& metadata, const TagExecutionRequest& request) {
            secondGate.pass();
            return succeeding()(metadata, request);
        });
        harness.model->runBatch({big, small});
        ASSERT_TRUE(waitUntil([&] { return secondGate.waiting() == 1; }));
        EXPECT_DOUBLE_EQ(harness.model->batchProgress(), 0.75);
        secondGate.open();
        ASSERT_TRUE(harness.batchEnds());
        EXPECT_DOUBLE_EQ(harness.model->batchProgress(), 1.0);
    }
}

// A failed file can be started again with tagItem. Its old error texts are checked while the write
// is still held, which shows that they go when its turn begins and not when the save succeeds.
TEST_F(BatchWrite, OneFileHeadlineAndFailureTextsClearedAtItsTurn) {
    // A file whose save failed keeps the structure it was read into.
    QueuedFileItem failed = readyFile("/media/Film.mkv", MatroskaFile{});
    failed.status = QueuedFileStatus::failed;
    failed.errorTitle = "Old title";
    failed.errorMessage = "Old message";
    const UUID id = harness.add(failed);
    services.writeGate.close();
    services.script(succeeding());
    model.tagItem(id);
    ASSERT_TRUE(writeHeld());
    // A batch of one leaves out the "1 of 1" count that longer batches show.
    EXPECT_EQ(model.batchStatusText(), "Saving Film.mkv");
    EXPECT_FALSE(harness.item(id).errorTitle);
    EXPECT_FALSE(harness.item(id).errorMessage);
    services.writeGate.open();
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(harness.item(id).status, QueuedFileStatus::finished);
    EXPECT_FALSE(harness.item(id).errorTitle);
}

// The error thrown by the first save ends up as that item's status and title, and the loop moves
// on to the next file. The finished list takes in the saved file but not the failed one, while the
// tally counts both: 1 saved and 1 failed of 2.
TEST_F(BatchWrite, AFailedFileDoesNotEndTheBatch) {
    const UUID a = harness.add(readyFile("/media/a.mkv"));
    const UUID b = harness.add(readyFile("/media/b.mkv"));
    services.script(throwing(MatroskaError::ioError("disk gone")));
    services.script(succeeding());
    model.tagAllReady();
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(harness.item(a).status, QueuedFileStatus::failed);
    EXPECT_EQ(harness.item(a).errorTitle, "Writing stopped — original file wasn't changed");
    EXPECT_EQ(harness.item(b).status, QueuedFileStatus::finished);
    ASSERT_EQ(model.finished().size(), 1u);
    EXPECT_EQ(model.finished()[0].fileName, "b.mkv");
    EXPECT_EQ(model.batchTally(), (BatchTally{.serial = 1, .total = 2, .saved = 1, .failed = 1, .running = false}));
}

// Four files of equal weight, of which one is removed before its turn, one isn't ready, one is
// removed during its write and one is saved normally. Two scripts are enough, since the first two
// files never reach a write.
TEST_F(BatchWrite, RemovedAndStillReadingFilesArePassedOver) {
    const UUID gone = harness.add(readyFile("/media/gone.mkv", weighing(100)));
    QueuedFileItem reading = readyFile("/media/reading.mkv", weighing(100));
    reading.status = QueuedFileStatus::reading;
    const UUID stillReading = harness.add(reading);
    const UUID during = harness.add(readyFile("/media/during.mkv", weighing(100)));
    const UUID last = harness.add(readyFile("/media/last.mkv", weighing(100)));
    services.writeGate.close();
    services.script(succeeding());
    services.script(succeeding());
    // The IDs are taken as given, so the file still being read gets a place in the batch and is
    // passed over at its turn.
    model.runBatch({gone, stillReading, during, last});
    // Removed before the event loop has run again, so the batch hasn't yet come to this file.
    model.removeItem(gone);
    ASSERT_TRUE(writeHeld());
    // Files passed over keep their place in the count: the first one written is the third of four.
    EXPECT_EQ(model.batchStatusText(), "Saving 3 of 4 · during.mkv");
    // Removed while written: written on disk, but no outcome and no weight.
    model.removeItem(during);
    services.writeGate.open();
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(services.writtenMetadata().size(), 2u);
    EXPECT_EQ(harness.item(stillReading).status, QueuedFileStatus::reading);
    EXPECT_EQ(harness.item(last).status, QueuedFileStatus::finished);
    EXPECT_EQ(model.finished().size(), 1u);
    // The total weight stays as it was at the start, 4 × 100. Only the last file's 100 is
    // credited, so the bar ends at 100 / 400 = 0.25 and not at 1.0.
    EXPECT_DOUBLE_EQ(model.batchProgress(), 0.25);
}

// The second of five files is held in its write when the stop comes. That file is completed and
// recorded, and the three after it stay ready, not failed.
TEST_F(BatchWrite, AStopDuringAWriteLetsItFinishAndLeavesTheRestUntouched) {
    std::vector<UUID> ids;
    Gate secondGate;
    secondGate.close();
    for (const char* name : {"1.mkv", "2.mkv", "3.mkv", "4.mkv", "5.mkv"}) {
        ids.push_back(harness.add(readyFile(std::filesystem::path("/media") / name)));
        // The size is checked after the push, so this is the second file's turn, and the holding
        // script lands second in the queue of results.
        if (ids.size() == 2) {
            services.script([&](const MediaMetadata& metadata, const TagExecutionRequest& request) {
                secondGate.pass();
                return succeeding()(metadata, request);
            });
        } else {
            services.script(succeeding());
        }
    }
    model.tagAllReady();
    ASSERT_TRUE(waitUntil([&] { return secondGate.waiting() == 1; }));
    EXPECT_EQ(harness.item(ids[0]).status, QueuedFileStatus::finished);
    EXPECT_EQ(model.batchTally(), (BatchTally{.serial = 1, .total = 5, .saved = 1, .running = true}));
    model.stopBatch();
    EXPECT_EQ(model.batchStatusText(), "Stopping after this file…");
    // Falls from 3 to 0 as soon as the stop is asked for, while the write is still held: the
    // remaining files won't be saved by this batch, so they no longer count as waiting.
    EXPECT_EQ(model.batchWaitingCount(), 0);
    EXPECT_EQ(model.busyWorkState().waitingFileCount, 0);
    EXPECT_TRUE(model.isStoppingBatch());
    secondGate.open();
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(harness.item(ids[1]).status, QueuedFileStatus::finished);
    for (std::size_t index = 2; index < ids.size(); ++index) {
        EXPECT_EQ(harness.item(ids[index]).status, QueuedFileStatus::ready);
    }
    EXPECT_EQ(model.finished().size(), 2u);
    // The total stays at 5 after a stop, so saved and failed together can be less than the total
    // of a batch that has ended.
    EXPECT_EQ(model.batchTally(), (BatchTally{.serial = 1, .total = 5, .saved = 2, .running = false}));
    EXPECT_FALSE(model.isStoppingBatch());
    EXPECT_EQ(model.batchStatusText(), "");
}

// Here the stop comes before the write has begun, so the current file isn't finished as it would
// be in mid-write: it goes back to ready with its progress and stage cleared. No result is
// scripted, because no write may be reached.
TEST_F(BatchWrite, AStopDuringCastPhotosPutsTheFileBackUnwritten) {
    model.settings().setWriteSidecarArtwork(true);
    const UUID a = harness.add(withCastToFetch(readyFile("/media/a.mkv")));
    const UUID b = harness.add(withCastToFetch(readyFile("/media/b.mkv")));
    services.castGate.close();
    model.tagAllReady();
    ASSERT_TRUE(waitUntil([&] { return services.castGate.waiting() == 1; }));
    EXPECT_EQ(harness.item(a).writeStage, WriteStageText{.stage = "Fetching cast photos"});
    EXPECT_EQ(model.batchDetailText(), "Fetching cast photos");
    model.stopBatch();
    services.castGate.open();
    ASSERT_TRUE(harness.batchEnds());
    // The downloads were told to stop.
    EXPECT_TRUE(services.castStopped);
    EXPECT_TRUE(services.writtenMetadata().empty());
    // The first file was put back and the second never had its turn; both must look the same
    // afterwards.
    for (const UUID& id : {a, b}) {
        EXPECT_EQ(harness.item(id).status, QueuedFileStatus::ready);
        EXPECT_EQ(harness.item(id).writeProgress, 0);
        EXPECT_FALSE(harness.item(id).writeStage);
    }
}

// Only a file with a cast picture left to fetch waits for the fill: a file whose
// cast has every photo it can get goes straight to its write.
TEST_F(BatchWrite, CastPhotosGoOnlyIntoTheWriteAndCountAsTheFirstShare) {
    model.settings().setWriteSidecarArtwork(true);
    QueuedFileItem complete = readyFile("/media/a.mkv", weighing(1000));
    // Neither member leaves anything to fetch: the first has no picture address, and the second
    // already has its photo.
    complete.metadata.item.cast = {CastMember{.actor = "A"}, CastMember{.actor = "B", .thumbURL = "/b.jpg",
                                                                        .photo = ArtworkAsset{.data = {1}}}};
    const UUID first = harness.add(complete);
    const UUID second = harness.add(withCastToFetch(readyFile("/media/b.mkv", weighing(1000))));
    // Fills in a copy of the metadata. The write gets that copy, while the queued item keeps its
    // cast without the photo, as the checks at the end compare.
    services.castFill = [](MediaMetadata metadata) {
        metadata.item.cast[0].photo = ArtworkAsset{.data = {2}};
        return metadata;
    };
    Gate firstHeld;
    firstHeld.close();
    services.script([&](const MediaMetadata& metadata, const TagExecutionRequest& request) {
        firstHeld.pass();
        return succeeding()(metadata, request);
    });
    services.script(succeeding());
    model.tagAllReady();
    ASSERT_TRUE(waitUntil([&] { return firstHeld.waiting() == 1; }));
    EXPECT_EQ(services.castCalls, 0);
    EXPECT_DOUBLE_EQ(harness.item(first).writeProgress, 0);
    // The first file is already past this gate and held in its own script, so closing it now stops
    // the second file, after its photos and before its write.
    services.writeGate.close();
    firstHeld.open();
    ASSERT_TRUE(writeHeld());
    EXPECT_EQ(services.castCalls, 1);
    EXPECT_DOUBLE_EQ(harness.item(second).writeProgress, 0.03);
    // The fetched photos count as 3% of their file. Each file weighs 1000 of 2000, so the bar
    // stands at 0.5 for the first file plus 0.5 × 0.03 for the second, which is 0.515.
    EXPECT_DOUBLE_EQ(model.batchProgress(), 0.5 + 0.5 * 0.03);
    services.writeGate.open();
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(services.writtenMetadata().at(1).item.cast[0].photo, ArtworkAsset{.data = {2}});
    EXPECT_FALSE(harness.item(second).metadata.item.cast[0].photo);
    for (const UUID& id : {first, second}) EXPECT_EQ(harness.item(id).status, QueuedFileStatus::finished);
}

// A save reports that it is half done and is then held, so the value stays put to be read. With
// two files of equal weight, 0.5 of the first moves the batch bar to 0.25.
TEST_F(BatchWrite, WriteProgressMovesTheFileAndTheBatchBar) {
    const UUID id = harness.add(readyFile("/media/a.mkv", weighing(1000)));
    const UUID other = harness.add(readyFile("/media/b.mkv", weighing(1000)));
    Gate reported;
    reported.close();
    services.script([&](const MediaMetadata& metadata, const TagExecutionRequest& request) {
        request.progress(TagWriteProgress(TagWriteProgress::Stage::applyingPatches(), 0.5, std::nullopt, std::nullopt));
        reported.pass();
        return succeeding()(metadata, request);
    });
    services.script(succeeding());
    model.tagAllReady();
    // Waits for the value itself: a save standing at the gate has sent its report, but that alone
    // doesn't show that the model has taken it in.
    ASSERT_TRUE(waitUntil([&] { return harness.item(id).writeProgress == 0.5; }));
    EXPECT_DOUBLE_EQ(model.batchProgress(), 0.25);
    EXPECT_EQ(harness.item(id).writeStage, WriteStageText{.stage = "Writing"});
    EXPECT_EQ(model.batchDetailText(), "Writing");
    reported.open();
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(harness.item(other).status, QueuedFileStatus::finished);
}

// The first file carries finished timings and the key of the question that its metadata and length
// give now, so they are written as they are. The second can form no question, so the timings it
// holds are left out of its write.
TEST_F(BatchWrite, TimingsHeldForTheSameQuestionAreNotLookedUpAgain) {
    model.settings().setLookUpSkipMarkers(true);
    MatroskaFile mkv = weighing(100);
    mkv.info = SegmentInfoSummary{};
    mkv.info->durationSeconds = 5400.2;
    QueuedFileItem held = readyFile("/media/Held.mkv", mkv);
    held.metadata.externalIDs.imdb = "tt0113277";
    const SkipSegment intro{.kind = SkipKind::intro, .startMs = 0, .endMs = 60'000, .match = "exact",
                            .confidence = 1, .source = "SkipDB", .include = true};
    held.skipLookup = SkipLookupState::done();
    // Made from the same metadata and the same 5400.2 seconds as the file itself, so that it
    // equals the key the model works out at the save.
    held.skipLookupKey = SkipQuery::make(held.metadata, 5400.2)->key();
    held.skipSegments = std::vector{intro};
    const UUID heldID = harness.add(held);
    // A film without an IMDb ID can ask nothing: it is saved without timings.
    QueuedFileItem unmatched = readyFile("/media/Unmatched.mkv", mkv);
    unmatched.skipSegments = std::vector{intro};
    const UUID unmatchedID = harness.add(unmatched);

    // Collects the detail text at each change, because a lookup message shown for a moment would
    // be gone by the end of the batch.
    std::vector<std::string> details;
    QObject::connect(&model, &TessaryModel::batchStateChanged, &model, [&] { details.push_back(model.batchDetailText()); });
    services.script(succeeding());
    services.script(succeeding());
    model.tagAllReady();
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(std::ranges::count(details, "Looking up intro and credits timings…"), 0);
    const auto written = services.writtenMetadata();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].skipSegments, std::vector{intro});
    EXPECT_FALSE(written[1].skipSegments);
    EXPECT_EQ(harness.item(unmatchedID).skipLookup, SkipLookupState::unavailable("Needs a match with an IMDb ID first."));
    EXPECT_FALSE(harness.item(unmatchedID).skipLookupKey);
    EXPECT_EQ(harness.item(heldID).status, QueuedFileStatus::finished);
}

// Runs the same held lookup twice, once let through and once stopped while it is out. The answer
// is stored on the file in both rounds; the stop takes effect after it and before the write, so
// the file goes back to ready.
TEST(BatchWriteSkipTimings, TheLookupBeforeASaveFeedsItAndAStopDuringItLeavesTheFileUnwritten) {
    MatroskaFile mkv = weighing(100);
    mkv.info = SegmentInfoSummary{};
    mkv.info->durationSeconds = 5400;
    const SkipSegment intro{.kind = SkipKind::intro, .startMs = 0, .endMs = 60'000, .match = "exact",
                            .confidence = 1, .source = "SkipDB", .include = true};
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping);
        QueuedFileItem file = readyFile("/media/Heat.mkv", mkv);
        file.metadata.externalIDs.imdb = "tt0113277";
        // The IMDb ID has to be set before this line, since the question is made from the
        // metadata.
        const auto key = SkipQuery::make(file.metadata, 5400)->key();
        auto lookups = std::make_shared<HeldSkipLookups>(
            SkipLookupOutcome{.state = SkipLookupState::done(), .queryKey = key, .segments = std::vector{intro}});
        // The lookup runner is handed in while the harness builds its model, which is why this
        // test can't use the shared fixture.
        SavingHarness harness([&](TessaryModelSetup& setup) { setup.skipLookupRunner = lookups; });
        harness.model->settings().setLookUpSkipMarkers(true);
        const UUID id = harness.add(file);
        lookups->gate.close();
        // Queued in the stopping round too, where it must stay unused: a write started by mistake
        // would then be recorded and caught by the check for an empty list.
        harness.services->script(succeeding());
        harness.model->tagItem(id);
        ASSERT_TRUE(waitUntil([&] { return lookups->gate.waiting() == 1; }));
        EXPECT_EQ(harness.item(id).writeStage, WriteStageText{.stage = "Looking up intro and credits timings…"});
        EXPECT_EQ(harness.model->batchDetailText(), "Looking up intro and credits timings…");
        if (stopping) harness.model->stopBatch();
        lookups->gate.open();
        ASSERT_TRUE(harness.batchEnds());
        // The timings found are the file's either way.
        EXPECT_EQ(harness.item(id).skipSegments, std::vector{intro});
        if (stopping) {
            EXPECT_TRUE(harness.services->writtenMetadata().empty());
            EXPECT_EQ(harness.item(id).status, QueuedFileStatus::ready);
            EXPECT_FALSE(harness.item(id).writeStage);
        } else {
            ASSERT_EQ(harness.services->writtenMetadata().size(), 1u);
            EXPECT_EQ(harness.services->writtenMetadata()[0].skipSegments, std::vector{intro});
            EXPECT_EQ(harness.item(id).status, QueuedFileStatus::finished);
        }
    }
}

// Quitting during a write returns to the caller at once and calls back after that write has ended
// and been recorded. The next file isn't started.
TEST_F(BatchWrite, QuitWaitsForTheRunningWriteAndCallsBackOnce) {
    const UUID a = harness.add(readyFile("/media/a.mkv"));
    const UUID b = harness.add(readyFile("/media/b.mkv"));
    services.writeGate.close();
    services.script(succeeding());
    model.tagAllReady();
    ASSERT_TRUE(writeHeld());
    int completions = 0;
    model.stopForQuit([&] { ++completions; });
    EXPECT_TRUE(model.isStoppingForQuit());
    // Lets further turns of the event loop pass, so that a callback merely posted for later,
    // without waiting for the write, would be caught.
    ASSERT_TRUE(laterTurnsDone());
    EXPECT_EQ(completions, 0);
    services.writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    // The file being written when the quit came is recorded, the next never started.
    EXPECT_EQ(harness.item(a).status, QueuedFileStatus::finished);
    EXPECT_EQ(model.finished().size(), 1u);
    EXPECT_EQ(harness.item(b).status, QueuedFileStatus::ready);
    EXPECT_FALSE(model.isWritingBatch());
    EXPECT_FALSE(model.isStoppingForQuit());
    // Gives a second callback the chance to arrive before the count is checked again.
    ASSERT_TRUE(laterTurnsDone());
    EXPECT_EQ(completions, 1);
}

TEST_F(BatchWrite, SavedFilesGoToThePlexQueueButNotWhileQuitting) {
    // A server holding /media without a token: a send ends at once as failed, without a request.
    model.settings().setPlexServers({PlexServerConfig{
        .id = "home-id",
        .name = "Home",
        .address = "http://127.0.0.1:9",
        .folders = {PlexFolderLink{.libraryKey = "1", .libraryTitle = "Films", .libraryType = "movie",
                                   .serverPath = "/data/films", .localPath = "/media"}}}});
    // True once the send has ended, whatever its outcome: a failed send is held as Done too, with
    // the failure inside.
    const auto sent = [&](const UUID& id) {
        return std::holds_alternative<PlexPictureStatus::Done>(harness.item(id).plexStatus.value);
    };
    const UUID saved = harness.add(readyFile("/media/Saved.mkv"));
    services.script(succeeding());
    model.tagItem(saved);
    ASSERT_TRUE(harness.batchEnds());
    // Waited for separately, since the end of the batch doesn't show that the send handed over
    // from it has ended.
    ASSERT_TRUE(waitUntil([&] { return sent(saved); }));
    EXPECT_EQ(harness.item(saved).plexStatus,
              PlexPictureStatus::done({PlexSendOutcome::failed("Home", "There's no Plex token for Home in Settings.")}));

    // Quitting: pending sends are cancelled before and after the wait, and the
    // file saved meanwhile is not handed over.
    const UUID quitting = harness.add(readyFile("/media/Quitting.mkv"));
    services.writeGate.close();
    services.script(succeeding());
    model.tagItem(quitting);
    ASSERT_TRUE(writeHeld());
    int windowStops = 0;
    // Stands in for a send started from a window and counts how often it is told to stop. It stays
    // registered after the first stop, so the count goes from 1, when the quit is asked for, to 2
    // by the time of the callback.
    model.addPlexWindowSend(UUID::random(), [&] { ++windowStops; });
    int completions = 0;
    model.stopForQuit([&] { ++completions; });
    EXPECT_EQ(windowStops, 1);
    services.writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_EQ(windowStops, 2);
    EXPECT_EQ(harness.item(quitting).status, QueuedFileStatus::finished);
    ASSERT_TRUE(harness.batchEnds());
    // This file lies in the same linked folder as the one sent above, so an untouched status comes
    // from the quit and not from a missing server.
    EXPECT_TRUE(harness.item(quitting).plexStatus.isNone());
    EXPECT_TRUE(model.plexSendPendingIDs().empty());
}

// With nothing to wait for, the callback runs inside the call itself, so the count is read without
// waiting.
TEST_F(BatchWrite, QuitWithNothingToWaitForCallsBackAtOnce) {
    int completions = 0;
    model.stopForQuit([&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(model.isStoppingForQuit());

    // Marked as writing, but without a batch of its own to wait for.
    model.setWritingBatch(true);
    model.stopForQuit([&] { ++completions; });
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(model.isStoppingForQuit());
}

} // namespace
} // namespace tessary

/*
 * Drives the model's lookups with a scripted engine in place of TMDB, so that a test decides what
 * a batch returns or throws and when it ends. The model and the test share the engine: the test
 * scripts it through onBatch, hold and release and reads back the batches it received. Lookups end
 * asynchronously, so tests wait for a callback or a state before they check anything. The tests
 * with held batches first wait until the engine reports the call as waiting; only then is the run
 * known to be in flight.
 */
#include "ModelTestSupport.hpp"
#include "ScriptedLookupEngine.hpp"

#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBError.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <exception>

// Lookups of queued files through a scripted engine: who takes part, what is
// stored, and what a failed or stopped batch shows.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::ScratchFolder;

// Gives each test a fresh model with a built-in key and its own engine. The tests put items
// straight into the list, so no files have to exist on disk.
class Lookups : public ::testing::Test {
protected:
    void SetUp() override {
        TessaryModelSetup setup = setupIn(folder);
        setup.builtInKey = TMDBKey::parse(validKey);
        // Has to be in the setup before the model is built from it. The fixture keeps its own
        // share, through which tests script the engine and read its batches.
        setup.lookupEngine = engine;
        model = std::make_unique<TessaryModel>(setup);
        ASSERT_TRUE(settled(*model));
    }

    // Runs a lookup of the ids to its end.
    void lookUp(const std::vector<UUID>& ids, std::map<UUID, PlexNameParser::SavedFileMetadata> saved = {}) {
        bool done = false;
        // The callback sets a local by reference, so the helper must not return before it has run.
        model->performLookup(ids, false, true, std::move(saved), {}, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // Goes by position in the queue and throws when the index is past the end, as after a removal.
    const QueuedFileItem& at(std::size_t index) const { return model->items().at(index); }

    ScratchFolder folder;
    std::shared_ptr<ScriptedLookupEngine> engine = std::make_shared<ScriptedLookupEngine>();
    std::unique_ptr<TessaryModel> model;
};

TEST_F(Lookups, AFailedBatchShowsItsBannerAndPutsItsFilesBack) {
    struct Case {
        std::string name;
        // An exception_ptr lets one table hold unrelated types: TMDBError, Cancelled and a plain
        // runtime_error.
        std::exception_ptr error;
        std::optional<std::string> message; // none: no banner
        bool sourcesButton = false;
    };
    // Shared by two rows: an error of an unknown type is reported in the same words as being
    // offline.
    const std::string offline = "Tessary couldn't reach TMDB. Check the internet connection and try again.";
    const std::vector<Case> cases{
        {"client cancelled", std::make_exception_ptr(TMDBError::cancelled()), std::nullopt},
        {"engine stopped", std::make_exception_ptr(Cancelled()), std::nullopt},
        {"no key", std::make_exception_ptr(TMDBError::noKeyConfigured()),
         "This copy of Tessary has no built-in TMDB key. Add your own free key to look files up.", true},
        {"built-in key refused", std::make_exception_ptr(TMDBError::unauthorized(true)),
         "TMDB didn't accept Tessary's built-in key. You can add your own free key in Settings.", true},
        {"own key refused", std::make_exception_ptr(TMDBError::unauthorized(false)), "TMDB didn't accept this key.",
         false},
        {"busy", std::make_exception_ptr(TMDBError::rateLimited()), "TMDB is busy right now. Try again in a minute.",
         false},
        {"offline", std::make_exception_ptr(TMDBError::offline()), offline, false},
        {"anything else", std::make_exception_ptr(std::runtime_error("socket")), offline, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto film = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
        // A status other than the expected one, so that notLookedUp afterwards proves a reset and
        // not a return to what was there before.
        film.matchStatus = MatchStatus::needsMatch(NeedsMatchInfo{.reason = "before"});
        auto extra = queuedFile("/films/Heat (1995)/Heat (1995)-trailer.mkv");
        // The extra is in the batch as well, but its status must come through the failure
        // unchanged.
        const MatchStatus extraStatus = extra.matchStatus;
        model->setItems({film, extra});
        // An old banner is in place before every case, so the two cancelled rows show that it is
        // cleared, and the others that it is replaced.
        model->setLookupProblem(LookupBannerProblem{.id = UUID::random(), .message = "old"});
        // The return type is written out because the body only throws: it would otherwise be
        // deduced as void and not fit onBatch.
        engine->onBatch = [error = testCase.error](const std::vector<LookupFileInput>&) -> std::vector<LookupFileResult> {
            std::rethrow_exception(error);
        };
        lookUp({film.id, extra.id});
        EXPECT_EQ(at(0).matchStatus, MatchStatus::notLookedUp());
        EXPECT_EQ(at(1).matchStatus, extraStatus);
        EXPECT_FALSE(model->isLookingUp());
        if (testCase.message) {
            ASSERT_TRUE(model->lookupProblem().has_value());
            // Reached only with a banner present, as the assertion above it ends the test
            // otherwise.
            EXPECT_EQ(model->lookupProblem()->message, *testCase.message);
            EXPECT_EQ(model->lookupProblem()->showOpenSourcesButton, testCase.sourcesButton);
        } else {
            EXPECT_EQ(model->lookupProblem(), std::nullopt);
        }
    }
}

// The key is checked before the files are chosen. This file is still being read and could not take
// part, yet the banner appears; with a usable key, a request for busy files alone leaves the
// banner as it was.
TEST_F(Lookups, WithoutAUsableKeyEveryRequestShowsTheKeyBanner) {
    auto film = queuedFile("/films/Heat (1995)/Heat (1995).mkv", QueuedFileStatus::reading);
    model->setItems({film});
    // From here the built-in key given in SetUp no longer counts.
    model->settings().setUseOwnTMDBKey(true); // and no personal key is stored
    lookUp({film.id});
    ASSERT_TRUE(model->lookupProblem().has_value());
    EXPECT_EQ(model->lookupProblem()->message,
              "This copy of Tessary has no built-in TMDB key. Add your own free key to look files up.");
    EXPECT_TRUE(model->lookupProblem()->showOpenSourcesButton);
    // The run ends before the engine is called.
    EXPECT_TRUE(engine->batches().empty());
    EXPECT_EQ(at(0).matchStatus, MatchStatus::notLookedUp());
}

// Five files, one for each status, show who takes part: finished, failed and ready do, reading and
// writing do not. The ids are passed in another order to prove that the queue's order decides.
TEST_F(Lookups, TheBatchTakesFilesInQueueOrderAndStoresTheirResults) {
    auto reading = queuedFile("/tv/Show/Season 1/Show - S01E01.mkv", QueuedFileStatus::reading);
    auto finished = queuedFile("/tv/Show/Season 1/Show - S01E02.mkv", QueuedFileStatus::finished);
    finished.outputURL = "/tv/Show/Season 1/Show - S01E02.mkv";
    auto writing = queuedFile("/tv/Show/Season 1/Show - S01E03.mkv", QueuedFileStatus::writing);
    auto failed = queuedFile("/tv/Show/Season 1/Show - S01E04.mkv", QueuedFileStatus::failed);
    auto ready = queuedFile("/tv/Show/Season 1/Show - S01E05.mkv");
    ready.editedFields = {MetadataFieldKey::title};
    model->setItems({reading, finished, writing, failed, ready});
    // Gives every input the same new title, so a file that took part can be told from one left
    // alone. Each result is built from its own input, which ties it to the right file.
    engine->onBatch = [](const std::vector<LookupFileInput>& inputs) {
        std::vector<LookupFileResult> results;
        for (const auto& input : inputs) {
            MediaMetadata looked = input.metadata;
            looked.item.title = "Looked up";
            results.push_back(ScriptedLookupEngine::matched(input, looked));
        }
        return results;
    };

    // Given in another order, and with files that cannot take part.
    lookUp({ready.id, writing.id, failed.id, finished.id, reading.id},
           {{ready.id, PlexNameParser::SavedFileMetadata{.fields = {MetadataFieldKey::summary}, .artworkSlots = {}}}});
    ASSERT_EQ(engine->batches().size(), 1u);
    // Queue positions 1, 3 and 4. The inputs below use the batch's own numbering, so inputs[2] is
    // the ready file and inputs[0] the finished one.
    EXPECT_EQ(engine->batches()[0], (std::vector<UUID>{finished.id, failed.id, ready.id}));
    const auto inputs = engine->lastBatchInputs();
    // Edited fields come from the item itself, saved fields from the map passed to the lookup. The
    // two sets stay apart, and a file missing from the map gets an empty one.
    EXPECT_EQ(inputs[2].editedFields, std::set{MetadataFieldKey::title});
    EXPECT_EQ(inputs[2].savedFields, std::set{MetadataFieldKey::summary});
    EXPECT_TRUE(inputs[0].savedFields.empty());

    // A finished file stays finished with its new match; the busy ones are untouched.
    EXPECT_EQ(at(1).status, QueuedFileStatus::finished);
    EXPECT_EQ(at(1).outputURL, finished.outputURL);
    EXPECT_EQ(at(1).metadata.item.title, "Looked up");
    EXPECT_TRUE(at(1).matchStatus.isMatched());
    EXPECT_EQ(at(3).status, QueuedFileStatus::failed);
    EXPECT_TRUE(at(3).matchStatus.isMatched());
    // The reading and writing files were asked for by id but left out, so neither metadata nor
    // status has moved.
    EXPECT_EQ(at(0).metadata, reading.metadata);
    EXPECT_EQ(at(2).matchStatus, MatchStatus::notLookedUp());

    // Files that are all busy: no flag, no banner change, nothing looked up.
    model->setLookupProblem(LookupBannerProblem{.id = UUID::random(), .message = "kept"});
    lookUp({reading.id, writing.id});
    // Still the one batch from before: the second request never reached the engine.
    EXPECT_EQ(engine->batches().size(), 1u);
    EXPECT_EQ(model->lookupProblem()->message, "kept");
}

// With nothing selected the toolbar passes over the failed file, while refreshLookup takes that
// same file when asked for it by id.
TEST_F(Lookups, TheToolbarTakesReadyAndFinishedFilesAndTheInspectorAFailedOne) {
    auto ready = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    auto failed = queuedFile("/films/Ronin (1998)/Ronin (1998).mkv", QueuedFileStatus::failed);
    auto finished = queuedFile("/films/Alien (1979)/Alien (1979).mkv", QueuedFileStatus::finished);
    model->setItems({ready, failed, finished});
    model->lookUpSelectedOrAll();
    // A batch is recorded when it starts, not when it ends, so the flag has to be down as well.
    ASSERT_TRUE(waitUntil([&] { return engine->batches().size() == 1 && !model->isLookingUp(); }));
    EXPECT_EQ(engine->batches()[0], (std::vector<UUID>{ready.id, finished.id}));
    model->refreshLookup(failed.id);
    ASSERT_TRUE(waitUntil([&] { return engine->batches().size() == 2 && !model->isLookingUp(); }));
    EXPECT_EQ(engine->batches()[1], std::vector<UUID>{failed.id});
    EXPECT_TRUE(at(1).matchStatus.isMatched());
}

// Only the film shows lookingUp; the extra keeps its own status although it is in the list being
// looked up.
TEST_F(Lookups, WhileTheBatchRunsFilmsShowLookingUpAndAStopShowsNoBanner) {
    auto film = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    auto extra = queuedFile("/films/Heat (1995)/Heat (1995)-trailer.mkv");
    model->setItems({film, extra});
    // Holds batches inside the engine, so the state in mid-run can be checked without a race.
    engine->hold();
    model->lookUpSelectedOrAll();
    ASSERT_TRUE(waitUntil([&] { return engine->waiting() == 1; }));
    EXPECT_TRUE(model->isLookingUp());
    EXPECT_EQ(at(0).matchStatus, MatchStatus::lookingUp());
    EXPECT_EQ(at(1).matchStatus, extra.matchStatus);

    // A second toolbar lookup stops the first, which ends without a banner.
    model->lookUpSelectedOrAll();
    // Two batches received but only one waiting means that the stopped one has left the engine and
    // the second has taken its place.
    ASSERT_TRUE(waitUntil([&] { return engine->batches().size() == 2 && engine->waiting() == 1; }));
    engine->release();
    // The flag alone would not do, since it can drop while another run is still ending. Waiting
    // for the work count to reach zero covers both runs.
    ASSERT_TRUE(waitUntil([&] { return !model->isLookingUp() && model->runningWorkCount() == 0; }));
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
    EXPECT_TRUE(at(0).matchStatus.isMatched());
}

// Runs overlap: a stopped run puts back only the files no later run has
// claimed since, while the one flag still follows the first run to end.
TEST_F(Lookups, AStoppedRunPutsBackOnlyTheFilesNoLaterRunClaimed) {
    auto heat = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    auto ronin = queuedFile("/films/Ronin (1998)/Ronin (1998).mkv");
    model->setItems({heat, ronin});
    engine->hold();
    // Each run gets its own source, so one can be stopped without the other. Copies of a
    // stop_source share one state, so a request made here reaches the run.
    std::stop_source firstStop;
    std::stop_source secondStop;
    bool firstDone = false;
    bool secondDone = false;
    model->performLookup({heat.id, ronin.id}, false, true, {}, firstStop, [&] { firstDone = true; });
    ASSERT_TRUE(waitUntil([&] { return engine->waiting() == 1; }));
    // Claims ronin while the first run still holds it, leaving heat to the first run alone.
    model->performLookup({ronin.id}, false, true, {}, secondStop, [&] { secondDone = true; });
    ASSERT_TRUE(waitUntil([&] { return engine->waiting() == 2; }));

    firstStop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    // The second run is still waiting in the engine, but the flag is already down.
    EXPECT_FALSE(model->isLookingUp());
    // Heat belonged to the first run only and is put back. Ronin was claimed by the second run, so
    // it keeps lookingUp until that run is stopped too.
    EXPECT_EQ(at(0).matchStatus, MatchStatus::notLookedUp());
    EXPECT_EQ(at(1).matchStatus, MatchStatus::lookingUp());

    secondStop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_EQ(at(1).matchStatus, MatchStatus::notLookedUp());
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
}

// The batch was sent with both files, so a result also comes back for the one removed. It must be
// dropped by id: going by position would give it to the second file, which has moved up to index
// 0.
TEST_F(Lookups, AFileRemovedDuringTheLookupGetsNothingAndTheOthersTheirResults) {
    auto first = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    auto second = queuedFile("/films/Ronin (1998)/Ronin (1998).mkv");
    model->setItems({first, second});
    engine->hold();
    bool done = false;
    model->performLookup({first.id, second.id}, false, true, {}, {}, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return engine->waiting() == 1; }));
    // Done while the batch is held, so the engine already has the file among its inputs.
    model->removeItem(first.id);
    engine->release();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(model->items().size(), 1u);
    EXPECT_EQ(at(0).id, second.id);
    EXPECT_TRUE(at(0).matchStatus.isMatched());
}

// One flag for every run in flight: the first run to end clears it.
TEST_F(Lookups, OverlappingRunsShareOneFlag) {
    auto first = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    auto second = queuedFile("/films/Ronin (1998)/Ronin (1998).mkv");
    model->setItems({first, second});
    engine->hold();
    bool firstDone = false;
    bool secondDone = false;
    model->performLookup({first.id}, false, true, {}, {}, [&] { firstDone = true; });
    ASSERT_TRUE(waitUntil([&] { return engine->waiting() == 1; }));
    // A match chosen by hand goes through the same engine and counts as a second run in flight.
    model->applyManualFilmMatch(603, second.id, false, [&] { secondDone = true; });
    ASSERT_TRUE(waitUntil([&] { return engine->waiting() == 2; }));
    // Lets a single held call go, and the run that started first is the one expected to end.
    engine->releaseOne();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_FALSE(model->isLookingUp());
    // Shows that the flag went down with the first run while the second was still held.
    EXPECT_FALSE(secondDone);
    engine->release();
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_FALSE(model->isLookingUp());
    EXPECT_TRUE(at(1).matchStatus.isMatched());
}

} // namespace
} // namespace tessary

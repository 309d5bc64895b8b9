/*
 * Drives the model's skip lookups from call to write-back and checks what each queued file holds
 * at every stage. In the first fixture a gated runner stands in for the network: a test starts
 * lookups, waits until they have reached the runner, then ends them by number in the order it
 * wants and reads the file's state, key and segments. Waiting for the call count before starting
 * another lookup is what makes those numbers predictable. The second fixture leaves the runner
 * alone and sends real requests to a local fake server, which brings the fit check and the cache
 * into play.
 */
#include "ModelTestSupport.hpp"

#include "Chapters/ChapterFileParser.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/FakeServer.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>

// Skip timings per queued file: one lookup per question, joined, forced,
// superseded, written back only while the file still asks its question.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::ScratchFolder;

// Two seconds long, no chapters, video keyframes every half second in its Cues.
const MatroskaFile& episodeFile() {
    // Parsed once, on first use, and shared by all tests. Tests that need another length change a
    // copy, so the shared file keeps its two seconds.
    static const MatroskaFile file =
        MatroskaParser::parse(TestData::path("chapters-none.mkv"), ClusterScan::everyCluster);
    return file;
}

MediaMetadata heat() {
    return MediaMetadata{.kind = MediaKind::film(), .item = {.title = "Heat"}, .externalIDs = {.imdb = "tt0113277"}};
}
// The parts are IMDb ID, season, episode and length in whole seconds. A film has no season or
// episode, so both read -1, and the 2 is the length of episodeFile().
const std::string heatKey = "tt0113277|-1|-1|2";

MediaMetadata episode(std::string seriesIMDb, std::int64_t season, std::int64_t number) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::episode();
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"};
    metadata.collection->externalIDs.imdb = std::move(seriesIMDb);
    metadata.season = SeasonMetadata{.number = season, .title = "Season"};
    metadata.item.episodeNumber = number;
    return metadata;
}

SkipSegment segment(SkipKind kind, std::int64_t startMs, std::int64_t endMs,
                    std::optional<std::string> fitProblem = std::nullopt) {
    // A segment with a fit problem starts switched off, one without starts switched on. Tests that
    // compare whole segments rely on this pairing.
    return {.kind = kind, .startMs = startMs, .endMs = endMs, .match = "exact", .confidence = 0.9,
            .source = "SkipDB", .include = !fitProblem, .fitProblem = std::move(fitProblem)};
}

SkipLookupOutcome done(const std::string& key, std::vector<SkipSegment> segments) {
    // The key is passed in by the test, so an answer can carry the question it was asked with even
    // after the file has moved on to another one.
    return {.state = SkipLookupState::done(), .queryKey = key, .segments = std::move(segments)};
}

// A plan without the chapter UIDs, which are drawn at random: its notes, then
// each planned chapter's start, name and skip type.
std::vector<std::string> shape(const SkipChapterPlan& plan) {
    const auto* planned = std::get_if<SkipChapterPlan::Planned>(&plan.value);
    // Without planned editions there is nothing to list, so a single word keeps the other results
    // apart when two shapes are compared.
    if (planned == nullptr) return {plan.isUnchanged() ? "unchanged" : "unsupported"};
    std::vector<std::string> lines = planned->notes;
    for (const auto& edition : planned->editions) {
        for (const auto& atom : edition.atoms) {
            lines.push_back(std::to_string(atom.startNs) + " " + atom.name.value_or("-") + " " +
                            std::to_string(atom.skipType.value_or(99)));
        }
    }
    return lines;
}

// Holds every lookup until the test ends it with an outcome of its choosing.
class GatedRunner final : public SkipLookupRunner {
public:
    // What the model handed over in one lookup, copied so that a later edit of the file doesn't
    // alter the record.
    struct Call {
        MediaMetadata metadata;
        bool force;
    };

    // Runs on the model's worker threads. Each call takes its place in calls_ as its number and
    // sleeps until end() supplies an outcome for that number or a stop is requested.
    SkipLookupOutcome lookUp(const MediaMetadata& metadata, const MatroskaFile*, bool force,
                             std::chrono::system_clock::time_point, std::stop_token stop) const override {
        std::unique_lock lock(mutex_);
        const std::size_t number = calls_.size();
        // Recorded before the wait, so callCount() rises as soon as a lookup arrives and a test
        // can see it while it is still held.
        calls_.push_back({metadata, force});
        // The wait gives up the mutex while it sleeps, which lets end() and further lookups in.
        // The predicate is tested first, so an outcome stored before its call arrives is found
        // without sleeping.
        released_.wait(lock, stop, [&] { return outcomes_.contains(number); });
        // Only a stop request gets here without an outcome; idle is then reported, not an answer
        // or a failure.
        if (!outcomes_.contains(number)) return {.state = SkipLookupState::idle()};
        return outcomes_.at(number);
    }

    // Outcomes are matched by call number, starting at 0, so lookups can be ended in any order.
    // The first outcome for a number stands, since emplace leaves an existing entry alone.
    void end(std::size_t number, SkipLookupOutcome outcome) {
        {
            std::scoped_lock lock(mutex_);
            outcomes_.emplace(number, std::move(outcome));
        }
        // Several lookups may be asleep, each waiting for its own number. Waking just one could
        // pick a lookup whose outcome hasn't come, and the right one would sleep on.
        released_.notify_all();
    }
    [[nodiscard]] std::size_t callCount() const {
        std::scoped_lock lock(mutex_);
        return calls_.size();
    }
    // Returns a copy, so the caller can read it without the lock while other lookups grow the
    // vector. A number that hasn't been reached throws.
    [[nodiscard]] Call call(std::size_t number) const {
        std::scoped_lock lock(mutex_);
        return calls_.at(number);
    }

private:
    // lookUp() is const in the interface yet has to record its call and wait, hence the mutable
    // members.
    mutable std::mutex mutex_;
    // The wait that takes a stop token exists only on condition_variable_any, not on the plain
    // condition_variable.
    mutable std::condition_variable_any released_;
    mutable std::vector<Call> calls_;
    std::map<std::size_t, SkipLookupOutcome> outcomes_;
};

// The fixture keeps its own pointer to the runner it gives the model, so tests can steer lookups
// from outside. The model is declared last and is therefore destroyed first, while the folder and
// the runner still exist.
struct SkipModel : ::testing::Test {
    ScratchFolder folder;
    std::shared_ptr<GatedRunner> runner = std::make_shared<GatedRunner>();
    std::unique_ptr<TessaryModel> model;

    SkipModel() {
        auto setup = setupIn(folder);
        setup.skipLookupRunner = runner;
        model = std::make_unique<TessaryModel>(setup);
    }

    // Queues a file as if it had already been read: the status and the parsed contents are set by
    // hand. Passing nullopt for the file gives one whose length isn't known.
    UUID add(MediaMetadata metadata, std::optional<MatroskaFile> file = episodeFile()) {
        auto item = QueuedFileItem::added(folder / "Heat.mkv", std::move(metadata));
        item.status = QueuedFileStatus::ready;
        item.parsedMKV = std::move(file);
        // Taken before the item is moved into the model, as the item must not be read afterwards.
        const UUID id = item.id;
        model->appendItems({std::move(item)});
        return id;
    }
    // The search result is dereferenced unchecked, so the ID must still be in the queue; after a
    // removal, look at items() instead. Tests fetch the item anew after each step because the
    // reference points into the model's own list.
    const QueuedFileItem& item(const UUID& id) const {
        return *std::ranges::find(model->items(), id, &QueuedFileItem::id);
    }
    // Starts a lookup; the flag turns true when the call returns.
    std::shared_ptr<bool> lookUp(const UUID& id, bool force) {
        // The callback holds a share of the flag, so the flag stays valid even if the callback
        // runs after the test has let go of it. A test that reads the flag straight from the call
        // demands that the callback ran before the call returned.
        auto returned = std::make_shared<bool>(false);
        model->lookUpSkipMarkers(id, force, [returned] { *returned = true; });
        return returned;
    }
    bool calls(std::size_t count) {
        // Too many calls also end the wait, and the second half then fails the check. It sees only
        // the moment it looks, so a test that must rule out a late extra lookup compares
        // callCount() again at its end.
        return waitUntil([&] { return runner->callCount() >= count; }) && runner->callCount() == count;
    }
};

TEST_F(SkipModel, TwoCallsForOneQuestionMakeOneLookupAndBothReturnAfterTheWriteBack) {
    const UUID id = add(heat());
    auto first = lookUp(id, false);
    std::optional<SkipLookupState> seenBySecond;
    // The state is captured inside the callback, not after it. Reading done here shows that the
    // answer was written to the file before the waiting caller was told.
    model->lookUpSkipMarkers(id, false, [&] { seenBySecond = item(id).skipLookup; });
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::looking());
    // The record is kept per file and holds the key of the question being asked, the value a
    // joining call has to match.
    EXPECT_EQ(model->skipLookupInFlight().at(id).key, heatKey);

    runner->end(0, done(heatKey, {segment(SkipKind::intro, 0, 1000)}));
    ASSERT_TRUE(waitUntil([&] { return *first && seenBySecond; }));
    EXPECT_EQ(*seenBySecond, SkipLookupState::done());
    EXPECT_EQ(item(id).skipLookupKey, heatKey);
    EXPECT_EQ(item(id).skipSegments, (std::vector<SkipSegment>{segment(SkipKind::intro, 0, 1000)}));
    EXPECT_TRUE(model->skipLookupInFlight().empty());

    // The answer is held: a later call returns at once without asking.
    EXPECT_TRUE(*lookUp(id, false));
    EXPECT_EQ(runner->callCount(), 1U);
}

TEST_F(SkipModel, AForcedCallStartsASecondLookupAndBothWriteBackInTheOrderTheyEnd) {
    const UUID id = add(heat());
    auto plain = lookUp(id, false);
    // Each lookup reaches the runner from a worker of its own: wait for the
    // first so that the forced one is the second call.
    ASSERT_TRUE(calls(1));
    // A forced call doesn't join, even though the question is the same, so the runner gets a
    // second call while the first is still held.
    auto forced = lookUp(id, true);
    ASSERT_TRUE(calls(2));
    EXPECT_TRUE(runner->call(1).force);
    // Both lookups have the same key, so only the token tells their records apart. The newer
    // lookup has taken over the file's single record.
    const UUID forcedToken = model->skipLookupInFlight().at(id).token;

    runner->end(0, done(heatKey, {segment(SkipKind::intro, 0, 1000)}));
    ASSERT_TRUE(waitUntil([&] { return *plain; }));
    EXPECT_FALSE(*forced);
    // The plain lookup was overtaken but its question is still the file's question, so its answer
    // is written. The forced answer replaces it below.
    EXPECT_EQ(item(id).skipSegments, (std::vector<SkipSegment>{segment(SkipKind::intro, 0, 1000)}));
    // The first lookup's end leaves the forced one's record in place.
    ASSERT_TRUE(model->skipLookupInFlight().contains(id));
    EXPECT_EQ(model->skipLookupInFlight().at(id).token, forcedToken);

    runner->end(1, done(heatKey, {segment(SkipKind::credits, 1500, 2000)}));
    ASSERT_TRUE(waitUntil([&] { return *forced; }));
    EXPECT_EQ(item(id).skipSegments, (std::vector<SkipSegment>{segment(SkipKind::credits, 1500, 2000)}));
    EXPECT_TRUE(model->skipLookupInFlight().empty());

    // A forced lookup of the held question shows the held answer while it runs;
    // its failure then discards it.
    auto again = lookUp(id, true);
    ASSERT_TRUE(calls(3));
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::looking());
    EXPECT_TRUE(item(id).skipSegments);
    runner->end(2, {.state = SkipLookupState::failed("SkipDB's answer couldn't be read.")});
    ASSERT_TRUE(waitUntil([&] { return *again; }));
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::failed("SkipDB's answer couldn't be read."));
    EXPECT_EQ(item(id).skipSegments, std::nullopt);
    EXPECT_EQ(item(id).skipLookupKey, std::nullopt);
}

TEST_F(SkipModel, AChangedMatchAsksAtOnceAndTheOldAnswerIsDropped) {
    const UUID id = add(heat());
    // Sets up a file that holds segments under the current key but whose last lookup failed. The
    // failed state makes the unforced call below ask again, where a done state would have returned
    // at once.
    model->modifyItem(id, [](QueuedFileItem& file) {
        file.skipLookup = SkipLookupState::failed("earlier");
        file.skipLookupKey = heatKey;
        file.skipSegments = std::vector<SkipSegment>{segment(SkipKind::recap, 0, 500)};
    });
    auto old = lookUp(id, false);
    ASSERT_TRUE(calls(1));
    EXPECT_TRUE(item(id).skipSegments); // the same question: the held segments stay

    model->modifyItem(id, [](QueuedFileItem& file) { file.metadata.externalIDs.imdb = "tt0099999"; });
    // Not forced, yet it doesn't join the running lookup: the keys differ, so a new lookup starts
    // and segments held for the other film are cleared straight away.
    auto changed = lookUp(id, false);
    ASSERT_TRUE(calls(2));
    EXPECT_EQ(runner->call(1).metadata.externalIDs.imdb, "tt0099999");
    EXPECT_EQ(item(id).skipSegments, std::nullopt);

    runner->end(0, done(heatKey, {segment(SkipKind::intro, 0, 1000)}));
    ASSERT_TRUE(waitUntil([&] { return *old; }));
    // The late answer belongs to the earlier question, so it changes neither the segments nor the
    // state, which still reflects the second lookup. Its caller is told all the same.
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::looking());
    EXPECT_EQ(item(id).skipSegments, std::nullopt);

    runner->end(1, done("tt0099999|-1|-1|2", {}));
    ASSERT_TRUE(waitUntil([&] { return *changed; }));
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::done());
    // An empty list is an answer, namely that there are no timings. It differs from nullopt, which
    // means that no answer is held.
    EXPECT_EQ(item(id).skipSegments, std::vector<SkipSegment>{});

    // Changed again while a lookup runs and nobody asks anew: with no lookup
    // left running, the file is no longer looking. So too when no question can
    // be asked any more.
    const std::vector<std::optional<std::string>> laterIMDb{"tt0113277", std::nullopt};
    for (const auto& imdb : laterIMDb) {
        // Call numbers start at 0, so the current count is the number of the next call. Two calls
        // have been made when the loop starts, so the first pass uses number 2 and waits for a
        // count of 3.
        const std::size_t number = runner->callCount();
        // Forced because the first pass starts from a held answer, which an unforced call would
        // accept without asking.
        auto stale = lookUp(id, true);
        ASSERT_TRUE(calls(number + 1));
        const std::string askedKey = model->skipLookupInFlight().at(id).key;
        model->modifyItem(id, [&](QueuedFileItem& file) { file.metadata.externalIDs.imdb = imdb; });
        runner->end(number, done(askedKey, {}));
        ASSERT_TRUE(waitUntil([&] { return *stale; }));
        EXPECT_EQ(item(id).skipLookup, SkipLookupState::idle());
        EXPECT_TRUE(model->skipLookupInFlight().empty());
    }
}

// The question changes while a second call waits on the first one's lookup:
// the second asks the file's new question, and its answer is written back.
TEST_F(SkipModel, AJoinerAsksTheQuestionTheFileAsksWhenTheJoinedLookupEnds) {
    const UUID id = add(heat());
    auto first = lookUp(id, false);
    auto joined = lookUp(id, false);
    ASSERT_TRUE(calls(1));
    // Changed after both calls were made, so the lookup they share is now answering a question the
    // file no longer asks.
    model->modifyItem(id, [](QueuedFileItem& file) { file.metadata.externalIDs.imdb = "tt0099999"; });
    runner->end(0, done(heatKey, {segment(SkipKind::intro, 0, 1000)}));
    ASSERT_TRUE(waitUntil([&] { return *first; }));

    // The end of the shared lookup sets off this second one on behalf of the joiner. The joiner's
    // callback stays pending until an answer to the new question is there.
    ASSERT_TRUE(calls(2));
    EXPECT_FALSE(*joined);
    EXPECT_EQ(runner->call(1).metadata.externalIDs.imdb, "tt0099999");
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::looking());
    EXPECT_EQ(model->skipLookupInFlight().at(id).key, "tt0099999|-1|-1|2");
    runner->end(1, done("tt0099999|-1|-1|2", {segment(SkipKind::credits, 1500, 2000)}));
    ASSERT_TRUE(waitUntil([&] { return *joined; }));
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::done());
    EXPECT_EQ(item(id).skipLookupKey, "tt0099999|-1|-1|2");
    EXPECT_EQ(item(id).skipSegments, (std::vector<SkipSegment>{segment(SkipKind::credits, 1500, 2000)}));
    EXPECT_TRUE(model->skipLookupInFlight().empty());
    EXPECT_EQ(runner->callCount(), 2U);
}

TEST_F(SkipModel, AJoinerOfAFailedLookupDoesNotAskAgainButTheNextCallDoes) {
    const UUID id = add(heat());
    auto first = lookUp(id, false);
    auto joined = lookUp(id, false);
    ASSERT_TRUE(calls(1));
    runner->end(0, {.state = SkipLookupState::failed("SkipDB is busy; try again in a minute.")});
    // The question hasn't changed, so the joiner accepts the failure as its result. Asking again
    // here would send one more request for every waiting caller when the service is busy.
    ASSERT_TRUE(waitUntil([&] { return *first && *joined; }));
    EXPECT_EQ(runner->callCount(), 1U);
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::failed("SkipDB is busy; try again in a minute."));

    // A failure isn't held as an answer, so a fresh unforced call asks again.
    auto next = lookUp(id, false);
    ASSERT_TRUE(calls(2));
    // A stopped lookup leaves the file idle, its key and segments as they were.
    runner->end(1, {.state = SkipLookupState::idle()});
    ASSERT_TRUE(waitUntil([&] { return *next; }));
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::idle());
}

TEST_F(SkipModel, AJoinerWhoseContextWentAwayIsDroppedWhileTheLookupStillWritesBack) {
    const UUID id = add(heat());
    auto first = lookUp(id, false);
    bool joinerResumed = false;
    {
        // The context object dies at the end of this block, before the lookup is ended, and takes
        // the joiner's callback with it. The lookup itself goes on for the first caller.
        QObject view;
        model->lookUpSkipMarkers(id, false, [&] { joinerResumed = true; }, &view);
    }
    ASSERT_TRUE(calls(1));
    runner->end(0, done(heatKey, {}));
    ASSERT_TRUE(waitUntil([&] { return *first; }));
    EXPECT_FALSE(joinerResumed);
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::done());
}

TEST_F(SkipModel, ARemovedFilesAnswerIsDroppedAndItsRecordGoesWithTheLookup) {
    const UUID id = add(heat());
    auto call = lookUp(id, false);
    ASSERT_TRUE(calls(1));
    model->removeItem(id);
    // The record outlives the file and goes only when the lookup ends. The caller's callback still
    // runs then, though there is no file left to write to.
    EXPECT_TRUE(model->skipLookupInFlight().contains(id));
    runner->end(0, done(heatKey, {}));
    ASSERT_TRUE(waitUntil([&] { return *call; }));
    EXPECT_TRUE(model->skipLookupInFlight().empty());
    EXPECT_TRUE(model->items().empty());
}

TEST_F(SkipModel, SwitchedOffNothingChangesButARunningLookupStillWritesBack) {
    const UUID id = add(heat());
    auto running = lookUp(id, false);
    ASSERT_TRUE(calls(1));
    model->settings().setLookUpSkipMarkers(false);
    // With lookups off the key is "off" and no longer equals the key that was asked. The running
    // lookup is written back in spite of this, unlike one whose file has been matched to another
    // film.
    EXPECT_EQ(model->skipLookupKey(item(id)), "off");
    runner->end(0, done(heatKey, {segment(SkipKind::intro, 0, 1000)}));
    ASSERT_TRUE(waitUntil([&] { return *running; }));
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::done());

    // Off, a call returns at once and leaves everything, held segments too.
    model->modifyItem(id, [](QueuedFileItem& file) { file.skipLookup = SkipLookupState::failed("x"); });
    EXPECT_TRUE(*lookUp(id, true));
    EXPECT_EQ(item(id).skipLookup, SkipLookupState::failed("x"));
    EXPECT_TRUE(item(id).skipSegments);
    EXPECT_EQ(runner->callCount(), 1U);
}

TEST_F(SkipModel, TheKeyNamesTheQuestionOrWhyNoneCanBeAsked) {
    // Copies the shared file and replaces only its length, so the rows differ in nothing else.
    const auto withLength = [](std::optional<double> seconds) {
        MatroskaFile file = episodeFile();
        file.info->durationSeconds = seconds;
        return file;
    };
    MediaMetadata extra = heat();
    extra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, std::nullopt);
    MediaMetadata unmatched = heat();
    unmatched.externalIDs.imdb = std::nullopt;
    // One text for every unusable length: missing, zero, not a number, infinite or too large. The
    // last row's 2e10 seconds are 2e19 nanoseconds, above the signed 64-bit limit of about 9.2e18,
    // while 2e13 milliseconds would fit.
    const std::string unknown = "unavailable|The file's length isn't known.";
    struct Row {
        std::string name;
        MediaMetadata metadata;
        std::optional<MatroskaFile> file;
        std::string key;
    };
    const std::vector<Row> rows{
        {"film", heat(), withLength(7384.4), "tt0113277|-1|-1|7384"},
        {"episode", episode("tt7654321", 2, 3), withLength(2641), "tt7654321|2|3|2641"},
        {"extra", extra, episodeFile(), "unavailable|Only films and episodes are looked up."},
        {"unmatched film", unmatched, episodeFile(), "unavailable|Needs a match with an IMDb ID first."},
        {"unmatched episode", episode("", 1, 1), episodeFile(),
         "unavailable|Needs a match with the show's IMDb ID, season and episode first."},
        // The length comes first, also before a missing IMDb ID.
        {"not read", unmatched, std::nullopt, unknown},
        {"no length", heat(), withLength(std::nullopt), unknown},
        {"zero", heat(), withLength(0), unknown},
        {"not a number", heat(), withLength(std::numeric_limits<double>::quiet_NaN()), unknown},
        {"infinite", heat(), withLength(std::numeric_limits<double>::infinity()), unknown},
        // Fits whole milliseconds, but not 64-bit nanoseconds: unknown here as in the plan.
        {"beyond nanoseconds", heat(), withLength(2e10), unknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const UUID id = add(row.metadata, row.file);
        // Leaves an old key and an empty answer behind, so the checks below can tell that an
        // unavailable question clears both.
        model->modifyItem(id, [](QueuedFileItem& file) {
            file.skipLookupKey = "old";
            file.skipSegments = std::vector<SkipSegment>{};
        });
        EXPECT_EQ(model->skipLookupKey(item(id)), row.key);
        // Rows with a real question stop after the key check. Looking them up would reach the
        // runner and break the count of zero at the end.
        if (!row.key.starts_with("unavailable|")) continue;
        EXPECT_TRUE(*lookUp(id, false));
        // "unavailable|" is 12 characters long, so what follows is the reason, and the file's
        // state has to show exactly that text.
        EXPECT_EQ(item(id).skipLookup, SkipLookupState::unavailable(row.key.substr(12)));
        EXPECT_EQ(item(id).skipLookupKey, std::nullopt);
        EXPECT_EQ(item(id).skipSegments, std::nullopt);
    }
    EXPECT_EQ(runner->callCount(), 0U);
}

TEST_F(SkipModel, OnlyASegmentThatFitsCanBeTurnedOn) {
    // The starting switches are on, off, on, because the credits have a fit problem. Two intros
    // are held so that the rows show which of them a change reaches.
    const std::vector<SkipSegment> held{segment(SkipKind::intro, 0, 1000),
                                        segment(SkipKind::credits, 1500, 2500, "runs past the end"),
                                        segment(SkipKind::intro, 1000, 1500)};
    struct Row {
        SkipKind kind;
        bool included;
        std::vector<bool> includes;
    };
    const std::vector<Row> rows{
        {SkipKind::intro, false, {false, false, true}}, // only the first of a kind
        {SkipKind::credits, true, {true, false, true}}, // does not fit: stays off
        {SkipKind::credits, false, {true, false, true}},
        {SkipKind::preview, false, {true, false, true}}, // no such segment
    };
    for (const auto& row : rows) {
        const UUID id = add(heat());
        model->modifyItem(id, [&](QueuedFileItem& file) {
            file.skipSegments = held;
            file.skipLookup = SkipLookupState::done();
            // Finished is set so that the check below would notice if switching a segment put the
            // file back to an earlier status.
            file.status = QueuedFileStatus::finished;
        });
        model->setSkipSegment(row.kind, row.included, id);
        std::vector<bool> includes;
        for (const auto& each : *item(id).skipSegments) includes.push_back(each.include);
        EXPECT_EQ(includes, row.includes) << rawValue(row.kind) << " " << row.included;
        EXPECT_EQ(item(id).status, QueuedFileStatus::finished);
        EXPECT_EQ(item(id).skipLookup, SkipLookupState::done());
    }
    // Turning a segment off after its lookup counts.
    const UUID off = add(heat());
    model->modifyItem(off, [&](QueuedFileItem& file) { file.skipSegments = held; });
    // Off and then on again: a fitting segment can be restored, so a false left by the first call
    // would show up in the check.
    model->setSkipSegment(SkipKind::intro, false, off);
    model->setSkipSegment(SkipKind::intro, true, off);
    EXPECT_TRUE(item(off).skipSegments->front().include);
}

TEST_F(SkipModel, TheChapterPlanUsesTheImportedChaptersButNotTheTypedNames) {
    const std::vector<SkipSegment> segments{segment(SkipKind::intro, 0, 500)};
    const ChapterImport import{.chapters = ChapterFileParser::parse(TestData::path("chapters/four-utf8.txt")),
                               .sourceFileName = "four-utf8.txt",
                               .mode = ChapterImportMode::replace};
    const auto importedEditions = *ChapterImporter::apply(import, episodeFile().chapters.editions);

    // skipChapterPlan is static and works from the file alone, so this item is never added to a
    // model.
    auto file = QueuedFileItem::added(folder / "Heat.mkv", heat());
    EXPECT_EQ(TessaryModel::skipChapterPlan(file), SkipChapterPlan::unchanged()); // not read
    file.parsedMKV = episodeFile();
    EXPECT_EQ(TessaryModel::skipChapterPlan(file), SkipChapterPlan::unchanged()); // never looked up

    file.skipSegments = segments;
    const auto plain = TessaryModel::skipChapterPlan(file);
    // The expected plan comes straight from the planner, given the same segments and the file's
    // two seconds in nanoseconds. Shapes are compared because the random UIDs would make two equal
    // plans differ.
    EXPECT_EQ(shape(plain), shape(SkipChapterPlanner::plan({}, segments, 2'000'000'000)));
    file.chapterImport = import;
    // The typed name is set but absent from the expected plan below, so the shapes match only if
    // the edit is left out.
    file.chapterNameEdits = {{1, "Typed"}};
    const auto onImport = TessaryModel::skipChapterPlan(file);
    EXPECT_EQ(shape(onImport), shape(SkipChapterPlanner::plan(importedEditions, segments, 2'000'000'000)));
    // Makes sure the import has an effect at all; without this, a plan that ignored it could go
    // unnoticed if both shapes happened to agree.
    EXPECT_NE(shape(onImport), shape(plain));
    // A length beyond 64-bit nanoseconds is no length.
    MatroskaFile endless = *file.parsedMKV;
    endless.info->durationSeconds = 1e300;
    file.parsedMKV = std::move(endless);
    EXPECT_EQ(shape(TessaryModel::skipChapterPlan(file)),
              shape(SkipChapterPlanner::plan(importedEditions, segments, std::nullopt)));
}

// Over the live transport to the fake SkipDB on 127.0.0.1.
struct SkipDBModel : ::testing::Test {
    ScratchFolder folder;
    // Declared before the model so that it outlives it: members are destroyed in reverse order,
    // and the model holds this server's address.
    testing::FakeServer server;
    std::unique_ptr<TessaryModel> model;

    SkipDBModel() {
        auto setup = setupIn(folder);
        setup.skipDBBaseURL = server.url("/");
        model = std::make_unique<TessaryModel>(setup);
    }
    UUID add() {
        auto item = QueuedFileItem::added(folder / "Show S01E02.mkv", episode("tt7654321", 1, 2));
        item.status = QueuedFileStatus::ready;
        item.parsedMKV = episodeFile();
        const UUID id = item.id;
        model->appendItems({std::move(item)});
        return id;
    }
    const QueuedFileItem& item(const UUID& id) const {
        return *std::ranges::find(model->items(), id, &QueuedFileItem::id);
    }
    // ASSERT_TRUE leaves only this helper, not the test that called it, so after a timeout the
    // test carries on and reports its own checks as well.
    void lookUpAndWait(const UUID& id, bool force) {
        bool returned = false;
        model->lookUpSkipMarkers(id, force, [&] { returned = true; });
        ASSERT_TRUE(waitUntil([&] { return returned; }));
    }
};

TEST_F(SkipDBModel, AnEpisodesTimingsAreCheckedAgainstItsKeyframesAndKeptInTheCache) {
    // The adjacent literals join into one JSON body. The intro ends at 1000 ms, inside the
    // two-second file; the recap ends at 3500 ms, past its 2000 ms, so it is kept but switched off
    // with a reason.
    server.setSkipSegments("tt7654321",
                           R"({"segments":{"intro":{"start_ms":0,"end_ms":1000,"match":"exact","confidence":0.9},)"
                           R"("recap":{"start_ms":300,"end_ms":3500,"match":"exact","confidence":0.9}}})");
    const UUID first = add();
    lookUpAndWait(first, false);
    EXPECT_EQ(item(first).skipLookup, SkipLookupState::done());
    EXPECT_EQ(item(first).skipLookupKey, "tt7654321|1|2|2");
    ASSERT_TRUE(item(first).skipSegments);
    ASSERT_EQ(item(first).skipSegments->size(), 2U);
    const auto& intro = item(first).skipSegments->at(0);
    const auto& recap = item(first).skipSegments->at(1);
    EXPECT_EQ(intro.kind, SkipKind::intro);
    EXPECT_TRUE(intro.include);
    EXPECT_EQ(recap.kind, SkipKind::recap);
    EXPECT_FALSE(recap.include);
    EXPECT_EQ(recap.fitProblem, "the recap runs past the end of this copy");

    // Another file asking the same question is answered from the cache.
    const UUID second = add();
    lookUpAndWait(second, false);
    EXPECT_EQ(item(second).skipSegments, item(first).skipSegments);
    // Still one request after two files: season, episode and length are the same, so both share
    // one key. The forced call that follows goes past the cache and raises the count to 2.
    EXPECT_EQ(server.requests().size(), 1U);
    lookUpAndWait(second, true);
    EXPECT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(server.requests().back().queryValue("imdb_id"), "tt7654321");
}

TEST_F(SkipDBModel, RefusalsOfSkipDBBecomeTheFilesFailure) {
    const UUID id = add();
    const std::vector<std::pair<int, std::string>> rows{
        {429, "SkipDB is busy; try again in a minute."},
        {500, "SkipDB didn't answer (HTTP 500)."},
    };
    for (const auto& [status, text] : rows) {
        // Scripted before the lookup starts, so each pass meets its own status. Status 429 has a
        // text of its own, while the text for 500 includes the number.
        server.script("/api/segments", {.status = status});
        lookUpAndWait(id, true);
        EXPECT_EQ(item(id).skipLookup, SkipLookupState::failed(text));
        // A refusal leaves neither key nor segments, so the file can't pass for one that has been
        // answered.
        EXPECT_EQ(item(id).skipLookupKey, std::nullopt);
        EXPECT_EQ(item(id).skipSegments, std::nullopt);
    }
}

} // namespace
} // namespace tessary

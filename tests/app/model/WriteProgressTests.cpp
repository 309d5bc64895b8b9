#include "ModelTestSupport.hpp"

#include "model/IntervalLimiter.hpp"
#include "model/WriteProgressRelay.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <thread>

// A write's progress on its way to the main thread, and the texts made of it.
namespace tessary {
namespace {

using Stage = TagWriteProgress::Stage;

TagWriteProgress copying(std::uint64_t done) { return TagWriteProgress(Stage::copyingFile(), 0.5, done, 100); }

// The main loop is held (the test blocks it) while a worker sends; the queued
// jobs run only when the test turns the loop.
class ProgressRelay : public ::testing::Test {
protected:
    void SetUp() override {
        relay = WriteProgressRelay::make(context, [this](const TagWriteProgress& progress) {
            delivered.push_back(progress);
            if (duringDelivery) {
                std::exchange(duringDelivery, nullptr)();
            }
        });
    }
    static void fromWorker(const std::function<void()>& work) { std::thread(work).join(); }
    static void turnTheLoop() { EXPECT_TRUE(ModelTestSupport::laterTurnsDone()); }

    QObject context;
    std::shared_ptr<WriteProgressRelay> relay;
    std::vector<TagWriteProgress> delivered;
    std::function<void()> duringDelivery;
};

TEST_F(ProgressRelay, ReportsSentBeforeTheLoopRunsAreDeliveredOnceNewestOnly) {
    fromWorker([&] {
        for (std::uint64_t report = 1; report <= 10; ++report) {
            relay->send(copying(report));
        }
    });
    EXPECT_EQ(relay->jobCounts(), (WriteProgressRelay::JobCounts{.started = 1, .ended = 0}));
    turnTheLoop();
    EXPECT_EQ(delivered, std::vector{copying(10)});
    EXPECT_EQ(relay->jobCounts(), (WriteProgressRelay::JobCounts{.started = 1, .ended = 1}));

    // The next report after a drain starts a new job.
    fromWorker([&] { relay->send(copying(11)); });
    turnTheLoop();
    EXPECT_EQ(delivered, (std::vector{copying(10), copying(11)}));
    EXPECT_EQ(relay->jobCounts().started, 2u);
}

TEST_F(ProgressRelay, AReportSentDuringADeliveryIsDeliveredByTheSameJob) {
    duringDelivery = [&] { fromWorker([&] { relay->send(copying(2)); }); };
    fromWorker([&] { relay->send(copying(1)); });
    turnTheLoop();
    EXPECT_EQ(delivered, (std::vector{copying(1), copying(2)}));
    EXPECT_EQ(relay->jobCounts(), (WriteProgressRelay::JobCounts{.started = 1, .ended = 1}));
}

TEST_F(ProgressRelay, NothingIsDeliveredOnceFinished) {
    fromWorker([&] { relay->send(copying(1)); });
    relay->finish();
    turnTheLoop();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(relay->jobCounts(), (WriteProgressRelay::JobCounts{.started = 1, .ended = 1}));
    fromWorker([&] { relay->send(copying(2)); });
    turnTheLoop();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(relay->jobCounts().started, 1u);
}

TEST_F(ProgressRelay, AJobStillQueuedGoesWithItsContext) {
    auto owner = std::make_unique<QObject>();
    bool called = false;
    auto other = WriteProgressRelay::make(*owner, [&](const TagWriteProgress&) { called = true; });
    const std::weak_ptr<WriteProgressRelay> watched = other;
    fromWorker([&] { other->send(copying(1)); });
    other.reset(); // the loop and the write let go; the queued job holds it
    EXPECT_FALSE(watched.expired());
    owner.reset();
    turnTheLoop();
    EXPECT_FALSE(called);
    EXPECT_TRUE(watched.expired());
}

// With an interval, deliveries are that far apart at least, the write's start
// counting as one; what comes meanwhile is delivered, newest only, at its end.
TEST(PacedProgressRelay, ReportsWithinOneIntervalMakeOneDelivery) {
    QObject context;
    std::vector<TagWriteProgress> delivered;
    const auto fromWorker = [](const std::function<void()>& work) { std::thread(work).join(); };

    // An interval no test waits out: nothing is delivered before it ends.
    auto held = WriteProgressRelay::make(context, [&](const TagWriteProgress& report) { delivered.push_back(report); },
                                         std::chrono::minutes(1));
    fromWorker([&] {
        for (std::uint64_t report = 1; report <= 10; ++report) held->send(copying(report));
    });
    EXPECT_TRUE(ModelTestSupport::laterTurnsDone());
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(held->jobCounts(), (WriteProgressRelay::JobCounts{.started = 1, .ended = 0}));
    held->finish();

    // A short one: every report sent before the loop runs makes one delivery.
    auto paced = WriteProgressRelay::make(context, [&](const TagWriteProgress& report) { delivered.push_back(report); },
                                          std::chrono::milliseconds(1));
    fromWorker([&] {
        for (std::uint64_t report = 1; report <= 5; ++report) paced->send(copying(report));
    });
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return paced->jobCounts().ended == 1; }));
    EXPECT_EQ(delivered, std::vector{copying(5)});
    fromWorker([&] {
        for (std::uint64_t report = 6; report <= 8; ++report) paced->send(copying(report));
    });
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return paced->jobCounts().ended == 2; }));
    EXPECT_EQ(delivered, (std::vector{copying(5), copying(8)}));
}

// The batch's progress and texts reach the views at most once per interval;
// whether it writes or stops is told at once and covers what waited.
TEST(BatchNotices, ChangesWithinOneIntervalMakeOneNotice) {
    testing::ScratchFolder folder;
    TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
    setup.noticeInterval = std::chrono::minutes(1);
    TessaryModel model(setup);
    ASSERT_TRUE(ModelTestSupport::settled(model));
    int notices = 0;
    QObject::connect(&model, &TessaryModel::batchStateChanged, &model, [&] { ++notices; });

    model.setWritingBatch(true);
    EXPECT_EQ(notices, 1);
    for (int step = 1; step <= 20; ++step) {
        model.setBatchProgress(step / 20.0);
        model.setBatchDetailText("Writing · " + std::to_string(step));
    }
    model.setBatchStatusText("Saving 2 of 3");
    EXPECT_TRUE(ModelTestSupport::laterTurnsDone());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(model.batchDetailText(), "Writing · 20") << "the values themselves change at once";
    EXPECT_EQ(model.runningWorkCount(), 1u) << "a notice still to come keeps the model busy";
    model.setStoppingBatch(true);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(model.runningWorkCount(), 0u);

    // The last change of an interval is told at its end.
    setup.noticeInterval = std::chrono::milliseconds(1);
    TessaryModel quick(setup);
    ASSERT_TRUE(ModelTestSupport::settled(quick));
    std::vector<double> told;
    QObject::connect(&quick, &TessaryModel::batchStateChanged, &quick, [&] { told.push_back(quick.batchProgress()); });
    for (int step = 1; step <= 20; ++step) quick.setBatchProgress(step / 20.0);
    ASSERT_TRUE(ModelTestSupport::settled(quick));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 1.0);
}

// Both paces above are one limiter's, here on a clock the test moves. Each row
// moves the clock, reads the wait, then (when it says so) lets the thing happen:
// the waits are what is left of the interval since the last time, rounded up to
// whole milliseconds, and nothing waits before a first time.
TEST(IntervalLimiter, WaitsForWhatIsLeftOfTheIntervalSinceTheLastTime) {
    using namespace std::chrono_literals;
    struct Step {
        std::chrono::microseconds later; // since the step before
        std::chrono::milliseconds wait;
        bool happens;
    };
    struct Case {
        std::string name;
        std::chrono::milliseconds interval;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"nothing waits before the first time", 16ms, {{0us, 0ms, false}, {5000us, 0ms, true}}},
        {"the rest of the interval, rounded up", 16ms,
         {{0us, 0ms, true}, {0us, 16ms, false}, {5000us, 11ms, false}, {10'200us, 1ms, false}, {800us, 0ms, false}}},
        {"each time starts the interval again", 16ms,
         {{0us, 0ms, true}, {20'000us, 0ms, true}, {4000us, 12ms, false}, {12'000us, 0ms, true}, {1000us, 15ms, false}}},
        {"a wait does not move the interval", 10ms,
         {{0us, 0ms, true}, {3000us, 7ms, false}, {3000us, 4ms, false}, {4000us, 0ms, true}}},
        {"an interval of zero never waits", 0ms, {{0us, 0ms, true}, {0us, 0ms, true}, {1us, 0ms, false}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::chrono::steady_clock::time_point now{};
        IntervalLimiter limiter(testCase.interval, [&] { return now; });
        for (std::size_t index = 0; index < testCase.steps.size(); ++index) {
            const Step& step = testCase.steps[index];
            now += step.later;
            EXPECT_EQ(limiter.wait(), step.wait) << "step " << index;
            if (step.happens) limiter.happened();
        }
    }
}

// The texts must read the same in a region with a decimal comma.
class CommaDecimalLocale : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup installs the German locale";
        previous = std::locale::global(std::locale("de_DE.UTF-8"));
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        ASSERT_STREQ(text, "0,5"); // the process would format with a comma
    }
    void TearDown() override {
        std::locale::global(previous);
        std::setlocale(LC_ALL, saved.c_str());
    }
    std::string saved;
    std::locale previous;
};

TEST_F(CommaDecimalLocale, StageTextsAndByteCounts) {
    using Bytes = std::optional<std::uint64_t>;
    struct Row {
        Stage stage;
        Bytes done, total;
        std::string text;
    };
    const std::vector<Row> rows{
        {Stage::writingSidecars(3, 7), {}, {}, "Saving NFO and pictures (3 of 7)"},
        {Stage::writingSidecars(0, 0), {}, {}, "Saving NFO and pictures"},
        {Stage::writingSidecars(2, -1), 1, 2, "Saving NFO and pictures"},
        {Stage::copyingFile(), 734'003'200, 1'468'006'400, "Copying the file \u00B7 0.7 of 1.5 GB"},
        {Stage::copyingFile(), 40'000'000, 49'999'999, "Copying the file"},
        {Stage::copyingFile(), {}, 1'468'006'400, "Copying the file"},
        {Stage::copyingFile(), 734'003'200, {}, "Copying the file"},
        {Stage::hashingBeforeWrite(), 25'000'000, 50'000'000, "Checking before writing \u00B7 25 of 50 MB"},
        {Stage::verifyingHash(), 999'999'999, 999'999'999, "Checking afterwards \u00B7 1000 of 1000 MB"},
        {Stage::verifyingHash(), 9'960'000'000, 12'345'678'901, "Checking afterwards \u00B7 10.0 of 12 GB"},
        {Stage::copyingFile(), 80'000'000, 60'000'000, "Copying the file \u00B7 60 of 60 MB"},
        {Stage::copyingFile(), 1'250'000'000'000, 2'500'000'000'000, "Copying the file \u00B7 1250 of 2500 GB"},
        {Stage::readingStructure(), 1, 100'000'000, "Reading the file"},
        {Stage::fingerprintingGuards(), 1, 100'000'000, "Checking before writing"},
        {Stage::writingJournal(), {}, {}, "Saving a backup"},
        {Stage::applyingPatches(), {}, {}, "Writing"},
        {Stage::verifyingStructure(), 1, 100'000'000, "Checking afterwards"},
        {Stage::verifyingWrittenParts(), 1, 100'000'000, "Checking afterwards"},
        {Stage::rollingBack(), {}, {}, "Restoring the original"},
    };
    for (const auto& row : rows) {
        const WriteStageText text =
            TessaryModel::describeWriteProgress(TagWriteProgress(row.stage, 0, row.done, row.total));
        EXPECT_EQ(text.line(), row.text);
        // The stage alone is what is spoken, once: the same whatever the bytes, and
        // whichever of its files is under way ("(3 of 7)").
        const std::string bare = TessaryModel::describeWriteProgress(TagWriteProgress(row.stage, 0, {}, {})).line();
        EXPECT_EQ(text.stage, bare.substr(0, bare.find(" ("))) << row.text;
    }
    EXPECT_EQ(TessaryModel::formatByteProgress(0, 49'999'999), std::nullopt);
}

} // namespace
} // namespace tessary

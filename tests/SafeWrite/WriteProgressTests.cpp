#include "SafeWrite/CopyProgressPace.hpp"
#include "SafeWrite/WriteProgressEmitter.hpp"
#include "support/Nanoseconds.hpp"
#include "support/ReaderTestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace tessary {
namespace {

using Stage = TagWriteProgress::Stage;
using Key = WriteProgressEmitter::StageKey;
using Range = WriteProgressEmitter::Range;
using namespace std::chrono_literals;

using testing::ms;

// Collects reports.
class Recorder {
public:
    TagWriteProgressCallback callback() {
        return [this](const TagWriteProgress& report) {
            std::lock_guard lock(mutex_);
            reports_.push_back(report);
        };
    }
    std::vector<TagWriteProgress> reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<TagWriteProgress> reports_;
};

struct FakeClock {
    std::uint64_t now = 1'000 * ms;
    WriteProgressEmitter::Clock clock() {
        return [this] { return now; };
    }
};

void expectRanges(const WriteProgressEmitter& emitter, const std::vector<std::pair<Key, std::optional<Range>>>& expected) {
    for (const auto& [key, range] : expected) {
        SCOPED_TRACE(static_cast<int>(key));
        const auto actual = emitter.range(key);
        ASSERT_EQ(actual.has_value(), range.has_value());
        if (!range) continue;
        EXPECT_NEAR(actual->start, range->start, 1e-12);
        EXPECT_NEAR(actual->end, range->end, 1e-12);
    }
}

TEST(WriteProgressEmitter, GivesEachStageItsShareOfTheBar) {
    const auto none = std::optional<Range>();
    const auto r = [](double start, double end) { return std::optional(Range{start, end}); };

    expectRanges(WriteProgressEmitter({.check = WriteCheck::wholeFile}, {}),
                 {{Key::readingStructure, r(0, 0.02)},
                  {Key::hashingBeforeWrite, r(0.02, 0.48)},
                  {Key::fingerprintingGuards, none},
                  {Key::writingJournal, r(0.48, 0.50)},
                  {Key::applyingPatches, r(0.50, 0.53)},
                  {Key::verifyingStructure, r(0.53, 0.55)},
                  {Key::verifyingHash, r(0.55, 0.99)},
                  {Key::verifyingWrittenParts, none}});
    expectRanges(WriteProgressEmitter({.check = WriteCheck::writtenParts, .includesCopy = true}, {}),
                 {{Key::readingStructure, r(0.25, 0.3625)},
                  {Key::hashingBeforeWrite, none},
                  {Key::fingerprintingGuards, r(0.3625, 0.475)},
                  {Key::writingJournal, r(0.475, 0.5875)},
                  {Key::applyingPatches, r(0.5875, 0.7375)},
                  {Key::verifyingStructure, r(0.7375, 0.85)},
                  {Key::verifyingHash, none},
                  {Key::verifyingWrittenParts, r(0.85, 0.985)}});
    // A reused structure: the parse gets nothing and the others grow in proportion.
    expectRanges(WriteProgressEmitter({.check = WriteCheck::wholeFile, .includesStructureParse = false}, {}),
                 {{Key::readingStructure, none},
                  {Key::hashingBeforeWrite, r(0, 0.46 / 0.98)},
                  {Key::verifyingHash, r(0.55 / 0.98 - 0.02 / 0.98, 0.99 / 0.98 - 0.02 / 0.98)}});
    expectRanges(WriteProgressEmitter({.check = WriteCheck::wholeFile, .noOp = true}, {}),
                 {{Key::readingStructure, r(0, 0.04)}, {Key::hashingBeforeWrite, r(0.04, 1.0)}});
    // Nothing to write, nothing to parse: no stage has a share.
    WriteProgressEmitter empty({.check = WriteCheck::writtenParts, .includesCopy = true, .includesStructureParse = false, .noOp = true}, {});
    for (const Key key : {Key::readingStructure, Key::hashingBeforeWrite, Key::fingerprintingGuards,
                          Key::writingJournal, Key::applyingPatches, Key::verifyingStructure, Key::verifyingHash,
                          Key::verifyingWrittenParts}) {
        EXPECT_FALSE(empty.range(key).has_value());
    }
}

TEST(WriteProgressEmitter, StaysAtTheBaseWhenNoStageHasAShareUntilTheFinish) {
    Recorder recorder;
    WriteProgressEmitter emitter(
        {.check = WriteCheck::writtenParts, .includesCopy = true, .includesStructureParse = false, .noOp = true},
        recorder.callback());
    EXPECT_TRUE(recorder.reports().empty()) << "creating the emitter sends nothing";
    emitter.enter(Stage::readingStructure());
    emitter.updateFraction(Stage::readingStructure(), 0.9, {.force = true});
    emitter.finish(Stage::readingStructure());
    const auto reports = recorder.reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], TagWriteProgress(Stage::readingStructure(), 0.25, std::nullopt, std::nullopt));
    EXPECT_EQ(reports[1].fraction(), 0.25);
    EXPECT_EQ(reports[2], TagWriteProgress(Stage::readingStructure(), 1.0, std::nullopt, std::nullopt));
}

TEST(WriteProgressEmitter, ThrottlesUpdatesByStepAndTimeButNeverEntriesOrEnds) {
    Recorder recorder;
    FakeClock time;
    WriteProgressEmitter emitter({.check = WriteCheck::wholeFile}, recorder.callback(), time.clock());
    const Stage hashing = Stage::hashingBeforeWrite();

    emitter.enter(hashing, 0, 1000);                 // 0.02, always sent
    time.now += 100 * ms;
    emitter.updateBytes(hashing, 15, 1000);          // +0.0069: held back
    emitter.updateBytes(hashing, 20, 1000);          // +0.0092: still held back, measured from the report sent
    emitter.updateBytes(hashing, 30, 1000);          // +0.0138: sent
    time.now += 20 * ms;
    emitter.updateBytes(hashing, 100, 1000);         // a big step, but only 20 ms later: held back
    time.now += 40 * ms;
    emitter.updateBytes(hashing, 100, 1000);         // 60 ms after the last report: sent
    time.now -= 500 * ms;                            // a clock that reads earlier: the step alone decides
    emitter.updateBytes(hashing, 150, 1000);
    emitter.updateBytes(hashing, 1000, 1000);        // the end of the bytes is always sent
    emitter.enter(Stage::writingJournal());
    emitter.updateFraction(Stage::writingJournal(), std::nan(""), {.force = true});
    emitter.enter(Stage::readingStructure());        // a range behind the bar: the bar stays
    emitter.enter(Stage::rollingBack());             // no range: repeats the last fraction

    std::vector<double> fractions;
    for (const auto& report : recorder.reports()) fractions.push_back(report.fraction());
    const std::vector<double> expected{0.02,        0.02 + 0.03 * 0.46, 0.02 + 0.1 * 0.46, 0.02 + 0.15 * 0.46,
                                       0.48,        0.48,               0.48,              0.48,
                                       0.48};
    ASSERT_EQ(fractions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(fractions[i], expected[i], 1e-12) << i;

    const auto reports = recorder.reports();
    EXPECT_EQ(reports[0].bytesDone(), 0u);
    EXPECT_EQ(reports[0].bytesTotal(), 1000u);
    EXPECT_EQ(reports[2].bytesDone(), 100u);
    EXPECT_EQ(reports[4].bytesDone(), 1000u);
    EXPECT_EQ(reports[5].bytesDone(), std::nullopt);
    EXPECT_TRUE(reports[8].stage().is<Stage::RollingBack>());
}

TEST(WriteProgressEmitter, AStageWithoutBytesEndsAtOnce) {
    Recorder recorder;
    FakeClock time;
    WriteProgressEmitter emitter({.check = WriteCheck::writtenParts}, recorder.callback(), time.clock());
    emitter.enter(Stage::fingerprintingGuards(), 0, 0);
    emitter.updateBytes(Stage::fingerprintingGuards(), 0, 0);
    const auto reports = recorder.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NEAR(reports[1].fraction(), emitter.range(Key::fingerprintingGuards)->end, 1e-12);
    EXPECT_NEAR(emitter.lastFraction(), 0.3, 1e-12);
}

// With no interval each piece is told as it is copied; the count never goes
// back nor past the total, and the finish reports nothing new after it.
TEST(CopyProgressPace, ReportsEachGrowthWithinTheTotal) {
    constexpr std::uint64_t total = 40'000;
    Recorder recorder;
    CopyProgressPace pace(total, 0.25, recorder.callback(), 0ms);
    for (const std::uint64_t soFar : {5'000, 10'000, 10'000, 7'000, 30'000, 45'000}) pace.copied(soFar);
    pace.finish();
    pace.copied(50'000);
    const auto reports = recorder.reports();
    std::vector<std::uint64_t> done;
    for (const auto& report : reports) {
        EXPECT_TRUE(report.stage().is<Stage::CopyingFile>());
        EXPECT_EQ(report.bytesTotal(), total);
        EXPECT_DOUBLE_EQ(report.fraction(), 0.25 * static_cast<double>(report.bytesDone().value_or(0)) / total);
        done.push_back(report.bytesDone().value_or(0));
    }
    EXPECT_EQ(done, (std::vector<std::uint64_t>{5'000, 10'000, 30'000, 40'000}));
}

// By the pace's own clock: a report an interval after the start, none sooner
// than an interval after the last, a late one not made up for (the next comes
// an interval after it, not after when it was due), and the finish last.
TEST(CopyProgressPace, ReportsAtMostOnceAnIntervalOfItsClock) {
    Recorder recorder;
    FakeClock time;
    CopyProgressPace pace(100, 0.25, recorder.callback(), 500ms, time.clock());
    const std::uint64_t start = time.now;
    for (const auto& [at, soFar] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {499, 10}, {500, 20}, {999, 30}, {1'300, 40}, {1'799, 50}, {1'800, 60}, {1'900, 70}}) {
        time.now = start + at * ms;
        pace.copied(soFar);
    }
    pace.finish();
    std::vector<std::uint64_t> done;
    for (const auto& report : recorder.reports()) done.push_back(report.bytesDone().value_or(0));
    EXPECT_EQ(done, (std::vector<std::uint64_t>{20, 40, 60, 70}));
}

// Within an interval of the start nothing is told but the finish, which tells
// where the copy ended; an empty total tells nothing at all.
TEST(CopyProgressPace, TellsNothingBeforeAnIntervalButTheFinish) {
    Recorder recorder;
    CopyProgressPace pace(100, 0.25, recorder.callback(), 1h);
    pace.copied(40);
    pace.copied(60);
    EXPECT_TRUE(recorder.reports().empty());
    pace.finish();
    ASSERT_EQ(recorder.reports().size(), 1U);
    EXPECT_EQ(recorder.reports().back().bytesDone(), 60U);

    Recorder none;
    CopyProgressPace empty(0, 0.25, none.callback(), 0ms);
    empty.copied(10);
    empty.finish();
    EXPECT_TRUE(none.reports().empty());
}

} // namespace
} // namespace tessary

#include "ModelTestSupport.hpp"

#include "model/MainThreadSlices.hpp"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

// Main-thread work run a slice of a turn at a time, on a clock the test moves.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using namespace std::chrono_literals;

// Work over numbered items; every step takes one item and moves the fake clock
// by the item's cost. Each slice's items are recorded apart.
struct CountedWork {
    std::vector<std::chrono::milliseconds> costs;
    std::size_t next = 0;
    std::size_t calls = 0; // of the step, with nothing left too
    std::chrono::steady_clock::time_point now{};
    std::vector<std::vector<std::size_t>> slices{{}};
    // Items after which the step ends its slice.
    std::vector<std::size_t> endsSlice;
    std::function<void(std::size_t)> onStep;
    // What a slice's end costs per item the slice took.
    std::chrono::milliseconds endCost{0};
    // Called at a slice's end, with the number of slices ended before it.
    std::function<void(std::size_t)> onSliceEnded;

    MainThreadSlices::Work work() {
        return {.step =
                    [this] {
                        ++calls;
                        if (next == costs.size()) return SliceStep::finished;
                        const std::size_t item = next++;
                        slices.back().push_back(item);
                        now += costs[item];
                        if (onStep) onStep(item);
                        if (next == costs.size()) return SliceStep::finished;
                        return std::ranges::find(endsSlice, item) != endsSlice.end() ? SliceStep::endSlice
                                                                                     : SliceStep::next;
                    },
                .sliceEnded =
                    [this] {
                        now += endCost * static_cast<int>(slices.back().size());
                        if (onSliceEnded) onSliceEnded(slices.size() - 1);
                        slices.emplace_back();
                    }};
    }
    MainThreadSlices::Clock clock() {
        return [this] { return now; };
    }
    [[nodiscard]] bool done() const { return next == costs.size(); }
    // The slices that took items, in order.
    [[nodiscard]] std::vector<std::vector<std::size_t>> taken() const {
        auto result = slices;
        std::erase_if(result, [](const auto& slice) { return slice.empty(); });
        return result;
    }
};

std::vector<std::chrono::milliseconds> costs(std::initializer_list<int> milliseconds) {
    std::vector<std::chrono::milliseconds> result;
    for (const int cost : milliseconds) result.emplace_back(cost);
    return result;
}

// Each slice takes items until its budget is spent, counted after each item, so
// that an item dearer than the budget still runs alone; the first slice has the
// budget it was woken with, a step may end its slice early, and every item runs
// once in order. Nothing runs in the turn that asks.
TEST(MainThreadSlices, SlicesKeepTheOrderAndTheirBudgets) {
    struct Case {
        std::string name;
        std::vector<std::chrono::milliseconds> costs;
        std::chrono::milliseconds first, slice;
        std::vector<std::size_t> endsSlice;
        std::vector<std::vector<std::size_t>> slices;
    };
    const std::vector<Case> cases{
        {"budgets of 3 and 5 ms over 1 ms items", costs({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 3ms, 5ms, {},
         {{0, 1, 2}, {3, 4, 5, 6, 7}, {8, 9}}},
        {"a budget of zero: one item a slice", costs({1, 1, 1}), 0ms, 0ms, {}, {{0}, {1}, {2}}},
        {"free items share one slice", costs({0, 0, 0, 0}), 1ms, 1ms, {}, {{0, 1, 2, 3}}},
        {"an item dearer than the budget runs alone", costs({1, 20, 1, 1}), 2ms, 2ms, {}, {{0, 1}, {2, 3}}},
        {"a step ends its slice early", costs({0, 0, 0, 0, 0}), 1h, 1h, {1, 2}, {{0, 1}, {2}, {3, 4}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CountedWork counted{.costs = testCase.costs, .endsSlice = testCase.endsSlice};
        MainThreadSlices slices(testCase.slice, counted.work(), nullptr, counted.clock());
        slices.wakeWithBudget(testCase.first);
        EXPECT_TRUE(counted.taken().empty()) << "a slice ran in the turn that asked for it";
        ASSERT_TRUE(waitUntil([&] { return counted.done(); }));
        ASSERT_TRUE(laterTurnsDone());
        EXPECT_FALSE(slices.isActive());
        EXPECT_EQ(counted.taken(), testCase.slices);
    }
}

// A slice's end counts in the budget at what the last one cost per item: with
// ends as dear as the items, the slices after the first take half as many.
TEST(MainThreadSlices, TheEndOfASliceCountsInItsBudget) {
    CountedWork counted{.costs = std::vector<std::chrono::milliseconds>(16, 1ms), .endCost = 1ms};
    MainThreadSlices slices(8ms, counted.work(), nullptr, counted.clock());
    slices.wake();
    ASSERT_TRUE(waitUntil([&] { return counted.done(); }));
    EXPECT_EQ(counted.taken(), (std::vector<std::vector<std::size_t>>{
                                   {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}));
}

// What the turn does after a slice (here a layout that posts a paint of each
// row the slice changed) counts in the next slice's budget, at what the last
// one cost per step: with paints as dear as the items, later slices take half.
TEST(MainThreadSlices, TheRestOfTheTurnCountsInTheNextSlice) {
    CountedWork counted{.costs = std::vector<std::chrono::milliseconds>(16, 1ms)};
    QObject views;
    counted.onSliceEnded = [&](std::size_t ended) {
        const auto paintCost = 1ms * static_cast<int>(counted.slices[ended].size());
        QMetaObject::invokeMethod(
            &views,
            [&, paintCost] {
                QMetaObject::invokeMethod(&views, [&, paintCost] { counted.now += paintCost; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    };
    MainThreadSlices slices(8ms, counted.work(), nullptr, counted.clock());
    slices.wake();
    ASSERT_TRUE(waitUntil([&] { return counted.done(); }));
    EXPECT_EQ(counted.taken(), (std::vector<std::vector<std::size_t>>{
                                   {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}));
}

// finishNow runs what is left in this turn, telling each slice's end as usual.
TEST(MainThreadSlices, FinishNowRunsTheRestAtOnce) {
    CountedWork counted{.costs = costs({1, 1, 1, 1, 1}), .endsSlice = {2}};
    MainThreadSlices slices(1ms, counted.work(), nullptr, counted.clock());
    slices.wake();
    while (counted.next == 0) QCoreApplication::processEvents();
    ASSERT_EQ(counted.next, 1u);
    slices.finishNow();
    EXPECT_TRUE(counted.done());
    EXPECT_FALSE(slices.isActive());
    EXPECT_EQ(counted.taken(), (std::vector<std::vector<std::size_t>>{{0}, {1, 2}, {3, 4}}));
}

// A stop ends the work after the running step; a wake starts it again. Asked for
// from inside a step (a window turning the event loop there), slices do not
// nest: finishNow runs none, and the running slice asks for the next once it
// ends, even when it finished.
TEST(MainThreadSlices, StopsAndWakesWithoutNesting) {
    CountedWork counted{.costs = costs({0, 0, 0, 0, 0, 0})};
    MainThreadSlices slices(0ms, counted.work(), nullptr, counted.clock());
    int depth = 0;
    int deepest = 0;
    counted.onStep = [&](std::size_t item) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (item == 1) slices.stop();
        if (item == 3) slices.finishNow();
        if (item == 5) slices.wake();
        --depth;
    };
    slices.wake();
    ASSERT_TRUE(waitUntil([&] { return counted.next == 2; }));
    ASSERT_TRUE(laterTurnsDone());
    EXPECT_EQ(counted.next, 2u) << "no slice after the stop";
    EXPECT_FALSE(slices.isActive());

    // Waking a finished work is harmless: its step says there is nothing left.
    slices.wake();
    ASSERT_TRUE(waitUntil([&] { return counted.done(); }));
    EXPECT_EQ(deepest, 1);
    ASSERT_TRUE(laterTurnsDone());
    EXPECT_EQ(counted.calls, 7u) << "a slice asked for during the last step still comes";

    // A later wake keeps an earlier one: the slice still comes on the next turns.
    counted.costs.push_back(0ms);
    slices.wake();
    slices.wake(1h);
    ASSERT_TRUE(waitUntil([&] { return counted.done(); }));
}

// Zero-interval timers due together fire in one turn of the event loop, so the
// slicings of a thread take turns: woken together, each slice has a turn to
// itself, in the order they asked, and a delayed wake waits for its turn too.
TEST(MainThreadSlices, SlicingsTakeTurns) {
    int turn = 0;
    QTimer counter;
    counter.setInterval(0);
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turn; });
    counter.start();
    std::vector<std::pair<char, int>> steps;
    CountedWork first{.costs = costs({1, 1})};
    CountedWork second{.costs = costs({1, 1})};
    CountedWork third{.costs = costs({1})};
    first.onStep = [&](std::size_t) { steps.emplace_back('a', turn); };
    second.onStep = [&](std::size_t) { steps.emplace_back('b', turn); };
    third.onStep = [&](std::size_t) { steps.emplace_back('c', turn); };
    MainThreadSlices a(0ms, first.work(), nullptr, first.clock());
    MainThreadSlices b(0ms, second.work(), nullptr, second.clock());
    MainThreadSlices c(0ms, third.work(), nullptr, third.clock());
    a.wake();
    b.wake();
    c.wake(1ms);
    EXPECT_TRUE(a.isActive() && b.isActive() && c.isActive());
    ASSERT_TRUE(waitUntil([&] { return first.done() && second.done() && third.done(); }));
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].first, 'a');
    EXPECT_EQ(steps[1].first, 'b');
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i].second, steps[i - 1].second) << "step " << i << " shared a turn with the one before";
    }
}

// Destroyed with a slice asked for, or from inside a step, it runs nothing more.
TEST(MainThreadSlices, DestroyedMidRunItRunsNothingMore) {
    for (const bool insideAStep : {false, true}) {
        SCOPED_TRACE(insideAStep ? "inside a step" : "between slices");
        CountedWork counted{.costs = costs({1, 1, 1, 1})};
        auto slices = std::make_unique<MainThreadSlices>(0ms, counted.work(), nullptr, counted.clock());
        if (insideAStep) counted.onStep = [&](std::size_t item) { if (item == 1) slices.reset(); };
        slices->wake();
        if (!insideAStep) slices.reset();
        ASSERT_TRUE(laterTurnsDone());
        EXPECT_EQ(counted.next, insideAStep ? 2u : 0u);
    }
}

} // namespace
} // namespace tessary

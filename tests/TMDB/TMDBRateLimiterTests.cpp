/*
 * Checks a limiter that holds back operations in two ways: a fixed number of permits for those
 * running at once, and a sliding window for how many may start. A call first takes a permit,
 * queueing if none is free, then waits at the window, and gives the permit back however it ends.
 * Time comes from a fake clock, so waits for the window are recorded instead of endured. Real
 * threads appear only where calls have to overlap, and those tests wait for an observed state
 * before taking the next step.
 */
#include "TMDB/TMDBRateLimiter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when someone sleeps on it, by exactly the sleep.
struct FakeClock {
    // Guards the time and the recorded sleeps, which limiter calls on several threads may touch at
    // once.
    std::mutex mutex;
    double now = 100.0;
    std::vector<double> sleeps;
    // When set, a sleep ends with the stop instead.
    std::function<void()> onSleep;

    // The functions returned keep a pointer to this clock, so it has to outlive the limiter. The
    // tests declare the clock first for that reason.
    TMDBRateLimiter::Timing timing() {
        return {.now =
                    [this] {
                        const std::lock_guard lock(mutex);
                        return now;
                    },
                .sleep =
                    [this](std::chrono::nanoseconds duration, std::stop_token stop) {
                        // The hook runs before the stop is looked at, so a stop it requests ends
                        // this very sleep: the result is false, no time passes and nothing is
                        // recorded. It also runs outside the lock.
                        if (onSleep) onSleep();
                        if (stop.stop_requested()) return false;
                        const std::lock_guard lock(mutex);
                        const double seconds = std::chrono::duration<double>(duration).count();
                        sleeps.push_back(seconds);
                        now += seconds;
                        return true;
                    }};
    }
    void advance(double seconds) {
        const std::lock_guard lock(mutex);
        now += seconds;
    }
};

template <typename Predicate>
bool eventually(Predicate condition) {
    // Only a test that would otherwise hang waits this long.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The condition is tried before the deadline, so one that already holds returns at once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(TMDBRateLimiter, LimitsAreRaisedToTheirFloorsAndTheWindowIsBounded) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Each value is corrected on its own: {-5, 20, 1.0} changes only the first number. NaN ends at
    // the floor of 0.01 like a window of 0, while infinity and 1e300 end at the maximum.
    const struct {
        std::int64_t concurrent, perSecond;
        double window;
        std::int64_t expectedConcurrent, expectedPerSecond;
        double expectedWindow;
    } cases[] = {
        {0, 0, 0, 1, 1, 0.01},
        {-5, 20, 1.0, 1, 20, 1.0},
        {4, 20, std::nan(""), 4, 20, 0.01},
        {4, 20, infinity, 4, 20, TMDBRateLimiter::maximumWindowSeconds},
        {4, 20, 1e300, 4, 20, TMDBRateLimiter::maximumWindowSeconds},
    };
    for (const auto& c : cases) {
        const TMDBRateLimiter limiter(c.concurrent, c.perSecond, c.window);
        EXPECT_EQ(limiter.maxConcurrent(), c.expectedConcurrent);
        EXPECT_EQ(limiter.maxPerSecond(), c.expectedPerSecond);
        EXPECT_EQ(limiter.windowSeconds(), c.expectedWindow) << c.window;
    }
}

TEST(TMDBRateLimiter, PermitsArePassedOnInTheOrderAskedFor) {
    FakeClock clock;
    // Four permits but a thousand starts per window, so only the permits can make a call wait. The
    // empty list of sleeps at the end confirms it.
    TMDBRateLimiter limiter(4, 1000, 1.0, clock.timing());
    // Starts at zero, so each operation stays inside its permit until the test releases it, one
    // per release.
    std::counting_semaphore<> finish(0);
    std::mutex mutex;
    std::vector<std::string> started;
    // The name is captured by copy because the thread goes on after this call has returned and its
    // parameter is gone.
    const auto hold = [&](std::string name) {
        return std::async(std::launch::async, [&, name] {
            limiter.withPermit({}, [&] {
                {
                    // The inner block gives the lock back before the operation blocks on the
                    // semaphore; held any longer, it would stop startedCount and the other
                    // operations.
                    const std::lock_guard lock(mutex);
                    started.push_back(name);
                }
                finish.acquire();
            });
        });
    };
    const auto startedCount = [&] {
        const std::lock_guard lock(mutex);
        return started.size();
    };

    std::vector<std::future<void>> running;
    for (int i = 0; i < 4; ++i) running.push_back(hold("holder"));
    ASSERT_TRUE(eventually([&] { return startedCount() == 4; }));
    EXPECT_EQ(limiter.activeCount(), 4);

    running.push_back(hold("first"));
    // "second" may only be launched once "first" is seen in the queue. Otherwise the thread
    // scheduler would decide the order the test wants to check.
    ASSERT_TRUE(eventually([&] { return limiter.waitingCount() == 1; }));
    running.push_back(hold("second"));
    ASSERT_TRUE(eventually([&] { return limiter.waitingCount() == 2; }));
    EXPECT_EQ(startedCount(), 4U);

    // Each release hands its permit straight to the next in line.
    finish.release();
    ASSERT_TRUE(eventually([&] { return startedCount() == 5; }));
    // One holder has left and "first" has taken its place, so the count stays at 4.
    EXPECT_EQ(limiter.activeCount(), 4);
    finish.release();
    ASSERT_TRUE(eventually([&] { return startedCount() == 6; }));
    EXPECT_EQ(limiter.activeCount(), 4);
    EXPECT_EQ(limiter.waitingCount(), 0U);
    // All six have started and nothing writes to the list any more, so it can be read without the
    // lock. The first four entries are the holders.
    EXPECT_EQ(std::vector<std::string>(started.begin() + 4, started.end()),
              (std::vector<std::string>{"first", "second"}));

    // Six operations less the two already released leave four. Each get then waits for its thread
    // and rethrows what failed there.
    finish.release(4);
    for (auto& future : running) future.get();
    EXPECT_EQ(limiter.activeCount(), 0);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(TMDBRateLimiter, StartsAreCountedInASlidingWindow) {
    // All twenty starts happen at the same moment, so the wait is one second less the time
    // elapsed: 1 - 0.25 = 0.75. With 0.9990234375 elapsed, less than a millisecond remains, and
    // the wait is raised to 0.005.
    const struct {
        const char* name;
        double elapsedBeforeTheNext;
        std::vector<double> sleeps;
    } cases[] = {
        {"at once: until the first start is a second old", 0, {1.0}},
        {"a quarter second later", 0.25, {0.75}},
        {"nearly a second later: at least 5 ms", 0.9990234375, {0.005}},
        {"exactly a second later: the first no longer counts", 1.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        TMDBRateLimiter limiter(4, 20, 1.0, clock.timing());
        // The twenty starts fill the window exactly without a sleep. The 7 shows that the
        // operation's result is handed through.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(limiter.withPermit({}, [] { return 7; }), 7);
        EXPECT_TRUE(clock.sleeps.empty());
        clock.advance(c.elapsedBeforeTheNext);
        limiter.withPermit({}, [] {});
        ASSERT_EQ(clock.sleeps.size(), c.sleeps.size());
        // Compared with a tolerance, because the sleep passes through whole nanoseconds and
        // floating-point seconds.
        for (std::size_t i = 0; i < c.sleeps.size(); ++i) EXPECT_NEAR(clock.sleeps[i], c.sleeps[i], 1e-8);
    }
}

TEST(TMDBRateLimiter, AStopIsSeenBeforeAPermitAndAtTheWindowAndReleasesWhatIsHeld) {
    FakeClock clock;
    // With one start per window, any second start at the same clock time has to sleep, which is
    // where the stops below take effect.
    TMDBRateLimiter limiter(1, 1, 1.0, clock.timing());
    bool ran = false;

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(limiter.withPermit(stopped.get_token(), [&] { ran = true; }), Cancelled);
    EXPECT_EQ(limiter.activeCount(), 0);

    // Stopped while sleeping for the window: fails at once, the permit goes back.
    limiter.withPermit({}, [] {});
    std::stop_source whileSleeping;
    clock.onSleep = [&] { whileSleeping.request_stop(); };
    // The permit is already held when the sleep begins. The hook requests the stop, the sleep
    // returns false, and the operation never runs.
    EXPECT_THROW(limiter.withPermit(whileSleeping.get_token(), [&] { ran = true; }), Cancelled);
    clock.onSleep = nullptr;
    EXPECT_EQ(limiter.activeCount(), 0);

    // Stopped while queued for a permit: keeps its place, takes the permit in
    // turn, fails at the window and passes the permit on.
    clock.advance(10);
    // The ten seconds just added put the earlier start outside the window, so the holder starts
    // without a sleep and then keeps the only permit until this is released.
    std::binary_semaphore finish(0);
    auto holder = std::async(std::launch::async, [&] { limiter.withPermit({}, [&] { finish.acquire(); }); });
    ASSERT_TRUE(eventually([&] { return limiter.activeCount() == 1; }));
    std::stop_source queued;
    auto waiter = std::async(std::launch::async, [&] { limiter.withPermit(queued.get_token(), [&] { ran = true; }); });
    ASSERT_TRUE(eventually([&] { return limiter.waitingCount() == 1; }));
    queued.request_stop();
    // Real time, to give the waiter a chance to leave the queue if the stop made it do so.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(limiter.waitingCount(), 1U);
    finish.release();
    holder.get();
    // The clock has not moved since the holder started, so the waiter finds the window full and
    // ends there. The exception crosses from its thread through get.
    EXPECT_THROW(waiter.get(), Cancelled);
    EXPECT_FALSE(ran);
    EXPECT_EQ(limiter.activeCount(), 0);
}

TEST(TMDBRateLimiter, AFailingOperationReleasesItsPermit) {
    FakeClock clock;
    TMDBRateLimiter limiter(1, 1000, 1.0, clock.timing());
    // The return type is spelled out because a body that only throws would be deduced as void.
    EXPECT_THROW(limiter.withPermit({}, []() -> int { throw std::runtime_error("failed"); }), std::runtime_error);
    EXPECT_EQ(limiter.activeCount(), 0);
    // There is a single permit, so had the failure kept it, this call would wait forever.
    EXPECT_EQ(limiter.withPermit({}, [] { return 1; }), 1);
}

TEST(TMDBRateLimiter, TheSystemSleepEndsAtOnceWhenStopped) {
    const auto timing = TMDBRateLimiter::systemTiming();
    std::stop_source stop;
    auto sleeping = std::async(std::launch::async, [&] { return timing.sleep(std::chrono::hours(1), stop.get_token()); });
    std::this_thread::sleep_for(10ms);
    stop.request_stop();
    // The limit is far below the hour asked for, so only a sleep cut short by the stop can pass.
    ASSERT_EQ(sleeping.wait_for(60s), std::future_status::ready);
    EXPECT_FALSE(sleeping.get());
    EXPECT_TRUE(timing.sleep(1ms, {}));
}

} // namespace
} // namespace tessary

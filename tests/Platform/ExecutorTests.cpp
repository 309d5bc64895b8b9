#include "Platform/Executor.hpp"
#include "Platform/ThreadPool.hpp"

#include "support/ProcessThreads.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

// The core's executor: its own pool's two ways of closing, the pool's jobs that
// close or let go of their pool, a pool that can start no thread, and SideJobs,
// which the read-ahead, the Cluster reads and a save's pictures rest on.
namespace tessary {
namespace {

using namespace std::chrono_literals;

// Only a test that would otherwise hang waits this long.
constexpr auto hangBound = 60s;

// Waits until the pool's threads have ended, as the kernel lists them.
bool threadsEnd(const std::string& name) {
    const auto until = std::chrono::steady_clock::now() + hangBound;
    while (testing::threadsNamed(name) != 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A job that holds until its stop comes, telling when it has begun and whether the stop came.
struct HeldUntilStopped {
    std::promise<void> begun;
    std::atomic<bool> sawStop = false;

    ExecutorJob job() {
        return [this](std::stop_token stop) {
            begun.set_value();
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            sawStop = wake.wait_for(lock, stop, hangBound, [] { return false; }) || stop.stop_requested();
        };
    }
    [[nodiscard]] bool hasBegun() { return begun.get_future().wait_for(hangBound) == std::future_status::ready; }
};

// Closing asks the running job to stop and waits for it; the jobs still waiting
// run with their tokens stopped, or go unrun, what they hold with them; a job
// posted afterwards goes unrun; no thread is left.
TEST(ThreadPool, CloseRunsOrDropsTheWaitingJobs) {
    struct Case {
        ThreadPool::WaitingAtClose waiting;
        int runs;
    };
    for (const Case& testCase : {Case{ThreadPool::WaitingAtClose::run, 2}, Case{ThreadPool::WaitingAtClose::dropped, 0}}) {
        SCOPED_TRACE(testCase.runs);
        ThreadPool pool("test-close", 1, testCase.waiting);
        HeldUntilStopped running;
        pool.post(running.job());
        ASSERT_TRUE(running.hasBegun());
        auto held = std::make_shared<int>(0);
        std::atomic<int> ran = 0;
        std::atomic<int> ranStopped = 0;
        for (int job = 0; job < 2; ++job) {
            pool.post([&, held](std::stop_token stop) {
                ++ran;
                ranStopped += stop.stop_requested() ? 1 : 0;
            });
        }
        pool.close();
        EXPECT_TRUE(running.sawStop);
        EXPECT_EQ(ran, testCase.runs);
        EXPECT_EQ(ranStopped, testCase.runs) << "a waiting job ran with its token not stopped";
        EXPECT_EQ(held.use_count(), 1) << "a job still holds what it captured";
        EXPECT_EQ(testing::threadsNamed("test-close"), 0U);
        pool.post([&, held](std::stop_token) { ++ran; });
        pool.close();
        EXPECT_EQ(ran, testCase.runs);
        EXPECT_EQ(held.use_count(), 1);
    }
}

// A job may close its pool or hold the pool's last owner, so that the pool goes
// on the pool's own thread: that thread is let go unjoined and ends without
// touching the pool object again.
TEST(ThreadPool, AJobMayCloseOrLetGoOfItsOwnPool) {
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closes it" : "lets it go");
        auto pool = std::make_shared<ThreadPool>("test-own", 1);
        std::promise<void> released;
        std::shared_future<void> let = released.get_future().share();
        std::promise<void> ran;
        pool->post([owner = pool, closes, let, &ran](std::stop_token) {
            (void)let.wait_for(hangBound);
            if (closes) owner->close();
            ran.set_value();
        });
        pool.reset();
        released.set_value();
        ASSERT_EQ(ran.get_future().wait_for(hangBound), std::future_status::ready);
        EXPECT_TRUE(threadsEnd("test-own"));
    }
}

// A job that no thread of the pool can take, none running and none to be
// started, fails at once and goes unrun, rather than wait for a later post or
// the close; with a thread of the pool there, it waits its turn.
TEST(ThreadPool, AJobNoThreadCanTakeFailsAtOnce) {
    std::atomic<bool> refuse = true;
    std::atomic<int> started = 0;
    ThreadPool pool("test-refused", 2, ThreadPool::WaitingAtClose::run, [&](std::function<void()> serve) {
        if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(std::move(serve));
    });
    auto held = std::make_shared<int>(0);
    std::atomic<int> ran = 0;
    EXPECT_THROW(pool.post([&, held](std::stop_token) { ++ran; }), std::system_error);
    EXPECT_EQ(held.use_count(), 1) << "a refused job still holds what it captured";

    refuse = false;
    HeldUntilStopped running;
    pool.post(running.job());
    ASSERT_TRUE(running.hasBegun());
    refuse = true;
    std::promise<std::thread::id> later;
    EXPECT_NO_THROW(pool.post([&](std::stop_token) { later.set_value(std::this_thread::get_id()); }));
    pool.close(); // stops the running job, and the one waiting runs then
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(later.get_future().wait_for(0s), std::future_status::ready);
}

// An executor that keeps what is posted until the test runs it.
class HeldExecutor final : public Executor {
public:
    void post(ExecutorJob job) override {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    // Runs every job held so far on the calling thread.
    void runHeld() {
        std::deque<ExecutorJob> jobs;
        {
            const std::lock_guard lock(mutex_);
            jobs.swap(jobs_);
        }
        for (auto& job : jobs) job(std::stop_token());
    }

private:
    std::mutex mutex_;
    std::deque<ExecutorJob> jobs_;
};

// The caller never waits for a job that has not begun, and a job that begins
// after its caller has finished (even once the SideJobs has gone) does nothing.
TEST(SideJobs, AJobStartingAfterItsCallerHasFinishedDoesNothing) {
    HeldExecutor executor;
    std::atomic<int> calls = 0;
    {
        SideJobs side(Helpers{.executor = &executor, .jobs = 2}, 2, [&](std::stop_token) { ++calls; });
        side.end(); // returns though two jobs are posted and none began
    }
    {
        const SideJobs gone(Helpers{.executor = &executor, .jobs = 1}, 1, [&](std::stop_token) { ++calls; });
    }
    executor.runHeld();
    EXPECT_EQ(calls, 0);
}

// end() stops the jobs that began and waits for them; a job whose work throws
// ends alone, the work left to the caller, and its thread serves on.
TEST(SideJobs, EndStopsAndWaitsForTheJobsThatBeganAndAThrowEndsAlone) {
    ThreadPool pool("test-side", 2);
    HeldUntilStopped running;
    std::atomic<bool> returned = false;
    std::promise<void> threw;
    std::atomic<int> calls = 0;
    {
        SideJobs side(Helpers{.executor = &pool, .jobs = 2}, 2, [&](std::stop_token stop) {
            if (calls++ == 0) {
                running.job()(stop);
                returned = true;
                return;
            }
            threw.set_value();
            throw std::runtime_error("a helper failed");
        });
        ASSERT_TRUE(running.hasBegun());
        ASSERT_EQ(threw.get_future().wait_for(hangBound), std::future_status::ready);
        side.end();
        EXPECT_TRUE(running.sawStop);
        EXPECT_TRUE(returned) << "end() returned before a job that began had ended";
    }
    std::promise<std::string> next;
    pool.post([&](std::stop_token) {
        char name[16] = {};
        (void)pthread_getname_np(pthread_self(), name, sizeof name);
        next.set_value(name);
    });
    auto named = next.get_future();
    ASSERT_EQ(named.wait_for(hangBound), std::future_status::ready);
    EXPECT_EQ(named.get(), "test-side");
    EXPECT_EQ(testing::threadsNamed("test-side"), 2U);
}

} // namespace
} // namespace tessary

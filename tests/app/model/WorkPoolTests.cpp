#include "ModelTestSupport.hpp"

#include "model/BackgroundWork.hpp"
#include "model/SharedMatroskaFile.hpp"
#include "model/WorkPool.hpp"
#include "support/ProcessThreads.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// The model's pools: a fixed number of named threads for any number of jobs,
// serial queues over them, work shared inside a job without waiting for jobs
// queued behind it, and the owners' jobs over them.
namespace tessary {
namespace {

using namespace std::chrono_literals;
using ModelTestSupport::hangBound;
using ModelTestSupport::waitUntil;

// Jobs that hold until the test lets them go, counting how many run at once.
class HeldJobs {
public:
    // A job for the lane: counts itself in, waits to be let go (or the bound), counts itself out.
    LaneJob job(int number) {
        return [this, number](std::stop_token) {
            std::unique_lock lock(mutex_);
            started_.push_back(number);
            mostAtOnce_ = std::max(mostAtOnce_, ++running_);
            names_.insert(threadName());
            changed_.notify_all();
            changed_.wait_for(lock, hangBound, [&] { return open_; });
            --running_;
            ++ended_;
            changed_.notify_all();
        };
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits (the bound at most) until the condition holds on the counts.
    template <class Condition> bool waitFor(Condition condition) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, hangBound, [&] { return condition(running_, ended_); });
    }
    [[nodiscard]] int mostAtOnce() const {
        const std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }
    [[nodiscard]] std::vector<int> started() const {
        const std::lock_guard lock(mutex_);
        return started_;
    }
    [[nodiscard]] std::set<std::string> names() const {
        const std::lock_guard lock(mutex_);
        return names_;
    }

    static std::string threadName() {
        char name[16] = {};
        (void)pthread_getname_np(pthread_self(), name, sizeof name);
        return name;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int running_ = 0;
    int mostAtOnce_ = 0;
    int ended_ = 0;
    std::vector<int> started_;
    std::set<std::string> names_;
};

// However many jobs wait, no more threads than the width start, each named for
// profiles, and they take the jobs first in, first out.
TEST(WorkPool, RunsAnyNumberOfJobsOnItsWidthOfNamedThreadsInOrder) {
    WorkPool pool("test-pool", 2);
    HeldJobs held;
    pool.post(held.job(0));
    ASSERT_TRUE(held.waitFor([](int running, int) { return running == 1; }));
    EXPECT_EQ(testing::threadsNamed("test-pool"), 1U) << "a thread started before a job needed it";
    for (int number = 1; number < 12; ++number) pool.post(held.job(number));
    ASSERT_TRUE(held.waitFor([](int running, int) { return running == 2; }));
    held.open();
    ASSERT_TRUE(held.waitFor([](int, int ended) { return ended == 12; }));
    EXPECT_EQ(held.mostAtOnce(), 2);
    EXPECT_EQ(testing::threadsNamed("test-pool"), 2U);
    EXPECT_EQ(held.names(), (std::set<std::string>{"test-pool"}));

    WorkPool one("test-one", 1);
    HeldJobs ordered;
    ordered.open();
    for (int number = 0; number < 8; ++number) one.post(ordered.job(number));
    ASSERT_TRUE(ordered.waitFor([](int, int ended) { return ended == 8; }));
    EXPECT_EQ(ordered.started(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Closing asks the running job to stop and waits for it, drops the waiting ones
// unrun (what they hold goes with them), and drops what is posted afterwards.
TEST(WorkPool, CloseStopsTheRunningJobAndDropsTheWaitingOnes) {
    WorkPool pool("test-close", 1);
    std::promise<void> started;
    std::atomic<bool> sawStop = false;
    pool.post([&](std::stop_token stop) {
        started.set_value();
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        sawStop = wake.wait_for(lock, stop, hangBound, [] { return false; }) || stop.stop_requested();
    });
    ASSERT_EQ(started.get_future().wait_for(hangBound), std::future_status::ready);
    auto held = std::make_shared<int>(0);
    std::atomic<bool> ran = false;
    pool.post([&ran, held](std::stop_token) { ran = true; });
    pool.close();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1) << "a dropped job still holds what it captured";
    EXPECT_EQ(testing::threadsNamed("test-close"), 0U);
    pool.post([&ran, held](std::stop_token) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
}

// A queue's jobs run one at a time in the order posted, on the pool's threads:
// two queues over one pool go on side by side, and a held job of one holds only
// its own queue.
TEST(SerialQueue, KeepsItsOrderOnThePoolsThreadsAndHoldsNoThreadOfItsOwn) {
    auto pool = std::make_shared<WorkPool>("test-serial", 2);
    SerialQueue first(pool);
    SerialQueue second(pool);
    std::mutex mutex;
    std::map<char, std::vector<int>> order;
    std::map<char, int> atOnce;
    int mostAtOnce = 0;
    std::promise<void> firstHeld;
    std::promise<void> letGo;
    std::shared_future<void> going = letGo.get_future().share();
    std::atomic<int> ended = 0;
    const auto job = [&](char queue, int number) {
        return [&, queue, number](std::stop_token) {
            {
                const std::lock_guard lock(mutex);
                order[queue].push_back(number);
                mostAtOnce = std::max(mostAtOnce, ++atOnce[queue]);
            }
            if (queue == 'a' && number == 0) {
                firstHeld.set_value();
                (void)going.wait_for(hangBound);
            }
            {
                const std::lock_guard lock(mutex);
                --atOnce[queue];
            }
            ++ended;
        };
    };
    for (int number = 0; number < 5; ++number) first.post(job('a', number));
    ASSERT_EQ(firstHeld.get_future().wait_for(hangBound), std::future_status::ready);
    for (int number = 0; number < 5; ++number) second.post(job('b', number));
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        return order['b'].size() == 5;
    })) << "the other queue waited for a held job of the first";
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(order['a'], (std::vector<int>{0}));
    }
    letGo.set_value();
    ASSERT_TRUE(waitUntil([&] { return ended == 10; }));
    EXPECT_EQ(order['a'], (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(order['b'], (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_LE(testing::threadsNamed("test-serial"), 2U);
}

// Work shared inside a job of a pool whose every thread is taken ends: the
// job does it all itself rather than wait for helpers queued behind it. With
// threads to spare, helpers take part; every piece is done once either way.
TEST(WorkPool, WorkSharedInsideAJobNeverWaitsForJobsQueuedBehindIt) {
    for (const std::size_t width : {std::size_t{1}, std::size_t{4}}) {
        WorkPool pool("test-together", width);
        constexpr std::size_t pieces = 40;
        std::vector<std::atomic<int>> done(pieces);
        std::atomic<std::size_t> next = 0;
        std::mutex mutex;
        std::set<std::thread::id> threads;
        const std::function<void()> share = [&] {
            for (std::size_t piece = next++; piece < pieces; piece = next++) {
                ++done[piece];
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                if (threads.size() == 1) std::this_thread::sleep_for(1ms); // room for a helper to start
            }
        };
        std::promise<void> ended;
        pool.post([&](std::stop_token) {
            pool.helpTogether(3, share);
            ended.set_value();
        });
        ASSERT_EQ(ended.get_future().wait_for(hangBound), std::future_status::ready)
            << "a job sharing work on a pool of width " << width << " waited for helpers that could not start";
        for (std::size_t piece = 0; piece < pieces; ++piece) EXPECT_EQ(done[piece], 1) << "piece " << piece;
        if (width == 1) {
            EXPECT_EQ(threads.size(), 1U);
        }
    }
}

class OwnerWork : public ::testing::Test {
protected:
    QObject owner;
    WorkPool pool{"test-owner", 1};
};

// What a job's end without a result told: its sentence, or that it stopped.
std::string said(const JobFailure& failure) { return failure ? failure->sentence : "stopped"; }

// A job that holds until its stop comes, then ends as `end` says.
template <class End> auto heldUntilStopped(std::promise<void>& begun, End end) {
    return [&begun, end](std::stop_token stop) {
        begun.set_value();
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        (void)wake.wait_for(lock, stop, hangBound, [] { return false; });
        return end();
    };
}

// Results come back to the owner's thread by a queued call.
TEST_F(OwnerWork, AppliesEachResultOnTheOwnersThread) {
    BackgroundWork work(owner, {});
    std::vector<int> applied;
    std::thread::id ranOn;
    for (int number = 0; number < 3; ++number) {
        work.run(
            pool,
            [&, number](std::stop_token) {
                ranOn = std::this_thread::get_id();
                return number;
            },
            [&](int result) {
                EXPECT_EQ(QThread::currentThread(), owner.thread());
                applied.push_back(result);
            });
    }
    ASSERT_TRUE(waitUntil([&] { return work.runningCount() == 0; }));
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

// stopAll asks the running job to stop and waits for it alone: a job that has
// not started is dropped unrun, and no result is applied afterwards. It never
// waits for the pool's other jobs.
TEST_F(OwnerWork, StopAllWaitsOnlyForItsRunningJobAndDropsTheRest) {
    auto work = std::make_unique<BackgroundWork>(owner, nullptr);
    std::promise<void> started;
    std::atomic<bool> sawStop = false;
    work->run(
        pool,
        [&](std::stop_token stop) {
            started.set_value();
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            sawStop = wake.wait_for(lock, stop, hangBound, [] { return false; }) || stop.stop_requested();
            return 1;
        },
        [](int) { ADD_FAILURE() << "a stopped job's result was applied"; });
    ASSERT_EQ(started.get_future().wait_for(hangBound), std::future_status::ready);
    auto held = std::make_shared<int>(0);
    std::atomic<bool> ran = false;
    work->run(
        pool,
        [&ran, held](std::stop_token) {
            ran = true;
            return 2;
        },
        [](int) { ADD_FAILURE() << "a dropped job's result was applied"; });
    EXPECT_EQ(work->runningCount(), 2U);
    work->stopAll();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1) << "a dropped job still holds what it captured";
    work.reset();
    // The pool takes the dropped job's turn without running it, and goes on.
    std::promise<void> later;
    pool.post([&](std::stop_token) { later.set_value(); });
    ASSERT_EQ(later.get_future().wait_for(hangBound), std::future_status::ready);
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    EXPECT_FALSE(ran);
}

// A job that throws, on any kind of lane, fails as that job: its owner hears
// of it on its own thread, in our error's sentence or, for anything else, in a
// sentence of its own; nothing of it stays counted, and the lane runs the next
// job on the same thread. Work shared inside a job fails that job, whichever
// call threw.
TEST_F(OwnerWork, AJobThatThrowsFailsAloneAndItsLaneServesOn) {
    const std::string ours = "The picture could not be read.";
    const std::string generic = "Something went wrong in the background. Try again.";
    auto serialPool = std::make_shared<WorkPool>("test-serial", 1);
    SerialQueue serial(serialPool);
    WorkPool sharing("test-share", 2);
    // Work shared with one helper of `sharing`, which throws in the helper's call or the caller's.
    const auto shared = [&](bool helperThrows) {
        return [&sharing, helperThrows](std::stop_token) {
            const std::thread::id caller = std::this_thread::get_id();
            std::promise<void> helped;
            std::future<void> helping = helped.get_future();
            sharing.helpTogether(1, [&] {
                if (std::this_thread::get_id() == caller) {
                    if (!helperThrows) throw Error("The picture could not be read.");
                    (void)helping.wait_for(hangBound); // the helper's call throws meanwhile
                    return;
                }
                helped.set_value();
                if (helperThrows) throw std::runtime_error("a helper failed");
            });
            return 0;
        };
    };
    struct Case {
        std::string name;
        WorkLane& lane;
        std::function<int(std::stop_token)> work;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {"pool, our error", pool, [](std::stop_token) -> int { throw Error("The picture could not be read."); }, ours},
        {"pool, anything else", pool, [](std::stop_token) -> int { throw 42; }, generic},
        {"serial queue", serial, [](std::stop_token) -> int { throw std::bad_alloc(); }, generic},
        {"shared work, a helper's call", sharing, shared(true), generic},
        {"shared work, the caller's call", sharing, shared(false), ours},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> failures;
        BackgroundWork work(owner, [&](const JobFailure& failure) {
            EXPECT_EQ(QThread::currentThread(), owner.thread());
            failures.push_back(said(failure));
        });
        work.run(testCase.lane, testCase.work, [](int) { ADD_FAILURE() << "a failed job's result was applied"; });
        ASSERT_TRUE(waitUntil([&] { return work.runningCount() == 0; }));
        EXPECT_EQ(failures, std::vector<std::string>{testCase.sentence});
        std::optional<int> later;
        work.run(testCase.lane, [](std::stop_token) { return 7; }, [&](int result) { later = result; });
        ASSERT_TRUE(waitUntil([&] { return later.has_value(); }));
        EXPECT_EQ(later, 7);
    }
    EXPECT_EQ(testing::threadsNamed("test-owner"), 1U);
    EXPECT_EQ(testing::threadsNamed("test-serial"), 1U);

    // A job of its own kind fails the same way, and one a run or a post hands
    // its own failed tells that instead of the owner's; a bare job of a lane,
    // with no one to tell, leaves the lane serving.
    std::vector<std::string> told;
    BackgroundWork work(owner, [&](const JobFailure& failure) { told.push_back("owner: " + said(failure)); });
    work.post(pool, [](std::stop_token) { throw Error("The picture could not be read."); });
    ASSERT_TRUE(waitUntil([&] { return work.runningCount() == 0; }));
    work.run(
        pool, {}, [](std::stop_token) -> int { throw 42; }, [](int) {},
        [&](const JobFailure& failure) { told.push_back("run: " + said(failure)); });
    ASSERT_TRUE(waitUntil([&] { return work.runningCount() == 0; }));
    work.post(
        pool, {}, [](std::stop_token) { throw Error("The picture could not be read."); },
        [&](const JobFailure& failure) { told.push_back("post: " + said(failure)); });
    pool.post([](std::stop_token) { throw 42; });
    serial.post([](std::stop_token) { throw 42; });
    std::promise<void> pooled;
    std::promise<void> queued;
    pool.post([&](std::stop_token) { pooled.set_value(); });
    serial.post([&](std::stop_token) { queued.set_value(); });
    ASSERT_EQ(pooled.get_future().wait_for(hangBound), std::future_status::ready);
    ASSERT_EQ(queued.get_future().wait_for(hangBound), std::future_status::ready);
    ASSERT_TRUE(waitUntil([&] { return work.runningCount() == 0; }));
    EXPECT_EQ(told, (std::vector<std::string>{"owner: " + ours, "run: " + generic, "post: " + ours}));
}

// A job its caller's stop ended is heard on the owner's thread however it ended,
// on a pool or a serial queue: a result it returned is applied, and whatever it
// threw once stopped (Cancelled, a request cut short) tells its failed, or else
// the owner's, a stop with nothing to show. It counts no longer either way.
TEST_F(OwnerWork, AJobItsCallersStopEndedTellsItsEnd) {
    auto serialPool = std::make_shared<WorkPool>("test-serial", 1);
    SerialQueue serial(serialPool);
    struct Case {
        std::string name;
        WorkLane& lane;
        std::function<int()> end;
        enum class Handler { run, owner, post } handler;
        std::vector<std::string> told;
    };
    const auto cancelled = []() -> int { throw Cancelled(); };
    const auto cutShort = []() -> int { throw Error("The request was cut short."); };
    const std::vector<Case> cases{
        {"Cancelled, its own failed", pool, cancelled, Case::Handler::run, {"run: stopped"}},
        {"a request cut short, its own failed", pool, cutShort, Case::Handler::run, {"run: stopped"}},
        {"Cancelled, the owner's failed", pool, cancelled, Case::Handler::owner, {"owner: stopped"}},
        {"Cancelled, a post's failed", pool, cancelled, Case::Handler::post, {"post: stopped"}},
        {"Cancelled on a serial queue", serial, cancelled, Case::Handler::run, {"run: stopped"}},
        {"a result", pool, [] { return 1; }, Case::Handler::run, {"applied 1"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> told;
        const auto tell = [&](std::string who) {
            return [&told, who](const JobFailure& failure) {
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                told.push_back(who + ": " + said(failure));
            };
        };
        BackgroundWork work(owner, tell("owner"));
        std::stop_source callerStop;
        std::promise<void> begun;
        auto job = heldUntilStopped(begun, testCase.end);
        switch (testCase.handler) {
        case Case::Handler::run:
            work.run(testCase.lane, callerStop.get_token(), job, [&](int result) {
                told.push_back("applied " + std::to_string(result));
            }, tell("run"));
            break;
        case Case::Handler::owner:
            work.run(testCase.lane, callerStop.get_token(), job, [&](int) { told.push_back("applied"); });
            break;
        case Case::Handler::post:
            work.post(testCase.lane, callerStop.get_token(), [job](std::stop_token stop) mutable { (void)job(stop); },
                      tell("post"));
            break;
        }
        ASSERT_EQ(begun.get_future().wait_for(hangBound), std::future_status::ready);
        callerStop.request_stop();
        ASSERT_TRUE(waitUntil([&] { return work.runningCount() == 0; }));
        ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
        EXPECT_EQ(told, testCase.told);
    }
}

// A lane that has no thread for a job (its post threw) fails the job as one
// that threw: its failed hears the sentence, and nothing of it stays counted.
TEST_F(OwnerWork, AJobItsLaneCannotRunFailsAtOnce) {
    class NoThreadLane final : public WorkLane {
    public:
        void post(LaneJob) override {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
    } lane;
    std::vector<std::string> told;
    BackgroundWork work(owner, [&](const JobFailure& failure) { told.push_back("owner: " + said(failure)); });
    auto held = std::make_shared<int>(0);
    EXPECT_NO_THROW(work.run(
        lane, {}, [held](std::stop_token) { return 1; }, [&](int) { told.emplace_back("applied"); },
        [&](const JobFailure& failure) { told.push_back("run: " + said(failure)); }));
    EXPECT_NO_THROW(work.post(lane, [held](std::stop_token) {}));
    EXPECT_EQ(held.use_count(), 1) << "a job no lane took still holds what it captured";
    ASSERT_TRUE(waitUntil([&] { return work.runningCount() == 0; }));
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    const std::string generic = "Something went wrong in the background. Try again.";
    EXPECT_EQ(told, (std::vector<std::string>{"run: " + generic, "owner: " + generic}));
}

// Two threads post to one serial queue whose pool has no thread and can start
// none. The second post comes while the first is still handing the pool the
// queue's turn: whichever way that goes, each job is heard of, its post failing
// as the first's does, and none is dropped with the first's refused turn.
TEST_F(OwnerWork, ASerialQueueWhosePoolHasNoThreadFailsEveryJobPostedToIt) {
    std::mutex mutex;
    std::condition_variable changed;
    int starts = 0;
    bool secondPosted = false;
    const auto noThread = [&](std::function<void()>) -> std::thread {
        std::unique_lock lock(mutex);
        if (++starts == 1) {
            changed.notify_all();
            // Room for the second post to come meanwhile: it returns while the
            // refusal is still on its way, or waits for it.
            (void)changed.wait_for(lock, 250ms, [&] { return secondPosted; });
        }
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    auto noThreads = std::make_shared<WorkPool>("test-nothread", 1, noThread);
    SerialQueue serial(noThreads);
    std::vector<std::string> told;
    BackgroundWork work(owner, [&](const JobFailure& failure) { told.push_back(said(failure)); });
    auto held = std::make_shared<int>(0);
    const auto job = [&held] { return [held](std::stop_token) { return 0; }; };
    std::thread first([&] { work.run(serial, job(), [&](int) { told.emplace_back("applied"); }); });
    {
        std::unique_lock lock(mutex);
        (void)changed.wait_for(lock, hangBound, [&] { return starts > 0; });
    }
    work.run(serial, job(), [&](int) { told.emplace_back("applied"); });
    {
        const std::lock_guard lock(mutex);
        secondPosted = true;
        changed.notify_all();
    }
    first.join();
    ASSERT_TRUE(waitUntil([&] { return work.runningCount() == 0; }));
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    const std::string generic = "Something went wrong in the background. Try again.";
    EXPECT_EQ(told, (std::vector<std::string>{generic, generic})) << "a job its pool had no thread for ended unheard";
    EXPECT_EQ(held.use_count(), 1) << "a refused job still holds what it captured";
}

// A serial queue over a closed pool drops its jobs as the pool drops its own:
// those waiting in it when the pool closes and those posted afterwards, what
// they hold with them, so that nothing counts them and waitForJobs returns.
TEST_F(OwnerWork, ASerialQueueOverAClosedPoolDropsItsJobs) {
    auto serialPool = std::make_shared<WorkPool>("test-serial", 1);
    SerialQueue serial(serialPool);
    BackgroundWork work(owner, [](const JobFailure&) { ADD_FAILURE() << "a dropped job told its end"; });
    std::promise<void> begun;
    work.run(serial, heldUntilStopped(begun, [] { return 0; }), [](int) {});
    auto held = std::make_shared<int>(0);
    std::atomic<int> ran = 0;
    const auto job = [&ran, &held] {
        return [&ran, held](std::stop_token) {
            ++ran;
            return 0;
        };
    };
    work.run(serial, job(), [](int) {});
    work.run(serial, job(), [](int) {});
    ASSERT_EQ(begun.get_future().wait_for(hangBound), std::future_status::ready);
    serialPool->close();
    EXPECT_EQ(work.runningCount(), 0U) << "jobs waiting in the queue when its pool closed are still counted";
    work.run(serial, job(), [](int) {});
    serial.post([held](std::stop_token) {});
    ASSERT_EQ(work.runningCount(), 0U) << "jobs posted after the pool closed are still counted";
    work.waitForJobs();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(held.use_count(), 1) << "a dropped job still holds what it captured";
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
}

// A job of a window that throws shows its sentence as the model's notice, and
// the model counts nothing of it as running.
TEST(ModelWork, AWindowJobThatThrowsShowsItsFailure) {
    testing::ScratchFolder folder;
    TessaryModel model(ModelTestSupport::setupIn(folder));
    ASSERT_TRUE(ModelTestSupport::settled(model));
    model.runWindowWork([](std::stop_token) -> int { throw std::runtime_error("no thread"); },
                        [](int) { ADD_FAILURE() << "a failed job's result was applied"; });
    ASSERT_TRUE(ModelTestSupport::settled(model));
    EXPECT_EQ(model.dropNotice(), "Something went wrong in the background. Try again.");
}

// A window's job that its window stopped shows no sentence, whatever it threw
// once stopped, and ends through its failed.
TEST(ModelWork, AWindowJobItsWindowStoppedShowsNothing) {
    testing::ScratchFolder folder;
    TessaryModel model(ModelTestSupport::setupIn(folder));
    ASSERT_TRUE(ModelTestSupport::settled(model));
    std::stop_source window;
    std::promise<void> begun;
    std::optional<JobFailure> ended;
    model.runWindowWork(
        window.get_token(), heldUntilStopped(begun, []() -> int { throw Error("The request was cut short."); }),
        [](int) { ADD_FAILURE() << "a failed job's result was applied"; },
        [&](const JobFailure& failure) { ended = failure; });
    ASSERT_EQ(begun.get_future().wait_for(hangBound), std::future_status::ready);
    window.request_stop();
    ASSERT_TRUE(ModelTestSupport::settled(model));
    ASSERT_TRUE(ended.has_value()) << "the stopped job's end was not heard";
    EXPECT_FALSE(ended->has_value()) << "a stopped job told the sentence " << (*ended)->sentence;
    EXPECT_EQ(model.dropNotice(), std::optional<std::string>());
}

// What a worker made is freed on the lane releases go to, not by the caller;
// with none, where it is let go.
TEST(FreeOffMainThread, FreesOnTheReleaseLane) {
    struct Made {
        std::shared_ptr<std::promise<std::thread::id>> freedOn;
        Made(Made&&) noexcept = default;
        explicit Made(std::shared_ptr<std::promise<std::thread::id>> promise) : freedOn(std::move(promise)) {}
        ~Made() {
            if (freedOn) freedOn->set_value(std::this_thread::get_id());
        }
    };
    auto pool = std::make_shared<WorkPool>("test-release", 1);
    {
        const ReleaseLane releases(pool);
        auto promise = std::make_shared<std::promise<std::thread::id>>();
        std::future<std::thread::id> freed = promise->get_future();
        freeOffMainThread(Made(std::move(promise)));
        ASSERT_EQ(freed.wait_for(hangBound), std::future_status::ready);
        EXPECT_NE(freed.get(), std::this_thread::get_id());

        // Shared, it is freed there once its last holder on this thread lets it go.
        auto sharedPromise = std::make_shared<std::promise<std::thread::id>>();
        std::future<std::thread::id> sharedFreed = sharedPromise->get_future();
        auto shared = makeFreedOffMainThread<Made>(std::move(sharedPromise));
        auto holder = shared;
        shared.reset();
        EXPECT_EQ(sharedFreed.wait_for(0s), std::future_status::timeout) << "freed while still held";
        holder.reset();
        ASSERT_EQ(sharedFreed.wait_for(hangBound), std::future_status::ready);
        EXPECT_NE(sharedFreed.get(), std::this_thread::get_id());
    }
    auto promise = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> freed = promise->get_future();
    freeOffMainThread(Made(std::move(promise)));
    ASSERT_EQ(freed.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(freed.get(), std::this_thread::get_id());
}

} // namespace
} // namespace tessary

#pragma once

#include "Platform/ThreadPool.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

namespace tessary {

// A job run off the main thread. Its token is asked to stop when the pool that
// runs it closes.
using LaneJob = ExecutorJob;

// Where jobs run off the main thread: a pool, or a serial queue over one. The
// core's executor, so that a lane is also where the core's operations run their
// side work (a parse's read-ahead hints and Cluster reads, a save's picture
// render), taking turns with the lane's other jobs. post: any thread; never
// blocks on a job; a job posted once the pool has closed is dropped unrun; one
// that finds no thread of the pool, when none can be started, is dropped and
// the start's std::system_error thrown (ThreadPool::post).
using WorkLane = Executor;

// A fixed number of threads of our own that take jobs first in, first out (a
// ThreadPool that drops its waiting jobs when it closes). Threads start as jobs
// arrive and no thread is idle, never more than the width, and then stay until
// the pool closes, so that no thread is started or joined per job. Each is
// named (pthread_setname_np) so that a profile tells the pools apart. Not Qt's
// global pool: Qt's raster engine cuts a window's large fills into tasks there
// and waits for them.
//
// A job that throws ends as that job: its thread serves on.
//
// A job must never wait for another job of its pool (or of a serial queue over
// it): with every thread so waiting, the job waited for would never start.
// helpTogether (the core's SideJobs over the pool) is how a job shares work
// with other threads of its pool.
class WorkPool final : public WorkLane {
public:
    // name: at most 15 bytes are kept (the kernel's limit). width: at least 1.
    // start: how its threads start (tests hand one the system refuses).
    WorkPool(std::string name, std::size_t width, ThreadPool::ThreadStart start = {});
    // Closes it.
    ~WorkPool() override;
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void post(LaneJob job) override;

    // Asks the running jobs to stop, drops the waiting ones (destroyed on the
    // calling thread), waits for the running ones and joins the threads. For
    // the owner's teardown; a job of the pool that closes it or lets it go is
    // let go unjoined (ThreadPool::close), and none of ours does.
    void close();

    [[nodiscard]] std::size_t width() const noexcept { return threads_.width(); }

    // Runs `share` on the calling thread and, beside it, in up to `helpers`
    // jobs of this pool that start while the caller's call still runs; every
    // call takes the next piece of work until none is left (share must return
    // then). Returns once every call that began has returned. A helper that
    // starts later returns at once, so the caller never waits for a job that
    // has not started: safe inside a job of this pool, and with every other
    // thread of the pool busy the caller simply does all the work itself.
    // What a call threw is thrown here once every call has returned.
    void helpTogether(std::size_t helpers, const std::function<void()>& share);

private:
    ThreadPool threads_;
};

// Jobs run one at a time in the order posted, on the threads of a pool; it
// holds no thread of its own. Each job is a job of the pool of its own, so the
// queue's jobs take turns with the pool's others. A job of the queue must not
// wait for a later one. Where the pool drops a turn of the queue (once it has
// closed), the jobs waiting in the queue are dropped unrun with it, and so is
// each job posted afterwards, as the pool drops its own. A post that finds the
// pool with no thread, and none to start, throws as the pool's own post does
// and drops only its own job: a post made meanwhile waits for that answer
// (never for a job), so that no job is dropped after its post has returned.
class SerialQueue final : public WorkLane {
public:
    explicit SerialQueue(std::shared_ptr<WorkPool> pool);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(LaneJob job) override;

private:
    struct State;
    class Turn;
    static void runNext(const std::shared_ptr<State>& state, std::stop_token stop);

    std::shared_ptr<WorkPool> pool_;
    std::shared_ptr<State> state_;
};

} // namespace tessary

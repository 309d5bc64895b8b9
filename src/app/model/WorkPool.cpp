#include "model/WorkPool.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tessary {
namespace {

// A job that throws ends as that job, and its thread takes the next one. A job
// with an owner to tell runs through BackgroundWork, which tells it; a bare job
// has no one, so what it threw goes no further.
void runCaught(LaneJob& job, const std::stop_token& stop) {
    try {
        job(stop);
    } catch (...) {
    }
}

} // namespace

WorkPool::WorkPool(std::string name, std::size_t width, ThreadPool::ThreadStart start)
    : threads_(std::move(name), width, ThreadPool::WaitingAtClose::dropped, std::move(start)) {}

WorkPool::~WorkPool() { close(); }

void WorkPool::post(LaneJob job) { threads_.post(std::move(job)); }

void WorkPool::close() { threads_.close(); }

void WorkPool::helpTogether(std::size_t helpers, const std::function<void()>& share) {
    // Every call takes pieces until none is left; what the first call that threw
    // threw fails the work, once every call that began has returned.
    std::mutex mutex;
    std::exception_ptr thrown;
    const auto call = [&] {
        try {
            share();
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!thrown) thrown = std::current_exception();
        }
    };
    {
        // Helpers that start once the caller's call has returned do nothing, and
        // the caller waits only for those that began.
        SideJobs side(Helpers{.executor = this, .jobs = helpers}, helpers, [&call](std::stop_token) { call(); });
        call();
    }
    if (thrown) std::rethrow_exception(thrown);
}

struct SerialQueue::State {
    WorkPool* pool; // alive while a job of the queue runs on it
    std::mutex mutex;
    std::condition_variable handed;
    std::deque<LaneJob> jobs;
    bool active = false; // a turn of the queue is posted to the pool or runs there
    // The thread whose post is handing the pool the queue's turn, which the pool
    // may yet refuse for want of a thread.
    std::optional<std::thread::id> handing;
};

// The queue's turn on the pool: runs its next job. A turn the pool drops unrun
// takes the queue's waiting jobs with it, unrun too, so that none waits for a
// turn that never comes and the next job posted asks the pool again. Once the
// pool has closed that is any job, dropped as the pool drops its own; a turn
// the pool refuses for want of a thread holds only the job of the post it
// throws from (post).
class SerialQueue::Turn {
public:
    explicit Turn(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Turn(Turn&& other) noexcept : state_(std::move(other.state_)) {}
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
        if (!state_) return;
        std::deque<LaneJob> dropped;
        {
            const std::lock_guard lock(state_->mutex);
            dropped = std::exchange(state_->jobs, {});
            state_->active = false;
        }
        // What the jobs hold goes here, outside the lock.
    }
    void run(std::stop_token stop) { runNext(std::exchange(state_, {}), std::move(stop)); }

private:
    std::shared_ptr<State> state_;
};

SerialQueue::SerialQueue(std::shared_ptr<WorkPool> pool) : pool_(std::move(pool)), state_(std::make_shared<State>()) {
    state_->pool = pool_.get();
}

void SerialQueue::post(LaneJob job) {
    {
        std::unique_lock lock(state_->mutex);
        // A job that joined a turn the pool then refused would go with it after
        // its own post had returned, heard of by no one: it waits until the pool
        // has taken or refused the turn (a thread's start, never a job). Not on
        // the handing thread itself: a dropped job's end may post again.
        state_->handed.wait(lock, [&] {
            return !state_->handing || *state_->handing == std::this_thread::get_id();
        });
        state_->jobs.push_back(std::move(job));
        if (state_->active) return;
        state_->active = true;
        state_->handing = std::this_thread::get_id();
    }
    const auto handed = [this] {
        {
            const std::lock_guard lock(state_->mutex);
            state_->handing.reset();
        }
        state_->handed.notify_all();
    };
    try {
        pool_->post([turn = Turn(state_)](std::stop_token stop) mutable { turn.run(std::move(stop)); });
    } catch (...) {
        handed();
        throw;
    }
    handed();
}

// One job, then the next turn posted behind the pool's other jobs, not run
// here: a long queue must not hold a thread of the pool for all of its jobs.
void SerialQueue::runNext(const std::shared_ptr<State>& state, std::stop_token stop) {
    LaneJob job;
    {
        const std::lock_guard lock(state->mutex);
        job = std::move(state->jobs.front());
        state->jobs.pop_front();
    }
    runCaught(job, stop);
    job = nullptr;
    {
        const std::lock_guard lock(state->mutex);
        if (state->jobs.empty()) {
            state->active = false;
            return;
        }
    }
    state->pool->post([turn = Turn(state)](std::stop_token next) mutable { turn.run(std::move(next)); });
}

} // namespace tessary

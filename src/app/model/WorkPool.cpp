#include "model/WorkPool.hpp"

#include <exception>
#include <mutex>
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

WorkPool::WorkPool(std::string name, std::size_t width)
    : threads_(std::move(name), width, ThreadPool::WaitingAtClose::dropped) {}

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
    std::deque<LaneJob> jobs;
    bool active = false; // a job of the queue is posted to the pool or runs there
};

SerialQueue::SerialQueue(std::shared_ptr<WorkPool> pool) : pool_(std::move(pool)), state_(std::make_shared<State>()) {
    state_->pool = pool_.get();
}

void SerialQueue::post(LaneJob job) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
        if (state_->active) return;
        state_->active = true;
    }
    pool_->post([state = state_](std::stop_token stop) { runNext(state, std::move(stop)); });
}

// One job, then the next one posted behind the pool's other jobs, not run here:
// a long queue must not hold a thread of the pool for all of its jobs.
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
    state->pool->post([state](std::stop_token next) { runNext(state, std::move(next)); });
}

} // namespace tessary

#include "Platform/ThreadPool.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace tessary {

ThreadPool::ThreadPool(std::string name, std::size_t width, WaitingAtClose waiting, ThreadStart start)
    : width_(std::max<std::size_t>(1, width)),
      start_(start ? std::move(start) : [](std::function<void()> serve) { return std::thread(std::move(serve)); }),
      state_(std::make_shared<State>()) {
    state_->name = name.substr(0, 15);
    state_->waitingAtClose = waiting;
    // A thread started is always kept: a list that could not grow would lose it unjoined.
    state_->threads.reserve(width_);
}

ThreadPool::~ThreadPool() { close(); }

void ThreadPool::post(ExecutorJob job) {
    std::unique_lock lock(state_->mutex);
    if (state_->closed) {
        lock.unlock();
        return; // the job goes with this call, outside the lock
    }
    state_->jobs.push_back(std::move(job));
    if (state_->jobs.size() > state_->idle && state_->threads.size() < width_) {
        try {
            // The thread holds the state, not the pool: a job may let the pool go.
            state_->threads.push_back(start_([state = state_] { serve(state); }));
        } catch (const std::system_error&) {
            // The threads there take the job in turn; with none, nothing ever would.
            if (state_->threads.empty()) {
                ExecutorJob refused = std::move(state_->jobs.back());
                state_->jobs.pop_back();
                lock.unlock();
                refused = nullptr; // what it holds goes outside the lock
                throw;
            }
        }
    }
    lock.unlock();
    state_->wake.notify_one();
}

void ThreadPool::serve(const std::shared_ptr<State>& state) {
    (void)::pthread_setname_np(::pthread_self(), state->name.c_str());
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        state->wake.wait(lock, [&] { return !state->jobs.empty() || state->closed; });
        --state->idle;
        if (state->jobs.empty()) return; // closed, and every job run
        runFirst(*state, lock);
    }
}

void ThreadPool::runFirst(State& state, std::unique_lock<std::mutex>& lock) {
    ExecutorJob job = std::move(state.jobs.front());
    state.jobs.pop_front();
    lock.unlock();
    try {
        job(state.stop.get_token());
    } catch (...) {
        // A job's failure is its poster's to hear of; the thread serves on.
    }
    // What it holds goes before the next job; it may hold the pool's last
    // owner, so that the pool object is gone after this, the state not.
    job = nullptr;
    lock.lock();
}

void ThreadPool::close() {
    std::vector<std::thread> threads;
    std::deque<ExecutorJob> dropped;
    {
        const std::lock_guard lock(state_->mutex);
        state_->closed = true;
        if (state_->waitingAtClose == WaitingAtClose::dropped) dropped = std::exchange(state_->jobs, {});
        threads = std::exchange(state_->threads, {});
    }
    dropped.clear(); // what the unrun jobs hold goes here, outside the lock
    state_->stop.request_stop();
    state_->wake.notify_all();
    for (auto& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach(); // a job of the pool closes it: its thread ends once that job has gone
        } else {
            thread.join();
        }
    }
    // Jobs that no thread was left to take.
    std::unique_lock lock(state_->mutex);
    while (!state_->jobs.empty()) runFirst(*state_, lock);
}

} // namespace tessary

#include "Platform/ThreadPool.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace tessary {

ThreadPool::ThreadPool(std::string name, std::size_t width, WaitingAtClose waiting)
    : name_(name.substr(0, 15)), width_(std::max<std::size_t>(1, width)), waitingAtClose_(waiting) {}

ThreadPool::~ThreadPool() { close(); }

void ThreadPool::post(ExecutorJob job) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        lock.unlock();
        return; // the job goes with this call, outside the lock
    }
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && threads_.size() < width_) {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // None to be had now: the threads there are take the job, the next post starts one, or close() runs or drops it.
        }
    }
    lock.unlock();
    wake_.notify_one();
}

void ThreadPool::serve() {
    (void)::pthread_setname_np(::pthread_self(), name_.c_str());
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return !jobs_.empty() || closed_; });
        --idle_;
        if (jobs_.empty()) return; // closed, and every job run
        runFirst(lock);
    }
}

void ThreadPool::runFirst(std::unique_lock<std::mutex>& lock) {
    ExecutorJob job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
        job(stop_.get_token());
    } catch (...) {
        // A job's failure is its poster's to hear of; the thread serves on.
    }
    job = nullptr; // what it holds goes before the next job
    lock.lock();
}

void ThreadPool::close() {
    std::vector<std::thread> threads;
    std::deque<ExecutorJob> dropped;
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        if (waitingAtClose_ == WaitingAtClose::dropped) dropped = std::exchange(jobs_, {});
        threads = std::move(threads_);
        threads_.clear();
    }
    dropped.clear(); // what the unrun jobs hold goes here, outside the lock
    stop_.request_stop();
    wake_.notify_all();
    for (auto& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
    // Jobs that no thread was left to take.
    std::unique_lock lock(mutex_);
    while (!jobs_.empty()) runFirst(lock);
}

} // namespace tessary

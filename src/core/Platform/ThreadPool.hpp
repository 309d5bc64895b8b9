#pragma once

#include "Platform/Executor.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tessary {

// The core's own threads, for work whose caller hands it none: at most `width`
// threads, started as jobs arrive while none is idle and then kept until the
// pool closes, taking jobs first in, first out; nothing is started or joined
// per job. Each is named (at most 15 bytes of the name are kept) so that a
// profile tells them apart.
class ThreadPool final : public Executor {
public:
    ThreadPool(std::string name, std::size_t width);
    // Closes it.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // A job posted once the pool has closed is dropped unrun.
    void post(ExecutorJob job) override;

    // Asks every job to stop, runs those still waiting (their tokens already
    // stopped, so that whoever waits for one hears its end) and joins the
    // threads. Not from a job of the pool.
    void close();

private:
    void serve();
    // Runs the first job waiting, outside the lock.
    void runFirst(std::unique_lock<std::mutex>& lock);

    const std::string name_;
    const std::size_t width_;
    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ExecutorJob> jobs_;
    std::size_t idle_ = 0;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tessary

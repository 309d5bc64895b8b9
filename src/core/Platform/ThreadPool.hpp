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

// Threads of our own: at most `width` threads, started as jobs arrive while
// none is idle and then kept until the pool closes, taking jobs first in, first
// out; nothing is started or joined per job. Each is named (at most 15 bytes of
// the name are kept) so that a profile tells them apart. A job that throws ends
// as that job: its thread serves on. The core's own (the TMDB client's
// requests, Executor::shared) and, under WorkPool, the application's lanes.
class ThreadPool final : public Executor {
public:
    // What a close does with the jobs no thread has taken yet.
    enum class WaitingAtClose {
        run,     // run on the closing thread, their tokens already stopped, so whoever waits for one hears its end
        dropped, // destroyed unrun on the closing thread
    };

    ThreadPool(std::string name, std::size_t width, WaitingAtClose waiting = WaitingAtClose::run);
    // Closes it.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // A job posted once the pool has closed is dropped unrun.
    void post(ExecutorJob job) override;

    // Asks every job to stop, waits for the running ones and joins the
    // threads, and runs or drops those still waiting (WaitingAtClose). A job
    // never closes its own pool; were it to, its thread is let go unjoined.
    void close();

    [[nodiscard]] std::size_t width() const noexcept { return width_; }

private:
    void serve();
    // Runs the first job waiting, outside the lock.
    void runFirst(std::unique_lock<std::mutex>& lock);

    const std::string name_;
    const std::size_t width_;
    const WaitingAtClose waitingAtClose_;
    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ExecutorJob> jobs_;
    std::size_t idle_ = 0;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tessary

#pragma once

#include "Platform/Executor.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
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
        run,     // run, their tokens stopped, by the pool's threads before they end (by the closing thread
                 // when none is left), so whoever waits for one hears its end
        dropped, // destroyed unrun on the closing thread
    };
    // Starts one thread of the pool running `serve`, or throws std::system_error
    // when the system gives none, as std::thread's constructor does (which is
    // what the pool uses when given none).
    using ThreadStart = std::function<std::thread(std::function<void()> serve)>;

    ThreadPool(std::string name, std::size_t width, WaitingAtClose waiting = WaitingAtClose::run,
               ThreadStart start = {});
    // Closes it.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // A job posted once the pool has closed is dropped unrun. A job that finds
    // no thread of the pool, when none can be started, is not kept for one that
    // may never come: it is destroyed unrun and the thread's start failure is
    // thrown (std::system_error). With a thread of the pool there, it waits its turn.
    void post(ExecutorJob job) override;

    // Asks every job to stop, waits for the running ones and joins the
    // threads, and runs or drops those still waiting (WaitingAtClose).
    // Idempotent. A job of the pool may close it, or let it go (its captures
    // holding the pool's last owner): its own thread is then let go unjoined,
    // and ends once that job has gone, touching nothing of the pool object.
    void close();

    [[nodiscard]] std::size_t width() const noexcept { return width_; }

private:
    // What the threads share with the pool object, which may go first.
    struct State {
        std::string name;
        WaitingAtClose waitingAtClose;
        std::stop_source stop;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<ExecutorJob> jobs;
        std::size_t idle = 0;
        bool closed = false;
        std::vector<std::thread> threads;
    };
    static void serve(const std::shared_ptr<State>& state);
    // Runs the first job waiting, outside the lock.
    static void runFirst(State& state, std::unique_lock<std::mutex>& lock);

    const std::size_t width_;
    const ThreadStart start_;
    const std::shared_ptr<State> state_;
};

} // namespace tessary

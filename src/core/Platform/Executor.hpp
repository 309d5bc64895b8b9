#pragma once

#include "Platform/Cores.hpp"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace tessary {

// A job run beside the thread that posted it. Its token is asked to stop when
// what runs it closes.
using ExecutorJob = std::move_only_function<void(std::stop_token)>;

// Where the core runs work beside a calling thread: threads its caller owns
// (the application's pools), or the core's own (ThreadPool). A job may start
// late, behind others, or never (an executor that closes may drop it), so
// whoever posts one never waits for it before it has started: SideJobs.
class Executor {
public:
    virtual ~Executor() = default;
    // Any thread; never blocks on a job. Throws (std::system_error) when it
    // has no thread to run the job and can start none; the job is then
    // destroyed unrun, as one an executor drops.
    virtual void post(ExecutorJob job) = 0;

    // The core's own for tools and tests: a ThreadPool "tessary-helper" of
    // Cores::helperThreads(4) threads, started as jobs arrive, joined when the
    // process ends. The application hands its own pools instead.
    [[nodiscard]] static Executor& shared();
};

// Where an operation may run work beside its calling thread, and how many jobs
// it may post there at once (Cores::ownChoice: as many as it would like,
// bounded by Cores::helperThreads). Without an executor, or with no jobs, the
// calling thread does all of it.
struct Helpers {
    Executor* executor = &Executor::shared();
    std::size_t jobs = Cores::ownChoice;

    [[nodiscard]] static Helpers none() noexcept { return {.executor = nullptr, .jobs = 0}; }
    // The jobs an operation that would like `wanted` posts.
    [[nodiscard]] std::size_t jobsFor(std::size_t wanted) const noexcept {
        return executor == nullptr ? 0 : Cores::helpersFor(jobs, wanted);
    }
    // The same helpers, one job fewer (none stays none).
    [[nodiscard]] Helpers lessOne() const noexcept {
        return {.executor = executor, .jobs = jobs == Cores::ownChoice || jobs == 0 ? jobs : jobs - 1};
    }
};

// Jobs that share a calling thread's work while it runs: each job posted calls
// `work` only if it starts before end(), and end() (or going away) asks the
// ones running to stop and waits for them alone. The caller never waits for a
// job that has not started, so it is safe inside a job of the same executor:
// with every other thread of it busy, the caller simply does all the work
// itself. `work` is called on several threads at once, must take its share in
// turn from what is left (the caller takes the rest), and ends at its stop; a
// failure it throws is dropped, the work left to the caller.
class SideJobs {
public:
    SideJobs() = default;
    SideJobs(Helpers helpers, std::size_t wanted, std::function<void(std::stop_token)> work);
    ~SideJobs() { end(); }
    SideJobs(const SideJobs&) = delete;
    SideJobs& operator=(const SideJobs&) = delete;

    // Returns once no job runs `work` and none will. Idempotent.
    void end() noexcept;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        std::size_t inside = 0;
        bool over = false;
        std::stop_source stop;
        std::function<void(std::stop_token)> work;
    };
    std::shared_ptr<State> state_;
};

// One result worked out beside the calling thread, which takes it later: by a
// job of the executor when one starts in time, else by the caller as it takes
// it. A job under way is waited for; one that starts later does nothing, and
// neither runs once this has gone. The work runs once, on one thread.
template <typename Result>
class SideResult {
public:
    SideResult(Executor& executor, std::function<Result()> work)
        : state_(std::make_shared<State>()) {
        state_->work = std::move(work);
        jobs_.emplace(Helpers{.executor = &executor, .jobs = 1}, 1, [state = state_](std::stop_token) { state->run(); });
    }
    // The result, or what the work threw; once only.
    [[nodiscard]] Result take() {
        state_->run();
        jobs_.reset(); // a job that claimed the work has finished it
        if (state_->failure) std::rethrow_exception(state_->failure);
        return std::move(*state_->result);
    }

private:
    struct State {
        std::mutex mutex;
        bool claimed = false;
        std::function<Result()> work;
        std::optional<Result> result;
        std::exception_ptr failure;
        void run() noexcept {
            {
                const std::lock_guard lock(mutex);
                if (std::exchange(claimed, true)) return;
            }
            try {
                result.emplace(work());
            } catch (...) {
                failure = std::current_exception();
            }
        }
    };
    std::shared_ptr<State> state_;
    std::optional<SideJobs> jobs_; // after the state: ends first
};

} // namespace tessary

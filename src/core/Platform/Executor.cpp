/*
 * Shares one piece of work between the calling thread and jobs posted to an executor. The
 * constructor posts the jobs, which meet the caller only through a reference-counted State; end()
 * closes that state to late starters, asks the running jobs to stop and waits until the count
 * inside is zero.
 */
#include "Platform/Executor.hpp"

#include "Platform/ThreadPool.hpp"

namespace tessary {

Executor& Executor::shared() {
    static ThreadPool pool("tessary-helper", Cores::helperThreads(4, Cores::usable()));
    return pool;
}

SideJobs::SideJobs(Helpers helpers, std::size_t wanted, std::function<void(std::stop_token)> work) {
    const std::size_t jobs = helpers.jobsFor(wanted);
    if (jobs == 0) return;
    state_ = std::make_shared<State>();
    state_->work = std::move(work);
    for (std::size_t job = 0; job < jobs; ++job) {
        // The job holds its own reference to the state, so one that starts after the SideJobs has
        // gone can still lock the mutex, see over and leave without touching work.
        auto share = [state = state_](std::stop_token executorStop) {
            {
                const std::lock_guard lock(state->mutex);
                if (state->over) return;
                ++state->inside;
            }
            {
                // All the jobs share one stop source, so an executor stopping any running job
                // stops its siblings too.
                const std::stop_callback relay(executorStop, [&state] { state->stop.request_stop(); });
                try {
                    state->work(state->stop.get_token());
                } catch (...) {
                    // What it did not finish is the caller's to do.
                }
            }
            {
                const std::lock_guard lock(state->mutex);
                --state->inside;
            }
            state->ended.notify_all();
        };
        try {
            helpers.executor->post(std::move(share));
        } catch (...) {
            return; // fewer helpers: the caller does more itself
        }
    }
}

void SideJobs::end() noexcept {
    if (!state_) return;
    {
        const std::lock_guard lock(state_->mutex);
        state_->over = true;
    }
    // Outside the lock: the stop runs the callbacks the work has registered.
    state_->stop.request_stop();
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->inside == 0; });
}

} // namespace tessary

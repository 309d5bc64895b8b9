#include "Platform/ContinuousClock.hpp"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace tessary::ContinuousClock {
namespace {

// The steady clock a condition variable waits on stops during a suspend; each
// step is short, so the deadline on the continuous clock is seen soon after a wake.
constexpr std::chrono::milliseconds longestStep{250};

} // namespace

std::chrono::nanoseconds now() noexcept {
    timespec time{};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

bool sleep(std::chrono::nanoseconds delay, std::stop_token stop) {
    const auto deadline = now() + delay;
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    while (!stop.stop_requested()) {
        const auto remaining = deadline - now();
        if (remaining <= std::chrono::nanoseconds::zero()) return true;
        const auto step = std::min<std::chrono::nanoseconds>(remaining, longestStep);
        // Nothing notifies: the wait ends by its time or, at once, by the stop.
        (void)woken.wait_for(lock, stop, step, [] { return false; });
    }
    return false;
}

} // namespace tessary::ContinuousClock

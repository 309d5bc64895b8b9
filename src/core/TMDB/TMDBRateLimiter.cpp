/*
 * Makes callers wait for two things in turn: a counted permit, handed over in queue order, and
 * room for one more start in a sliding time window. One mutex guards the permit count, the queue
 * and the recorded starts. withPermit takes the permit first and holds it through the window wait,
 * so a stop there still releases it to the next in line.
 */
#include "TMDB/TMDBRateLimiter.hpp"

#include "Platform/ContinuousClock.hpp"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

double clampedWindow(double seconds) {
    // NaN needs its own test because it compares false with everything. Infinity falls through to
    // the maximum.
    if (std::isnan(seconds) || seconds < 0.01) return 0.01;
    return std::min(seconds, TMDBRateLimiter::maximumWindowSeconds);
}

} // namespace

TMDBRateLimiter::Timing TMDBRateLimiter::systemTiming() {
    return Timing{
        .now =
            [] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            },
        .sleep = &ContinuousClock::sleep,
    };
}

TMDBRateLimiter::TMDBRateLimiter(std::int64_t maxConcurrent, std::int64_t maxPerSecond, double windowSeconds,
                                 Timing timing)
    : maxConcurrent_(std::max<std::int64_t>(maxConcurrent, 1)),
      maxPerSecond_(std::max<std::int64_t>(maxPerSecond, 1)),
      windowSeconds_(clampedWindow(windowSeconds)),
      timing_(std::move(timing)) {}

std::int64_t TMDBRateLimiter::activeCount() const {
    const std::lock_guard lock(mutex_);
    return activeCount_;
}

std::size_t TMDBRateLimiter::waitingCount() const {
    const std::lock_guard lock(mutex_);
    return waiters_.size();
}

void TMDBRateLimiter::acquireConcurrencySlot(const std::stop_token& stop) {
    // The only point at which a request for a permit notices a stop: once
    // queued, a thread keeps its place.
    if (stop.stop_requested()) throw Cancelled();
    std::unique_lock lock(mutex_);
    if (activeCount_ < maxConcurrent_) {
        ++activeCount_;
        return;
    }
    // Lives on this thread's stack while the queue holds its address, so the function must not
    // leave before the permit is granted and the entry popped.
    Waiter waiter;
    waiters_.push_back(&waiter);
    // The permit arrives already counted.
    waiter.woken.wait(lock, [&] { return waiter.granted; });
}

void TMDBRateLimiter::releaseConcurrencySlot() noexcept {
    const std::lock_guard lock(mutex_);
    if (!waiters_.empty()) {
        Waiter* next = waiters_.front();
        waiters_.pop_front();
        // activeCount_ stays as it is on a handover: with a limit of 2 and both permits held, it
        // remains 2, so a newcomer still has to queue.
        next->granted = true;
        // Notified under the lock: the waiter, and so its condition variable,
        // cannot be gone before this returns.
        next->woken.notify_one();
        return;
    }
    // A release without an acquire is absorbed.
    activeCount_ = std::max<std::int64_t>(activeCount_ - 1, 0);
}

void TMDBRateLimiter::waitForRateWindow(const std::stop_token& stop) {
    for (;;) {
        if (stop.stop_requested()) throw Cancelled();
        double pause = 0;
        {
            const std::lock_guard lock(mutex_);
            const double now = timing_.now();
            std::erase_if(recentStarts_, [&](double start) { return now - start >= windowSeconds_; });
            if (static_cast<std::int64_t>(recentStarts_.size()) < maxPerSecond_) {
                recentStarts_.push_back(now);
                return;
            }
            // With a limit of 2, a 1 s window and starts at 10.0 and 10.4, a thread arriving at
            // 10.7 sleeps 0.3 s, until the oldest start expires. The floor of 0.005 s prevents a
            // busy loop. The room may be taken meanwhile, hence the recheck.
            pause = std::max(windowSeconds_ - (now - recentStarts_.front()), 0.005);
        }
        const auto duration = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(pause));
        if (!timing_.sleep(duration, stop)) throw Cancelled();
    }
}

} // namespace tessary

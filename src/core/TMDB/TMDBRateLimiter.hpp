#pragma once

#include "Platform/Error.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <utility>

namespace tessary {

// Holds the TMDB traffic of the whole application to two limits at once: a
// number of requests in flight, and a number of request starts within a
// sliding window. Every attempt the TMDB client sends, retries included, runs
// inside one permit. Any thread may ask; asking blocks.
//
// Permits go strictly in the order asked for: a release hands its permit to the
// first waiting thread, and a newcomer never overtakes. A thread holding a
// permit then waits until the window has room for its start; such threads are
// not queued, each sleeps by itself and competes again on waking. Nothing
// sleeps or waits on the window while holding the limiter's lock.
class TMDBRateLimiter {
public:
    // The limiter's sense of time: a monotonic clock in seconds and an
    // interruptible sleep. Tests put a fake clock here.
    struct Timing {
        std::function<double()> now;
        // Sleeps for the duration; false when the stop came first.
        std::function<bool(std::chrono::nanoseconds, std::stop_token)> sleep;
    };
    // steady_clock, and ContinuousClock::sleep, which a stop ends at once.
    [[nodiscard]] static Timing systemTiming();

    // The longest window: a longer one, or one that is not finite, is this.
    static constexpr double maximumWindowSeconds = 3'600;

    // Limits below 1 are raised to 1; a window below 0.01 s, or not a number, is
    // 0.01 s.
    TMDBRateLimiter(std::int64_t maxConcurrent, std::int64_t maxPerSecond, double windowSeconds,
                    Timing timing = systemTiming());
    TMDBRateLimiter(const TMDBRateLimiter&) = delete;
    TMDBRateLimiter& operator=(const TMDBRateLimiter&) = delete;

    [[nodiscard]] std::int64_t maxConcurrent() const noexcept { return maxConcurrent_; }
    [[nodiscard]] std::int64_t maxPerSecond() const noexcept { return maxPerSecond_; }
    [[nodiscard]] double windowSeconds() const noexcept { return windowSeconds_; }

    // Runs the work inside one permit and returns what it returns: waits for a
    // permit, then for room in the window, then runs the work and gives the
    // permit back whatever happens. Throws the work's failure, or Cancelled when
    // the stop is seen: before asking for a permit, or at the window (a thread
    // queued for a permit keeps its place when stopped, takes its permit in
    // turn and fails at the window, passing the permit on).
    template <typename Work>
    auto withPermit(std::stop_token stop, Work&& work) -> decltype(work()) {
        acquireConcurrencySlot(stop);
        const Release release{*this};
        waitForRateWindow(stop);
        return std::forward<Work>(work)();
    }

    // Permits held now, and threads queued for one; for tests.
    [[nodiscard]] std::int64_t activeCount() const;
    [[nodiscard]] std::size_t waitingCount() const;

private:
    struct Waiter {
        std::condition_variable woken;
        bool granted = false;
    };
    struct Release {
        TMDBRateLimiter& limiter;
        explicit Release(TMDBRateLimiter& owner) noexcept : limiter(owner) {}
        Release(const Release&) = delete;
        Release& operator=(const Release&) = delete;
        ~Release() { limiter.releaseConcurrencySlot(); }
    };

    void acquireConcurrencySlot(const std::stop_token& stop);
    void releaseConcurrencySlot() noexcept;
    void waitForRateWindow(const std::stop_token& stop);

    const std::int64_t maxConcurrent_;
    const std::int64_t maxPerSecond_;
    const double windowSeconds_;
    const Timing timing_;

    mutable std::mutex mutex_;
    std::int64_t activeCount_ = 0;
    std::deque<Waiter*> waiters_;
    // Uptime seconds of the starts still in the window, oldest first.
    std::deque<double> recentStarts_;
};

} // namespace tessary

/*
 * Measures what is left of an interval since the last stamped happening; the owner asks wait()
 * first and calls happened() when it acts.
 */
#include "model/IntervalLimiter.hpp"

#include <utility>

namespace tessary {

IntervalLimiter::IntervalLimiter(std::chrono::milliseconds interval, Clock clock)
    : interval_(interval), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

std::chrono::milliseconds IntervalLimiter::wait() const {
    if (!last_ || interval_ <= std::chrono::milliseconds::zero()) return std::chrono::milliseconds::zero();
    const auto now = clock_();
    const auto due = *last_ + interval_;
    // Rounded up so that a timer of this length cannot end early: 0.4 ms left gives 1 ms.
    return now < due ? std::chrono::ceil<std::chrono::milliseconds>(due - now) : std::chrono::milliseconds::zero();
}

void IntervalLimiter::happened() {
    // With no interval nothing waits, and the clock need not be read.
    if (interval_ > std::chrono::milliseconds::zero()) last_ = clock_();
}

} // namespace tessary

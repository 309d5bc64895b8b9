#pragma once

#include <chrono>
#include <stop_token>

// The clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME), for
// waits that must not stretch by the length of a suspend.
namespace tessary::ContinuousClock {

// Time since boot, suspends included.
[[nodiscard]] std::chrono::nanoseconds now() noexcept;

// Blocks until the delay has passed on this clock, looking at the clock again
// in short steps so that a suspend in between does not lengthen the wait.
// Returns true when the time passed, false at once when the stop is requested
// (also when it was requested before the call). A delay of zero or less only
// looks at the stop.
[[nodiscard]] bool sleep(std::chrono::nanoseconds delay, std::stop_token stop);

} // namespace tessary::ContinuousClock

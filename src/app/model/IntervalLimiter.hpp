#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace tessary {

// At most once per interval: when something (a notice to the views, a delivery
// of a write's progress) last happened, and how long the next must wait for the
// interval's end. The waiting is the owner's, on a precise timer of its thread.
// Nothing has to wait before the first time, nor with an interval of zero. One
// thread only.
class IntervalLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit IntervalLimiter(std::chrono::milliseconds interval, Clock clock = {});

    // How long until the next may happen, rounded up: zero when it may now.
    [[nodiscard]] std::chrono::milliseconds wait() const;
    // It happened now: the next waits for the interval's end.
    void happened();

private:
    std::chrono::milliseconds interval_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

} // namespace tessary

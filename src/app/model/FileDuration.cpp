/*
 * Checks the parsed Duration once, in seconds(), and nanoseconds() converts only what passed, so
 * both reject the same values.
 */
#include "model/FileDuration.hpp"

#include <cmath>

namespace tessary::FileDuration {

namespace {

// 2^64, exact as a double.
constexpr double nanosecondBound = 18446744073709551616.0;

} // namespace

std::optional<double> seconds(const QueuedFileItem& item) noexcept {
    if (!item.parsedMKV || !item.parsedMKV->info || !item.parsedMKV->info->durationSeconds) return std::nullopt;
    const double value = *item.parsedMKV->info->durationSeconds;
    // NaN would pass the bound comparison, which is false for it, hence the finite test.
    if (!std::isfinite(value) || std::floor(value * 1e9) >= nanosecondBound) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> nanoseconds(const QueuedFileItem& item) noexcept {
    const auto value = seconds(item);
    if (!value) return std::nullopt;
    // Negative lengths pass seconds(); casting one to unsigned would be undefined.
    if (!(*value > 0)) return 0;
    return static_cast<std::uint64_t>(std::floor(*value * 1e9));
}

} // namespace tessary::FileDuration

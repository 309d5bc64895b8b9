/*
 * Turns a length in seconds into short rounded text, reading non-finite input as 0.
 */
#include "presenters/inspector/InspectorDurationStandIn.hpp"

#include <cmath>

namespace tessary {

std::string inspectorDurationText(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    if (seconds < 60) {
        const double whole = std::round(seconds);
        return std::to_string(whole < 0 ? 0LL : static_cast<long long>(whole)) + " s";
    }
    // Rounding precedes the hour split, so 3599 s gives "1 h 0 min"; the cap keeps the cast in
    // range.
    const auto minutes = static_cast<long long>(std::round(std::min(seconds / 60, 1e15)));
    if (minutes <= 59) return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

} // namespace tessary

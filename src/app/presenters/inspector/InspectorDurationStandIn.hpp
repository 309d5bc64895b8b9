#pragma once

#include <string>

namespace tessary {

// Stand-in for the design system's media-duration text until that library is
// merged: swap the body for its formatDuration. Same rules: under a minute in
// seconds, then minutes, then hours and minutes; never negative.
[[nodiscard]] std::string inspectorDurationText(double seconds);

} // namespace tessary

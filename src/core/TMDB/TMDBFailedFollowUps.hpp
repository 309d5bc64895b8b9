#pragma once

#include <functional>
#include <set>
#include <string>

namespace tessary {

// The picture-list follow-ups ("movie/603/images") that failed during one piece
// of work, such as a lookup batch, which owns it and decides how long it lasts.
// A detail request handed it sends no follow-up listed here and keeps the
// pictures appended to the detail, as after the failure, and lists each
// follow-up that fails. One thread at a time.
struct TMDBFailedFollowUps {
    std::set<std::string, std::less<>> paths;

    bool operator==(const TMDBFailedFollowUps&) const = default;
};

} // namespace tessary

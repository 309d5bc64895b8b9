#pragma once

#include "Plex/PlexItem.hpp"

#include <optional>

namespace tessary {

// One Plex item that an extra, an alternative version or a folder's video file
// belongs to. Lists of owners run from the most specific owner to the least:
// [episode, season, show], [season, show], [show] or [film].
struct PlexExtraOwner {
    enum class Level { episode, season, show, film };

    Level level;
    // The owner as the server gave it.
    PlexItem item;
    // The show of an episode, season or show owner (for a show, the item itself);
    // absent for a film.
    std::optional<PlexItem> show = std::nullopt;

    bool operator==(const PlexExtraOwner&) const = default;
};

} // namespace tessary

#pragma once

#include <optional>
#include <string>

namespace tessary {

// What a Plex Media Server says about itself.
struct PlexServerInfo {
    std::string name;
    std::string machineIdentifier;
    std::optional<std::string> version = std::nullopt;

    bool operator==(const PlexServerInfo&) const = default;
};

} // namespace tessary

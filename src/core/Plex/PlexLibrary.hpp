#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessary {

// One library section of a Plex Media Server.
struct PlexLibrary {
    std::string key;
    std::string title;
    // As the server gives it ("movie", "show", …).
    std::string type;
    // The section's folders on the server, in the server's order.
    std::vector<std::string> locations;
    // The identifier of the section's metadata agent.
    std::optional<std::string> agent = std::nullopt;

    // The agent reads NFO files: its identifier holds "nfo" in any letter case.
    [[nodiscard]] bool usesNFOAgent() const;
    // The agent is exactly "tv.plex.agents.movie".
    [[nodiscard]] bool usesPlexMovieAgent() const noexcept { return agent == "tv.plex.agents.movie"; }

    bool operator==(const PlexLibrary&) const = default;
};

} // namespace tessary

#pragma once

#include <string>

namespace tessary {

// One Plex Media Server that answered the search of the local network.
struct PlexFoundServer {
    // The server's name, or its IPv4 address when it gave none.
    std::string name;
    // The dotted IPv4 address, with ":" and the port when that is not 32400: a
    // form PlexClient::baseURL takes as typed.
    std::string address;
    // The server's resource identifier; never empty.
    std::string machineIdentifier;

    [[nodiscard]] const std::string& id() const noexcept { return machineIdentifier; }

    bool operator==(const PlexFoundServer&) const = default;
};

} // namespace tessary

#pragma once

#include "Plex/PlexFoundServer.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Finds the Plex Media Servers of the local network: one search datagram
// ("M-SEARCH * HTTP/1.1" and an empty line) to each destination, then the
// answers gathered until the time is up. Nothing survives between searches.
namespace tessary::PlexDiscovery {

struct SearchOptions {
    // Dotted IPv4 addresses, asked in this order: the discovery multicast group,
    // then the broadcast address.
    std::vector<std::string> destinations{"239.0.0.250", "255.255.255.255"};
    std::uint16_t port = 32414;
    // The locale whose standard order sorts the servers by name (the root
    // locale when empty).
    std::string localeTag;
};

// Searches on the calling thread, which it blocks, and gives the servers that
// answered: one per machine identifier (the last answer of each), sorted by
// name. It runs until the time-out has passed or the stop comes (at most one
// receive time-out of 0.3 s later), and never fails: no socket, no network or
// no answer give an empty list; a stopped search gives what answered until
// then. A time-out of zero or less sends the search and gathers nothing.
[[nodiscard]] std::vector<PlexFoundServer> find(std::chrono::duration<double> timeout, const SearchOptions& options,
                                                std::stop_token stop);

// The server an answer describes, from lines of a key, ":" and a value (keys in
// any letter case): none without a "resource-identifier", or when a
// "Content-Type" does not name "plex/media-server". The name is "Name" when
// present (even empty), else the sender's address; a "Port" that is no number
// from 1 to 65535 counts as 32400, which is left out of the address. Pure.
[[nodiscard]] std::optional<PlexFoundServer> parseReply(std::string_view reply, std::string_view senderAddress);

} // namespace tessary::PlexDiscovery

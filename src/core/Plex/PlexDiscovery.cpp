/*
 * Sends one search datagram to each destination from a single UDP socket, then reads replies from
 * that socket until a deadline and hands each datagram to parseReply. Servers are collected by
 * machine identifier while replies arrive, and only the finished set is sorted by name. A stop
 * request ends the gathering early and keeps what has arrived.
 */
#include "Plex/PlexDiscovery.hpp"

#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"
#include "Platform/UDPSocket.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace tessary::PlexDiscovery {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view searchDatagram = "M-SEARCH * HTTP/1.1\r\n\r\n";
constexpr std::size_t receiveBufferSize = 4096;
// Bounds one blocking receive, and so how late the loop notices its deadline: a search of 1 s may
// end at about 1.3 s.
constexpr std::chrono::microseconds receiveTimeout{300'000};

} // namespace

std::vector<PlexFoundServer> find(std::chrono::duration<double> timeout, const SearchOptions& options,
                                  std::stop_token stop) {
    auto socket = UDPSocket::open();
    if (!socket) return {};
    (void)socket->allowBroadcast();
    (void)socket->setReceiveTimeout(receiveTimeout);
    const ByteView datagram(reinterpret_cast<const std::uint8_t*>(searchDatagram.data()), searchDatagram.size());
    // A destination that cannot be reached is as good as one that does not answer.
    for (const auto& destination : options.destinations) (void)socket->sendTo(destination, options.port, datagram);

    std::map<std::string, PlexFoundServer> found;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (Clock::now() < deadline && !stop.stop_requested()) {
        const auto received = socket->receive(receiveBufferSize);
        if (!received) continue;
        const std::string_view bytes(reinterpret_cast<const char*>(received->bytes.data()), received->bytes.size());
        if (auto server = parseReply(Text::replacingInvalidUTF8(bytes), received->senderAddress)) {
            // Copied rather than moved, because the server stored in the map must keep its own
            // identifier.
            std::string key = server->machineIdentifier;
            found.insert_or_assign(std::move(key), std::move(*server));
        }
    }

    std::vector<PlexFoundServer> servers;
    servers.reserve(found.size());
    for (auto& [identifier, server] : found) servers.push_back(std::move(server));
    const Locale::StandardCollator collator(options.localeTag);
    // Stable, so servers whose names compare equal stay in the identifier order of the map.
    std::stable_sort(servers.begin(), servers.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.name, b.name) < 0; });
    return servers;
}

} // namespace tessary::PlexDiscovery

/*
 * Tests how replies to a server search are read and gathered. parseReply is checked on its own
 * with a table of texts, then find runs over loopback against a UDPResponder, which sends prepared
 * replies and records what it received. The destination and port are passed to find, so no search
 * leaves the machine.
 */
#include "Plex/PlexDiscovery.hpp"
#include "support/Printers.hpp"
#include "support/UDPResponder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::UDPResponder;

std::string reply(const std::vector<std::string>& lines, std::string_view lineBreak = "\r\n") {
    std::string text;
    // The last line gets its break too, but no blank line follows, so parsing can't depend on one.
    for (const auto& line : lines) text += line + std::string(lineBreak);
    return text;
}

TEST(PlexDiscovery, RepliesNameAServerOrNone) {
    const std::string status = "HTTP/1.0 200 OK";
    const std::string type = "Content-Type: plex/media-server";
    const std::string id = "Resource-Identifier: abc";
    // The sender's address is given apart from the reply. A port is appended unless it is 32400 or
    // unreadable, so 8080 shows, while x, 0 and 65536, one above the highest port, give the bare
    // address. The identifier is the one required line, and the last of two wins. A missing name
    // falls back on the address, but an empty one stays empty. The content type may be missing; if
    // present it must be the media server's, with case and parameters ignored. Lines may also end
    // in a bare line feed or U+2028.
    const struct {
        std::string reply;
        std::optional<PlexFoundServer> server;
    } cases[] = {
        {reply({status, type, id, "Name: Den", "Port: 32400"}), PlexFoundServer{"Den", "192.168.1.20", "abc"}},
        {reply({status, type, id, "Name: Den", "Port: 8080"}), PlexFoundServer{"Den", "192.168.1.20:8080", "abc"}},
        {reply({status, type, id, "Name: Den", "Port: +8080"}), PlexFoundServer{"Den", "192.168.1.20:8080", "abc"}},
        {reply({status, type, id, "Name: Den", "Port: x"}), PlexFoundServer{"Den", "192.168.1.20", "abc"}},
        {reply({status, type, id, "Name: Den", "Port:"}), PlexFoundServer{"Den", "192.168.1.20", "abc"}},
        // Ports no socket can have are unreadable too.
        {reply({status, type, id, "Name: Den", "Port: 0"}), PlexFoundServer{"Den", "192.168.1.20", "abc"}},
        {reply({status, type, id, "Name: Den", "Port: 65536"}), PlexFoundServer{"Den", "192.168.1.20", "abc"}},
        {reply({status, type, id, "Name: Den", "Port: -8080"}), PlexFoundServer{"Den", "192.168.1.20", "abc"}},
        {reply({status, type, id, "Name: Den", "Port: 65535"}), PlexFoundServer{"Den", "192.168.1.20:65535", "abc"}},
        {reply({status, type, id}), PlexFoundServer{"192.168.1.20", "192.168.1.20", "abc"}},
        {reply({status, type, id, "Name:"}), PlexFoundServer{"", "192.168.1.20", "abc"}},
        {reply({"RESOURCE-IDENTIFIER :\tXyZ ", "name: Den: Upstairs"}), PlexFoundServer{"Den: Upstairs", "192.168.1.20", "XyZ"}},
        {reply({"Resource-Identifier: old", "Resource-Identifier: new"}, "\n"), PlexFoundServer{"192.168.1.20", "192.168.1.20", "new"}},
        {reply({"Resource-Identifier: abc", "Name: Den"}, "\u2028"), PlexFoundServer{"Den", "192.168.1.20", "abc"}},
        {reply({"Content-Type: Plex/Media-Server; v=1", id}), PlexFoundServer{"192.168.1.20", "192.168.1.20", "abc"}},
        {reply({status, type, "Name: Den"}), std::nullopt},
        {reply({status, type, "Resource-Identifier:  ", "Name: Den"}), std::nullopt},
        {reply({status, "Content-Type: plex/media-player", id}), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PlexDiscovery::parseReply(c.reply, "192.168.1.20"), c.server) << c.reply;
}

TEST(PlexDiscovery, FindsEachServerOnceOverLoopbackSortedByName) {
    const std::string status = "HTTP/1.0 200 OK";
    const std::string server = "Content-Type: plex/media-server";
    // Two replies share the identifier abc, and the later one replaces the name and port of the
    // earlier. The player, the reply without an identifier and the junk bytes must be dropped
    // without ending the search.
    UDPResponder responder({
        reply({status, server, "Resource-Identifier: abc", "Name: Old name", "Port: 32400"}),
        reply({status, "Content-Type: plex/media-player", "Resource-Identifier: player", "Name: TV"}),
        reply({status, server, "Name: No identifier"}),
        reply({status, server, "Resource-Identifier: abc", "Name: Den", "Port: 32401"}),
        reply({"Resource-Identifier: s10", "Name: Server 10"}),
        reply({"Resource-Identifier: s2", "Name: server 2"}),
        reply({"Resource-Identifier: def", "Name: Attic"}),
        std::string("\xff\xfe junk"),
    });
    const auto found = PlexDiscovery::find(0.5s, {.destinations = {"127.0.0.1"}, .port = responder.port()}, {});
    // Names sort without regard to case and with numbers by value, so "server 2" precedes "Server
    // 10". A plain comparison of bytes would put the capital S first.
    EXPECT_EQ(found, (std::vector<PlexFoundServer>{{"Attic", "127.0.0.1", "def"},
                                                   {"Den", "127.0.0.1:32401", "abc"},
                                                   {"server 2", "127.0.0.1", "s2"},
                                                   {"Server 10", "127.0.0.1", "s10"}}));
    // One destination gets exactly one request, which ends with a blank line as an HTTP header
    // does.
    EXPECT_EQ(responder.received(), std::vector<std::string>{"M-SEARCH * HTTP/1.1\r\n\r\n"});
}

TEST(PlexDiscovery, NoTimeGathersNothing) {
    UDPResponder responder({reply({"Resource-Identifier: 1"})});
    // A reply stands ready, so the empty result comes from the zero duration.
    EXPECT_TRUE(PlexDiscovery::find(0s, {.destinations = {"127.0.0.1"}, .port = responder.port()}, {}).empty());
}

// A search of an hour ends at its stop, with the servers that answered until then.
TEST(PlexDiscovery, ASearchEndsAtItsStop) {
    UDPResponder responder({reply({"Resource-Identifier: abc", "Name: Den"})});
    std::stop_source stop;
    // Runs on its own thread, because find blocks until its time is over or it is stopped.
    auto search = std::async(std::launch::async, [&] {
        return PlexDiscovery::find(1h, {.destinations = {"127.0.0.1"}, .port = responder.port()}, stop.get_token());
    });
    // Only a test that would otherwise hang waits this long.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (responder.received().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // The request has gone out by now, so the stop meets a running search.
    ASSERT_FALSE(responder.received().empty());
    stop.request_stop();
    // The search was given an hour, so being ready within a minute shows that the stop ended it.
    ASSERT_EQ(search.wait_for(60s), std::future_status::ready);
    (void)search.get();
}

} // namespace
} // namespace tessary

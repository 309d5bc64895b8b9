/*
 * Tests the client at two levels. The first tests give it a RecordingTransport, which plays queued
 * answers and keeps the requests, so that whole requests can be compared without a network. The
 * fixture further down runs the client over CurlTransport against a local FakePlexServer, to cover
 * statuses, redirects, refused connections and stops. Answers are queued or scripted before the
 * call that is to receive them, and failureOf turns the PlexError of a call into a value to
 * compare.
 */
#include "Network/CurlTransport.hpp"
#include "Plex/PlexClient.hpp"
#include "Plex/PlexError.hpp"
#include "support/ByteText.hpp"
#include "support/FakePlexServer.hpp"
#include "support/FakeServer.hpp"
#include "support/Printers.hpp"
#include "support/RecordingTransport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::FakePlexServer;
using testing::FakeServer;
using testing::RecordingTransport;
using testing::ScriptedAnswer;

// Has no slash at its end, because the expected paths below begin with one and are appended
// directly.
constexpr std::string_view base = "http://10.0.0.5:32400";

using testing::textOf;

// The error a call ends with; fails the test when it ends normally.
std::optional<PlexError> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PlexError& error) {
        return error;
    }
    // ADD_FAILURE records the failure but doesn't leave the function, so a value must still be
    // returned. The empty optional equals no expected error.
    ADD_FAILURE() << "no error";
    return std::nullopt;
}

TEST(PlexClient, EveryRequestHasItsMethodPathQueryHeadersAndTimeOut) {
    // Holds a zero byte and bytes above 7F, so a body handled as text on its way would no longer
    // compare equal.
    const Bytes picture{0xFF, 0xD8, 0x2B, 0x00, 0xFF, 0xD9};
    // The expected queries are written out in escaped form, so the test doesn't share the client's
    // escaping. A space becomes %20 and a plus sign %2B, since a bare plus is often read as a
    // space: "Love + Death" gives Love%20%2B%20Death. Slashes, question marks and number signs
    // inside a key are escaped too, so the key 4/../7?x#y can't change the path. Uploads and
    // matches get 60 seconds, the other calls 15.
    const struct {
        std::string name;
        std::function<void(const PlexClient&)> call;
        std::string method;
        std::string pathAndQuery;
        std::chrono::seconds timeout;
        bool upload;
    } rows[] = {
        {"serverInfo", [](const PlexClient& c) { (void)c.serverInfo(); }, "GET", "/", 15s, false},
        {"libraries", [](const PlexClient& c) { (void)c.libraries(); }, "GET", "/library/sections", 15s, false},
        {"search", [](const PlexClient& c) { (void)c.search("1", 1, "Love + Death"); }, "GET",
         "/library/sections/1/all?type=1&title=Love%20%2B%20Death", 15s, false},
        {"allItems", [](const PlexClient& c) { (void)c.allItems("2", 2); }, "GET", "/library/sections/2/all?type=2",
         15s, false},
        {"item", [](const PlexClient& c) { (void)c.item("42"); }, "GET", "/library/metadata/42", 15s, false},
        {"children", [](const PlexClient& c) { (void)c.children("42"); }, "GET", "/library/metadata/42/children", 15s,
         false},
        {"extras", [](const PlexClient& c) { (void)c.extras("42"); }, "GET", "/library/metadata/42/extras", 15s,
         false},
        {"uploadPoster", [&](const PlexClient& c) { c.uploadPoster(picture, "42"); }, "POST",
         "/library/metadata/42/posters", 60s, true},
        {"uploadBackground", [&](const PlexClient& c) { c.uploadBackground(picture, "42"); }, "POST",
         "/library/metadata/42/arts", 60s, true},
        {"unlock", [](const PlexClient& c) { c.unlock({"thumb", "art"}, "42", "1", 1); }, "PUT",
         "/library/sections/1/all?type=1&id=42&thumb.locked=0&art.locked=0", 15s, false},
        {"matchCandidates", [](const PlexClient& c) { (void)c.matchCandidates("42", "Alien", "tv.plex.agents.movie"); },
         "GET", "/library/metadata/42/matches?manual=1&title=Alien&agent=tv.plex.agents.movie", 15s, false},
        {"match, guid only", [](const PlexClient& c) { c.match("42", {.guid = "plex://movie/5"}); }, "PUT",
         "/library/metadata/42/match?guid=plex%3A%2F%2Fmovie%2F5", 60s, false},
        {"match", [](const PlexClient& c) { c.match("42", {.guid = "g", .name = "Alien", .year = 1979}); }, "PUT",
         "/library/metadata/42/match?guid=g&name=Alien&year=1979", 60s, false},
        {"setSummary", [](const PlexClient& c) { c.setSummary("A + B", "42", "1", 1); }, "PUT",
         "/library/sections/1/all?type=1&id=42&summary.value=A%20%2B%20B&summary.locked=1", 15s, false},
        {"refresh", [](const PlexClient& c) { c.refresh("42"); }, "PUT", "/library/metadata/42/refresh", 15s, false},
        {"scan", [](const PlexClient& c) { c.scan("2", "/data/tv/Show"); }, "GET",
         "/library/sections/2/refresh?path=%2Fdata%2Ftv%2FShow", 15s, false},
        {"a key the server gave stays one segment", [](const PlexClient& c) { (void)c.children("4/../7?x#y"); }, "GET",
         "/library/metadata/4%2F..%2F7%3Fx%23y/children", 15s, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new transport for each row, so that the one recorded request belongs to this row.
        auto transport = std::make_shared<RecordingTransport>();
        // One answer serves all rows: serverInfo needs the machine identifier, and the listing
        // calls read a container without their list as empty.
        transport->queue(RecordingTransport::answer(200, R"({"MediaContainer":{"machineIdentifier":"m"}})"));
        const PlexClient client(std::string(base), "tok", transport);
        row.call(client);
        const auto sent = transport->requests();
        // Must hold before sent[0] is read. A failure here ends the whole test, not just the row.
        ASSERT_EQ(sent.size(), 1U);
        HeaderFields headers{{"Accept", "application/json"}, {"X-Plex-Token", "tok"}, {"X-Plex-Product", "Tessary"}};
        // An upload adds its content type after the three common headers; the other requests must
        // not have one, as the whole request is compared.
        if (row.upload) headers.emplace_back("Content-Type", "image/jpeg");
        EXPECT_EQ(sent[0], (HTTPRequest{.method = row.method,
                                        .url = std::string(base) + row.pathAndQuery,
                                        .headers = headers,
                                        .timeout = row.timeout,
                                        .body = row.upload ? picture : Bytes{}}));
    }
}

TEST(PlexClient, UnlockingNoFieldsSendsNothing) {
    auto transport = std::make_shared<RecordingTransport>();
    // No answer is queued, because an empty field list must return before the transport is used.
    PlexClient(std::string(base), "tok", transport).unlock({}, "42", "1", 1);
    EXPECT_TRUE(transport->requests().empty());
}

TEST(PlexClient, ItemIsTheFirstListedAndServerInfoFallsBackOnTheHost) {
    auto transport = std::make_shared<RecordingTransport>();
    const PlexClient client(std::string(base), "tok", transport);
    // Answers are played in the order they were queued, so these three belong to the three calls
    // below in turn.
    transport->queue(RecordingTransport::answer(200, R"({"MediaContainer":{"Metadata":[{"ratingKey":"1"},{"ratingKey":"2"}]}})"));
    transport->queue(RecordingTransport::answer(200, R"({"MediaContainer":{}})"));
    transport->queue(RecordingTransport::answer(200, R"({"MediaContainer":{"machineIdentifier":"m"}})"));
    EXPECT_EQ(client.item("1"), PlexItem{.ratingKey = "1"});
    // An empty listing means that there is no such item; it is not an error.
    EXPECT_EQ(client.item("1"), std::nullopt);
    // The fallback name is the bare host, without scheme or port.
    EXPECT_EQ(client.serverInfo(), (PlexServerInfo{.name = "10.0.0.5", .machineIdentifier = "m"}));
}

TEST(PlexClient, BaseURLFromTypedAddresses) {
    // Missing parts are filled in with http and port 32400, surrounding white space is trimmed,
    // and path and query are dropped. The brackets of an IPv6 address stay, because they separate
    // its colons from the port. There is no result without a host, with a space inside, or with a
    // port above 65535, as in 99999. An ftp address passes here and is refused when a request is
    // made, as the next test shows.
    const struct {
        std::string typed;
        std::optional<std::string> base;
    } cases[] = {
        {"192.168.1.10", "http://192.168.1.10:32400"},
        {" \t10.0.0.5:8080\n", "http://10.0.0.5:8080"},
        {"https://10.0.0.5/web/index.html?x=1", "https://10.0.0.5:32400"},
        {"plex.local/", "http://plex.local:32400"},
        {"[fe80::1]:32401", "http://[fe80::1]:32401"},
        {"ftp://nas", "ftp://nas:32400"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"http://", std::nullopt},
        {"my server", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"10.0.0.5:99999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PlexClient::baseURL(c.typed), c.base) << c.typed;
}

TEST(PlexClient, AddressesThatAreNotHTTPAndTokensWithControlCharactersAreNeverSent) {
    auto transport = std::make_shared<RecordingTransport>();
    // The client refuses the scheme itself, before the transport is asked; the error names just
    // the host.
    const auto unsafeScheme = failureOf([&] { (void)PlexClient("ftp://nas:32400", "tok", transport).libraries(); });
    EXPECT_EQ(unsafeScheme, PlexError::unreachable("nas"));
    for (const auto& token :
         std::vector<std::string>{"tok\r\nX-Other: 1", "tok\n", std::string("t\0k", 3), "t\tk", "t\x7Fk"}) {
        // The token travels in a header, where a line break would end the line and let the rest
        // pass as a header of its own. The zero byte case passes its length, because the literal
        // would otherwise end after the t.
        const auto failure = failureOf([&] { (void)PlexClient(std::string(base), token, transport).libraries(); });
        EXPECT_EQ(failure, PlexError::unsendableToken());
        // Nothing reached a server, so no server refused it.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorDescription(),
                  "The Plex token holds a line break or another control character, so Tessary didn't send it.");
    }
    // The transport is shared by all the cases above, so this one check covers them together.
    EXPECT_TRUE(transport->requests().empty());
}

// Runs the client over real connections to a fake server of its own for each test. Clients are
// made per call, but they share the transport, so a connection may be reused from one call to the
// next. The transport is declared after the server and is therefore destroyed before it.
class PlexClientOverCurl : public ::testing::Test {
protected:
    // The default token is one the fake server accepts; tests pass another to be refused.
    PlexClient client(std::string token = "plex-token", std::stop_token stop = {}) const {
        return PlexClient(server.baseURL(), std::move(token), transport, std::move(stop));
    }

    FakePlexServer server;
    std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>(PlexClient::transportOptions());
};

TEST_F(PlexClientOverCurl, StatusesBecomeTheirErrors) {
    // 401 and 403 both mean a refused token. Other statuses keep their number, and 304 is an error
    // too, since a read needs a body to decode.
    const struct {
        int status;
        PlexError error;
    } cases[] = {
        {401, PlexError::tokenRefused()}, {403, PlexError::tokenRefused()}, {404, PlexError::http(404)},
        {500, PlexError::http(500)},      {304, PlexError::http(304)},
    };
    for (const auto& c : cases) {
        // A 304 carries no body: one sent anyway would stay on the reused
        // connection and be read as the start of the next answer.
        server.script("/library/sections", ScriptedAnswer{.status = c.status, .body = c.status == 304 ? "" : "{}"});
        EXPECT_EQ(failureOf([&] { (void)client().libraries(); }), c.error) << c.status;
    }
    // This refusal comes from the fake server's own check of the token, not from a scripted 401 or
    // 403.
    EXPECT_EQ(failureOf([&] { (void)client("wrong").libraries(); }), PlexError::tokenRefused());
    // A successful status with valid JSON is still unreadable when the container is missing.
    server.script("/library/sections", ScriptedAnswer{.body = "{}"});
    EXPECT_EQ(failureOf([&] { (void)client().libraries(); }), PlexError::unreadableAnswer());
    EXPECT_EQ(client().serverInfo(), (PlexServerInfo{.name = "Fake Plex", .machineIdentifier = "fake-machine",
                                                     .version = "1.40.0"}));
}

TEST_F(PlexClientOverCurl, WriteRequestsTakeAnySuccessfulAnswerAndUploadThePictureUnchanged) {
    // Write calls look at the status and don't decode the body: a 204 without one and an HTML page
    // both count as success, although neither could be read as an answer.
    server.addItem({.ratingKey = "42", .type = "movie", .title = "Alien", .section = "1"});
    server.script("/library/metadata/42/refresh", ScriptedAnswer{.status = 204});
    server.script("/library/metadata/42/match", ScriptedAnswer{.headers = {{"Content-Type", "text/html"}},
                                                               .body = "<html>done</html>"});
    const auto plex = client();
    plex.refresh("42");
    plex.match("42", {.guid = "g"});
    Bytes picture(200'000);
    // The cast keeps the low eight bits, so byte 37 is 259 - 256 = 3. As 7 is odd, any 256 bytes
    // in a row hold every value once, zero included.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
    plex.uploadPoster(picture, "42");

    const auto log = server.requests();
    // The log keeps the order of the calls: refresh, match, upload. The checks below rely on it.
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log[2].method, "POST");
    EXPECT_EQ(log[2].header("Content-Type"), "image/jpeg");
    // Compared inside EXPECT_TRUE so that a failure prints the size received, not 200,000 raw
    // bytes.
    EXPECT_TRUE(log[2].body == textOf(picture)) << log[2].body.size() << " bytes received";
    EXPECT_EQ(log[1].header("X-Plex-Product"), "Tessary");
}

TEST_F(PlexClientOverCurl, ARedirectIsAnErrorAndItsTargetNeverSeesTheToken) {
    FakeServer elsewhere;
    // The target is a second server with its own log, so a followed redirect would show there.
    server.script("/library/sections", ScriptedAnswer{.status = 302, .redirectTo = elsewhere.url("/library/sections")});
    EXPECT_EQ(failureOf([&] { (void)client().libraries(); }), PlexError::http(302));
    // The token is sent as a header, so a server that got no request has not seen it.
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(PlexClientOverCurl, NoAnswerIsUnreachableWithTheHost) {
    std::string closed;
    {
        // The server is gone at the end of this block, which leaves an address where nothing
        // listens. The connection is then refused at once, without waiting for a time-out.
        FakeServer gone;
        closed = gone.url("");
    }
    const auto refused = failureOf([&] { (void)PlexClient(closed, "tok", transport).libraries(); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, PlexError::unreachable("127.0.0.1"));
    // Technical details may be shown or logged, so the token must not appear in them.
    EXPECT_EQ(refused->technicalDetails().find("tok"), std::string::npos);

    // An address that is not http is refused before anything is sent (this one
    // has no host by the rules of its scheme).
    const std::string fileAddress = "file://127.0.0.1:" + std::to_string(server.http().port());
    // With no host to name, the error carries the whole address. Its port is that of the running
    // server, so a request sent anyway would appear in the log checked below.
    EXPECT_EQ(failureOf([&] { (void)PlexClient(fileAddress, "plex-token", transport).libraries(); }),
              PlexError::unreachable(fileAddress));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PlexClientOverCurl, AStopEndsAWaitingRequestAsUnreachable) {
    // The server holds this answer back, so the call is still waiting when the stop comes.
    server.script("/library/sections", ScriptedAnswer{.holdUntilReleased = true});
    std::stop_source stop;
    // The call blocks, so it needs a thread of its own. It uses locals by reference; the future is
    // declared after them, and its destructor waits for the thread before they go.
    auto waiting = std::async(std::launch::async, [&] {
        return failureOf([&] { (void)client("plex-token", stop.get_token()).libraries(); });
    });
    // Makes sure that the request has arrived, so the stop meets a waiting transfer and not a call
    // that hasn't begun.
    ASSERT_TRUE(server.http().waitForRequests(1));
    stop.request_stop();
    ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
    // A stop has no kind of its own; callers see the same error as for a server that doesn't
    // answer.
    EXPECT_EQ(waiting.get(), PlexError::unreachable("127.0.0.1"));
    server.http().release();
}

// Checks the fake server, on whose behaviour other tests can build. Items marked appearsAfterScan
// stay hidden until a scan of their section or a refresh of their parent.
TEST_F(PlexClientOverCurl, TheFakeServerListsNewItemsAfterAScanOrARefresh) {
    server.addSection({.key = "2", .title = "TV Shows", .type = "show", .locations = {"/data/tv"}});
    server.addItem({.ratingKey = "1", .type = "show", .title = "Old Show", .section = "2"});
    server.addItem({.ratingKey = "2", .type = "show", .title = "New Show", .section = "2", .appearsAfterScan = true});
    server.addItem({.ratingKey = "11", .type = "season", .index = 1, .parent = "1"});
    server.addItem({.ratingKey = "12", .type = "season", .index = 2, .parent = "1", .appearsAfterScan = true});
    const auto plex = client();
    const auto keys = [](const std::vector<PlexItem>& items) {
        std::vector<std::string> found;
        for (const auto& item : items) found.push_back(item.ratingKey);
        return found;
    };

    EXPECT_EQ(keys(plex.allItems("2", PlexClient::showType)), std::vector<std::string>{"1"});
    EXPECT_EQ(keys(plex.children("1")), std::vector<std::string>{"11"});
    // Refreshing show 1 reveals its season 12 but not show 2, which is still answered with 404
    // below.
    plex.refresh("1");
    EXPECT_EQ(keys(plex.children("1")), (std::vector<std::string>{"11", "12"}));
    EXPECT_EQ(failureOf([&] { (void)plex.item("2"); }), PlexError::http(404));
    plex.scan("2", "/data/tv/New Show");
    // The title is matched in part and without regard to case: "new" finds "New Show" and leaves
    // out "Old Show".
    EXPECT_EQ(keys(plex.search("2", PlexClient::showType, "new")), std::vector<std::string>{"2"});
}

} // namespace
} // namespace tessary

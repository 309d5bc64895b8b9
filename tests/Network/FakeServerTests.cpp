/*
 * Sends real requests through CurlTransport to a FakeServer and checks both ends: the answers that
 * come back, and the log and counters the server keeps. One test reads fixtures, pictures and the
 * credential check through a table of paths. The other holds three answers open, releases them,
 * and only then reads what the server recorded.
 */
#include "Network/CurlTransport.hpp"
#include "TMDB/FixtureTransport.hpp"
#include "support/ByteText.hpp"
#include "support/FakeServer.hpp"
#include "support/HTTPTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::FakeServer;
using testing::FakeServerOptions;
using testing::ScratchFolder;
using testing::ScriptedAnswer;

using testing::get;
using testing::textOf;

TEST(FakeServer, ServesFixturesPicturesAndTheKeyCheck) {
    ScratchFolder folder;
    // A fixture's name comes from the request: /3/movie/603 reads movie_603.json whatever its
    // language parameter, and The%20Matrix with year 1999 reads the lower-cased, hyphenated
    // the-matrix__1999.
    folder.write("movie_603.json", R"({"id":603})");
    folder.write("search_movie__the-matrix__1999.json", R"({"results":[]})");
    FakeServer server(FakeServerOptions{.fixtures = folder.path(), .apiKey = "0123", .bearerToken = "eyJ.a.b"});
    server.addPicture("poster.png", Bytes{1, 2, 3}, "image/png");
    CurlTransport transport;

    const struct {
        std::string path;
        HeaderFields headers;
        std::int64_t status;
        std::string body;
    } cases[] = {
        {"/3/movie/603?language=en", {}, 200, R"({"id":603})"},
        {"/3/search/movie?query=The%20Matrix&year=1999", {}, 200, R"({"results":[]})"},
        {"/3/movie/604", {}, 404, textOf(FixtureTransport::notFoundBody())},
        {"/t/p/w500/poster.png", {}, 200, std::string("\x01\x02\x03")},
        {"/t/p/original/missing.png", {}, 404, ""},
        {"/3/authentication?api_key=0123", {}, 200, R"({"success":true,"status_code":1,"status_message":"Success."})"},
        {"/3/authentication", {{"Authorization", "Bearer eyJ.a.b"}}, 200,
         R"({"success":true,"status_code":1,"status_message":"Success."})"},
        {"/3/authentication?api_key=wrong", {}, 401, textOf(FixtureTransport::unauthorizedBody())},
    };
    for (const auto& c : cases) {
        const auto response = transport.send(get(server.url(c.path), c.headers), {});
        EXPECT_EQ(response.statusCode, c.status) << c.path;
        EXPECT_EQ(textOf(response.data), c.body) << c.path;
    }
    // The size in the path plays no part in finding a picture: poster.png was added once and
    // answers under w500 as well as w92.
    EXPECT_EQ(transport.send(get(server.url("/t/p/w92/poster.png")), {}).header("Content-Type"), "image/png");
}

TEST(FakeServer, LogsEachRequestAndCountsThoseOpenAtOnce) {
    FakeServer server;
    CurlTransport transport;
    for (int i = 0; i < 3; ++i) server.script("/held", ScriptedAnswer{.holdUntilReleased = true});
    std::vector<std::future<HTTPResponse>> held;
    for (int i = 0; i < 3; ++i) {
        // A deferred task would not start until get(), so the wait below would never see three
        // requests. The futures are declared after server and transport and so are destroyed
        // first, joining threads that still use both.
        held.push_back(std::async(std::launch::async, [&] { return transport.send(get(server.url("/held")), {}); }));
    }
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_EQ(server.openRequests(), 3U);
    // Release comes before get(), which would otherwise wait on answers still held.
    server.release();
    for (auto& answer : held) EXPECT_EQ(answer.get().statusCode, 200);

    (void)transport.send(get(server.url("/search?b=2&a=%C3%A9+x&b=1&flag"), {{"X-Test", "yes"}}), {});
    EXPECT_EQ(server.openRequests(), 0U);
    EXPECT_EQ(server.peakOpenRequests(), 3U);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 4U);
    const auto& last = log.back();
    EXPECT_EQ(last.method, "GET");
    EXPECT_EQ(last.path, "/search");
    // Items keep their order and repeats. %C3%A9 is decoded but the plus sign stays, and flag
    // without an equals sign has no value rather than an empty one.
    EXPECT_EQ(last.query, (std::vector<WebAddress::QueryItem>{{.name = "b", .value = "2"},
                                                               {.name = "a", .value = "\u00e9+x"},
                                                               {.name = "b", .value = "1"},
                                                               {.name = "flag", .value = std::nullopt}}));
    // Of b=2 and b=1 the first answers.
    EXPECT_EQ(last.queryValue("b"), "2");
    EXPECT_EQ(last.header("x-test"), "yes");
    EXPECT_LE(log.front().time, last.time);
}

} // namespace
} // namespace tessary

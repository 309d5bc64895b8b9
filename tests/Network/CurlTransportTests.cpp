/*
 * Runs the curl transport against local fake servers and checks both what comes back and what was
 * really sent. A test usually scripts an answer for a path, sends a request, then reads the
 * server's log, whose order and length show redirects followed and requests never made. Any HTTP
 * status counts as an answer, while timeouts, lost connections, stops and oversized bodies are
 * thrown as transport errors. Scripted answers are used up one per request, so a path needed twice
 * is scripted twice.
 */
#include "Network/CurlTransport.hpp"
#include "Network/HTTPTransportError.hpp"
#include "support/ByteText.hpp"
#include "support/FakeServer.hpp"
#include "support/HTTPTestSupport.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::FakeServer;
using testing::ScriptedAnswer;

using testing::get;
using testing::textOf;

// The code of the transport error the request ends with; fails the test when
// the request is answered instead.
HTTPTransportErrorCode failureOf(CurlTransport& transport, const HTTPRequest& request, std::stop_token stop = {}) {
    try {
        const auto response = transport.send(request, stop);
        ADD_FAILURE() << "answered with status " << response.statusCode;
    } catch (const HTTPTransportError& error) {
        // Any transport error that passes through here is also checked for a description that
        // matches its code.
        EXPECT_EQ(error.errorDescription(), HTTPTransportError::sentence(error.code()));
        return error.code();
    }
    // Reached only after the failure above was recorded. That record matters where a test expects
    // this very code: an answered request would otherwise look like the right error.
    return HTTPTransportErrorCode::other;
}

TEST(CurlTransport, EveryStatusIsAnAnswerAndHeadersAreFoundWhateverTheirCase) {
    FakeServer server;
    CurlTransport transport;
    for (const int status : {200, 404, 500}) {
        server.script("/s", ScriptedAnswer{.status = status,
                                           .headers = {{"Retry-After", "5"}, {"Content-Type", "text/plain"}},
                                           .body = "body " + std::to_string(status)});
        const auto response = transport.send(get(server.url("/s")), {});
        EXPECT_EQ(response.statusCode, status);
        EXPECT_EQ(textOf(response.data), "body " + std::to_string(status));
        // The lookups use a different case from the scripted names, and a field that was not sent
        // gives nullopt, not an empty text.
        EXPECT_EQ(response.header("retry-after"), "5");
        EXPECT_EQ(response.header("CONTENT-TYPE"), "text/plain");
        EXPECT_EQ(response.header("X-Missing"), std::nullopt);
    }
}

TEST(CurlTransport, SendsTheDefaultAcceptUnlessTheRequestHasItsOwnAndDecodesGzip) {
    FakeServer server;
    CurlTransport transport;
    const std::string body(3000, 'x');
    server.script("/zipped", ScriptedAnswer{.body = body, .gzip = true});

    const auto response = transport.send(get(server.url("/zipped")), {});
    EXPECT_EQ(textOf(response.data), body);
    // The body has been unpacked but the header still says gzip, so a caller must not unpack the
    // data again on the strength of it.
    EXPECT_EQ(response.header("Content-Encoding"), "gzip");
    (void)transport.send(get(server.url("/own"), {{"accept", "text/plain"}, {"X-Order", "kept"}}), {});

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].header("Accept"), "application/json");
    // A missing header becomes an empty text, in which gzip is not found, so the check fails
    // instead of reading an empty optional.
    EXPECT_NE(log[0].header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
    // The request wrote the name as \"accept\" in lower case, and it still replaces the default.
    EXPECT_EQ(log[1].header("Accept"), "text/plain");
    EXPECT_EQ(log[1].header("X-Order"), "kept");
    // Both went over one connection.
    EXPECT_EQ(log[0].clientPort, log[1].clientPort);
}

TEST(CurlTransport, IdleStallsAndSlowTricklesEndTimedOut) {
    const struct {
        const char* name;
        ScriptedAnswer answer;
        CurlTransportOptions options;
        // When set, this takes the place of the transport's idle time: the second case must end
        // after 150 ms although the options allow ten minutes. With nullopt the options apply.
        std::optional<std::chrono::milliseconds> requestTimeout;
    } cases[] = {
        // The other limits, and the answer, lie far beyond the one under test.
        {"no byte within the idle time",
         ScriptedAnswer{.body = "late", .delay = 10min},
         CurlTransportOptions{.idleTimeout = 150ms, .totalTimeout = 10min},
         std::nullopt},
        {"the request's own idle time",
         ScriptedAnswer{.body = "late", .delay = 10min},
         CurlTransportOptions{.idleTimeout = 10min, .totalTimeout = 10min},
         150ms},
        {"bytes keep coming but the total time runs out",
         ScriptedAnswer{.body = std::string(3000, 'x'), .trickle = 40ms},
         CurlTransportOptions{.idleTimeout = 300ms, .totalTimeout = 400ms},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are given when the transport is built, so each case needs its own.
        FakeServer server;
        CurlTransport transport(c.options);
        server.script("/slow", c.answer);
        auto request = get(server.url("/slow"));
        request.timeout = c.requestTimeout;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf(transport, request), HTTPTransportErrorCode::timedOut);
        // Well before the answer, or another limit, would have come (two minutes at the least).
        EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    }
}

TEST(CurlTransport, NoAnswerIsTheFailureOfItsKind) {
    CurlTransport transport;
    // Keeps the address of a server that is destroyed at the end of the block, so nothing listens
    // on that port when the request is made.
    std::string closedPort;
    {
        FakeServer gone;
        closedPort = gone.url("/nobody");
    }
    EXPECT_EQ(failureOf(transport, get(closedPort)), HTTPTransportErrorCode::cannotConnectToHost);

    FakeServer server;
    // Here the connection succeeds and is then closed without a reply, which must be told apart
    // from never having connected.
    server.script("/hang-up", ScriptedAnswer{.closeWithoutReply = true});
    EXPECT_EQ(failureOf(transport, get(server.url("/hang-up"))), HTTPTransportErrorCode::networkConnectionLost);
}

TEST(CurlTransport, AStopEndsAHeldRequestAtOnce) {
    FakeServer server;
    // No look at the stop but the wake-up it sends comes before ten minutes.
    CurlTransport transport(CurlTransportOptions{.idleTimeout = 10min, .totalTimeout = 10min, .longestPoll = 10min});
    server.script("/held", ScriptedAnswer{.body = "never", .holdUntilReleased = true});
    std::stop_source stop;
    // The send blocks until it is stopped, so it needs a thread of its own; a deferred launch
    // would not start it before the result was asked for.
    auto outcome = std::async(std::launch::async, [&] {
        return failureOf(transport, get(server.url("/held")), stop.get_token());
    });
    // Waits until the request has reached the server. A stop sent earlier could end it before
    // sending, which is the separate case checked at the end.
    ASSERT_TRUE(server.waitForRequests(1));
    stop.request_stop();
    ASSERT_EQ(outcome.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(outcome.get(), HTTPTransportErrorCode::cancelled);
    server.release();

    // A stop that came first sends nothing.
    EXPECT_EQ(failureOf(transport, get(server.url("/again")), stop.get_token()), HTTPTransportErrorCode::cancelled);
    EXPECT_EQ(server.requests().size(), 1U);
}

TEST(CurlTransport, CredentialsFollowRedirectsOnlyToTheSameServer) {
    FakeServer first;
    FakeServer second;
    CurlTransport transport;
    // No status is given, so the redirect uses the fake server's 302; the next one uses 307 and a
    // target relative to the same server.
    first.script("/elsewhere", ScriptedAnswer{.headers = {{"X-First", "1"}}, .redirectTo = second.url("/landing")});
    first.script("/here", ScriptedAnswer{.status = 307, .redirectTo = "/landing"});
    first.script("/landing", ScriptedAnswer{.body = "same server"});
    second.script("/landing", ScriptedAnswer{.headers = {{"X-Final", "1"}}, .body = "other server"});
    const HeaderFields credentials{{"Authorization", "Bearer secret"}, {"Cookie", "session=1"}, {"X-Other", "kept"}};

    const auto moved = transport.send(get(first.url("/elsewhere"), credentials), {});
    EXPECT_EQ(textOf(moved.data), "other server");
    // Only the last answer's fields are kept.
    EXPECT_EQ(moved.header("X-Final"), "1");
    EXPECT_EQ(moved.header("X-First"), std::nullopt);
    const auto landedLog = second.requests();
    ASSERT_EQ(landedLog.size(), 1U);
    const auto& landed = landedLog[0];
    // The login fields are gone after the change of server, but an ordinary field travels on, so
    // the headers are filtered and not dropped as a whole.
    EXPECT_EQ(landed.header("Authorization"), std::nullopt);
    EXPECT_EQ(landed.header("Cookie"), std::nullopt);
    EXPECT_EQ(landed.header("X-Other"), "kept");

    EXPECT_EQ(textOf(transport.send(get(first.url("/here"), credentials), {}).data), "same server");
    const auto log = first.requests();
    // The first server saw /elsewhere, /here and /landing in that order, so index 2 is the request
    // made by following the redirect.
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log[2].path, "/landing");
    EXPECT_EQ(log[2].header("Authorization"), "Bearer secret");
}

TEST(CurlTransport, WithoutRedirectsA3xxIsTheAnswer) {
    FakeServer server;
    CurlTransport transport(CurlTransportOptions{.redirects = RedirectPolicy::none});
    server.script("/moved", ScriptedAnswer{.status = 301, .redirectTo = server.url("/target")});
    const auto response = transport.send(get(server.url("/moved")), {});
    EXPECT_EQ(response.statusCode, 301);
    EXPECT_EQ(response.header("location"), server.url("/target"));
    // A single logged request shows that the target was not fetched and then discarded.
    EXPECT_EQ(server.requests().size(), 1U);
}

TEST(CurlTransport, OnlyHTTPAndHTTPSAreEverSent) {
    FakeServer server;
    CurlTransport following;
    CurlTransport notFollowing(CurlTransportOptions{.redirects = RedirectPolicy::none});
    // The ftp and gopher addresses name the fake server's own port, so they point at something
    // that is really listening.
    const std::string otherSchemes[] = {"file:///etc/hostname", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/",
                                        "gopher://127.0.0.1:" + std::to_string(server.port()) + "/"};
    for (const auto& url : otherSchemes) {
        EXPECT_THROW((void)following.send(get(url), {}), NonHTTPResponseError) << url;
    }

    server.script("/to-file", ScriptedAnswer{.redirectTo = "file:///etc/hostname"});
    EXPECT_THROW((void)following.send(get(server.url("/to-file")), {}), NonHTTPResponseError);
    // The first answer was used up by the request above, so the same redirect is scripted again
    // for the other transport.
    server.script("/to-file", ScriptedAnswer{.redirectTo = "file:///etc/hostname"});
    // With redirects off the file address is merely header text in a 302 answer, so there is
    // nothing to refuse.
    EXPECT_EQ(notFollowing.send(get(server.url("/to-file")), {}).statusCode, 302);
    EXPECT_EQ(server.requests().size(), 2U);
}

TEST(CurlTransport, RefusesHeaderTextThatWouldStartAnotherLine) {
    FakeServer server;
    CurlTransport transport;
    // The line break inside the value would end the field and begin a second one. The request must
    // fail as a whole, with nothing reaching the server.
    EXPECT_EQ(failureOf(transport, get(server.url("/x"), {{"X-Token", "a\r\nX-Injected: 1"}})),
              HTTPTransportErrorCode::other);
    EXPECT_TRUE(server.requests().empty());
}

TEST(CurlTransport, SendsOtherMethodsWithAnEmptyBodyAndKeepsNoCookies) {
    FakeServer server;
    CurlTransport transport;
    server.script("/put", ScriptedAnswer{.status = 204, .headers = {{"Set-Cookie", "session=1"}}});
    auto put = get(server.url("/put"));
    put.method = "PUT";
    EXPECT_EQ(transport.send(put, {}).statusCode, 204);
    (void)transport.send(get(server.url("/put")), {});

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].method, "PUT");
    // A PUT without a body still states a length of zero, and no content type is made up for it.
    EXPECT_EQ(log[0].header("Content-Length"), "0");
    EXPECT_EQ(log[0].header("Content-Type"), std::nullopt);
    // The first answer set a cookie on this same transport; the second request must not carry it,
    // so no session leaks from one request to the next.
    EXPECT_EQ(log[1].header("Cookie"), std::nullopt);
}

TEST(CurlTransport, SendsTheBodyAndDropsItOnlyWhenARedirectAsksForAGet) {
    FakeServer server;
    CurlTransport transport;
    server.script("/see-other", ScriptedAnswer{.status = 303, .redirectTo = server.url("/got")});
    server.script("/temporary", ScriptedAnswer{.status = 307, .redirectTo = server.url("/posted")});
    for (const char* path : {"/see-other", "/temporary"}) {
        auto post = get(server.url(path), {{"Content-Type", "image/jpeg"}});
        post.method = "POST";
        // 0x2B is the character '+', which is why the log is compared with 3000 plus signs below.
        post.body = Bytes(3000, 0x2B);
        // Neither redirect target is scripted, and the fake server answers such a path with 404;
        // that status shows the redirect was followed to its end.
        EXPECT_EQ(transport.send(post, {}).statusCode, 404);
    }

    const auto log = server.requests();
    // Two sends with one redirect each make four entries: 0 and 1 belong to the 303, 2 and 3 to
    // the 307. The 303 turns the POST into a GET without a body, while the 307 repeats method and
    // body.
    ASSERT_EQ(log.size(), 4U);
    const std::string body(3000, '+');
    EXPECT_EQ(log[0].method, "POST");
    // Comparing inside EXPECT_TRUE keeps 3000 characters out of the message when this fails.
    EXPECT_TRUE(log[0].body == body);
    EXPECT_EQ(log[0].header("Content-Type"), "image/jpeg");
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].body, "");
    EXPECT_EQ(log[3].method, "POST");
    EXPECT_EQ(log[3].path, "/posted");
    EXPECT_TRUE(log[3].body == body);
}

TEST(CurlTransport, OneInstanceServesManyThreads) {
    FakeServer server;
    CurlTransport transport;
    constexpr int threads = 4;
    constexpr int each = 10;
    // Queues all 40 answers before any thread starts, one for each request, so the order in which
    // the threads arrive does not matter.
    for (int i = 0; i < threads * each; ++i) {
        server.script("/n", ScriptedAnswer{.body = "answer"});
    }
    std::vector<std::future<int>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(std::async(std::launch::async, [&] {
            int answered = 0;
            for (int i = 0; i < each; ++i) {
                answered += textOf(transport.send(get(server.url("/n")), {}).data) == "answer" ? 1 : 0;
            }
            return answered;
        }));
    }
    // Getting each result waits for its thread, so the workers are done before the test ends, and
    // the counts are checked on the main thread.
    for (auto& worker : workers) EXPECT_EQ(worker.get(), each);
}

} // namespace
} // namespace tessary

namespace tessary {
namespace {

// A body limit ends a longer answer before more of it is held, compressed or not.
TEST(CurlTransport, ABodyOverItsLimitIsAFailure) {
    FakeServer server;
    const std::string body(4096, 'x');
    // The limit itself is allowed: 4096 bytes pass at 4096 and fail at 4095. A run of one repeated
    // character shrinks to far less than that under gzip, so the failure in the compressed case
    // shows that the unpacked size is what counts.
    for (const bool gzip : {false, true}) {
        for (const std::size_t limit : {body.size(), body.size() - 1}) {
            server.script("/body", {.body = body, .gzip = gzip});
            CurlTransport transport;
            const HTTPRequest request{.url = server.url("/body"), .maxBodyBytes = limit};
            if (limit >= body.size()) {
                EXPECT_EQ(transport.send(request, {}).data.size(), body.size()) << gzip;
            } else {
                EXPECT_THROW((void)transport.send(request, {}), HTTPTransportError) << gzip;
            }
        }
    }
}

} // namespace
} // namespace tessary

#include "Network/HTTPTransportError.hpp"
#include "TMDBClientHarness.hpp"
#include "support/ByteText.hpp"
#include "support/Printers.hpp"
#include "support/ProcessThreads.hpp"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::ClientHarness;
using testing::HarnessSettings;
using testing::ScriptedAnswer;
using testing::tmdbFailure;

constexpr std::string_view searchPath = "/3/search/movie";

TMDBMovieSearchResponse search(TMDBClient& client, bool bypassCache = false, std::stop_token stop = {}) {
    return client.searchMovies("The Matrix", 1999, "en-GB", bypassCache, stop);
}

TMDBMovieSearchResponse fixtureAnswer() {
    return TMDBClient::decode<TMDBMovieSearchResponse>(TestData::read("tmdb/search_movie__the-matrix__1999.json"));
}

ScriptedAnswer status(int code, std::string body = "{}", HeaderFields headers = {}) {
    return ScriptedAnswer{.status = code, .headers = std::move(headers), .body = std::move(body)};
}

TEST(TMDBClientPipeline, WithoutAKeyNothingIsSentUnlessNoneIsRequired) {
    ClientHarness required({.key = std::nullopt});
    EXPECT_FALSE(required.client->hasUsableKey());
    EXPECT_EQ(tmdbFailure([&] { (void)search(*required.client); }), TMDBError::noKeyConfigured());
    EXPECT_EQ(required.sent(), 0U);
    // The key test needs no active key.
    required.client->testKey(testing::apiKey(), false, {});
    EXPECT_EQ(required.sent(), 1U);

    ClientHarness optional({.key = std::nullopt, .requiresKey = false});
    EXPECT_TRUE(optional.client->hasUsableKey());
    EXPECT_EQ(search(*optional.client), fixtureAnswer());
    const auto request = optional.server.requests().at(0);
    EXPECT_EQ(request.queryValue("api_key"), std::nullopt);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("Accept"), "application/json");

    // A key set later goes on the later requests, at the end of the query.
    required.client->setKey(testing::apiKey(), false);
    EXPECT_TRUE(required.client->hasUsableKey());
    EXPECT_EQ(search(*required.client), fixtureAnswer());
    const auto keyed = required.server.requests().at(1);
    ASSERT_FALSE(keyed.query.empty());
    EXPECT_EQ(keyed.query.back(), (WebAddress::QueryItem{"api_key", std::string(testing::apiKeyText)}));
}

TEST(TMDBClientPipeline, A404IsRememberedUntilABypassingCallOrAClearedCache) {
    ClientHarness harness;
    TMDBClient& client = *harness.client;
    const auto missing = [&](bool bypassCache) {
        return tmdbFailure([&] { (void)client.fetchCollection(999, "en-GB", bypassCache, {}); });
    };
    EXPECT_EQ(missing(false), TMDBError::notFound("collection/999"));
    EXPECT_EQ(harness.sent(), 1U);
    EXPECT_EQ(missing(false), TMDBError::notFound("collection/999"));
    EXPECT_EQ(harness.sent(), 1U);
    EXPECT_EQ(missing(true), TMDBError::notFound("collection/999"));
    EXPECT_EQ(harness.sent(), 2U);
    client.clearCache();
    EXPECT_EQ(missing(false), TMDBError::notFound("collection/999"));
    EXPECT_EQ(harness.sent(), 3U);
}

TEST(TMDBClientPipeline, AFreshAnswerIsServedFromTheCacheAndABypassReplacesIt) {
    ClientHarness harness;
    TMDBClient& client = *harness.client;
    EXPECT_EQ(search(client), fixtureAnswer());
    EXPECT_EQ(search(client), fixtureAnswer());
    EXPECT_EQ(harness.sent(), 1U);
    EXPECT_GT(client.cacheSizeBytes(), 0U);

    harness.server.script(std::string(searchPath), status(200, R"({"page": 2, "results": []})"));
    EXPECT_EQ(search(client, true).page, 2);
    EXPECT_EQ(search(client).page, 2);
    EXPECT_EQ(harness.sent(), 2U);

    client.clearCache();
    EXPECT_EQ(client.cacheSizeBytes(), 0U);
    EXPECT_EQ(search(client), fixtureAnswer());
    EXPECT_EQ(harness.sent(), 3U);
}

TEST(TMDBClientPipeline, IdenticalCallsShareOneRequestAndItsOutcome) {
    const struct {
        const char* name;
        int status;
        bool bypassingSecond;
    } cases[] = {
        {"an answer", 200, false},
        {"a failure", 401, false},
        {"a bypassing call joins too", 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientHarness harness;
        TMDBClient& client = *harness.client;
        auto answer = status(c.status, R"({"page": 7, "results": []})");
        answer.holdUntilReleased = true;
        harness.server.script(std::string(searchPath), answer);
        const auto call = [&](bool bypassCache) {
            return testing::onThread([&client, bypassCache]() -> std::optional<TMDBMovieSearchResponse> {
                try {
                    return search(client, bypassCache);
                } catch (const TMDBError& error) {
                    EXPECT_EQ(error, TMDBError::unauthorized(false));
                    return std::nullopt;
                }
            });
        };
        auto first = call(false);
        ASSERT_TRUE(harness.server.waitForRequests(1));
        auto second = call(c.bypassingSecond);
        ASSERT_TRUE(testing::callsWaiting(client, 2));
        harness.server.release();
        const auto firstOutcome = first.get();
        const auto secondOutcome = second.get();
        EXPECT_EQ(firstOutcome.has_value(), c.status == 200);
        EXPECT_EQ(firstOutcome, secondOutcome);
        EXPECT_EQ(harness.sent(), 1U);
    }
}

// A download that is slow to end never holds up those after it: the next one
// starts as soon as any under way ends, and each picture lands in its place.
TEST(TMDBClientPipeline, ManyPicturesStartTheNextAsSoonAsAnyDownloadEnds) {
    ClientHarness harness;
    TMDBClient& client = *harness.client;
    const std::vector<std::string> names{"/slow.jpg", "/b.jpg", "/c.jpg", "/d.jpg", "/missing.jpg"};
    harness.server.script("/t/p/w185/slow.jpg", ScriptedAnswer{.body = "slow", .holdUntilReleased = true});
    for (const std::string name : {"b", "c", "d"}) {
        harness.server.script("/t/p/w185/" + name + ".jpg", ScriptedAnswer{.body = name});
    }
    harness.server.script("/t/p/w185/missing.jpg", ScriptedAnswer{.status = 404, .body = "{}"});
    auto pictures = testing::onThread([&] { return client.fetchImages(names, "w185", 2, {}); });
    // Two at once: every other picture has been asked for while the first is held.
    ASSERT_TRUE(harness.server.waitForRequests(names.size()));
    EXPECT_EQ(pictures.wait_for(0s), std::future_status::timeout);
    harness.server.release();
    const auto got = pictures.get();
    ASSERT_EQ(got.size(), names.size());
    const std::vector<std::optional<std::string>> texts{"slow", "b", "c", "d", std::nullopt};
    for (std::size_t index = 0; index < got.size(); ++index) {
        EXPECT_EQ(got[index] ? std::optional(testing::textOf(*got[index])) : std::nullopt, texts[index]) << index;
    }
    EXPECT_LE(harness.server.peakOpenRequests(), 2U);
}

struct RetryCase {
    const char* name;
    std::vector<ScriptedAnswer> answers;
    double scale;
    std::vector<double> pauses;
    std::size_t sends;
    std::optional<TMDBError> failure;
};

void runRetryCases(const std::vector<RetryCase>& cases, CurlTransportOptions transport = {}) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientHarness harness({.retryDelayScale = c.scale, .transport = transport});
        for (const auto& answer : c.answers) harness.server.script(std::string(searchPath), answer);
        if (c.failure) {
            EXPECT_EQ(tmdbFailure([&] { (void)search(*harness.client); }), *c.failure);
        } else {
            EXPECT_EQ(search(*harness.client), fixtureAnswer());
        }
        EXPECT_EQ(harness.sleeper.pauses(), c.pauses);
        EXPECT_EQ(harness.sent(), c.sends);
    }
}

ScriptedAnswer tooMany(std::optional<std::string> retryAfter) {
    HeaderFields headers;
    if (retryAfter) headers.emplace_back("Retry-After", *retryAfter);
    return status(429, "{}", headers);
}

TEST(TMDBClientPipeline, RateLimitedAnswersPauseAsTheServerAsksWithinAMinute) {
    runRetryCases({
        {"5 seconds", {tooMany("5")}, 1, {5}, 2, std::nullopt},
        {"a fraction, scaled", {tooMany("0.5")}, 4, {2}, 2, std::nullopt},
        {"a negative value is no pause", {tooMany("-1")}, 1, {}, 2, std::nullopt},
        {"missing", {tooMany(std::nullopt)}, 1, {2}, 2, std::nullopt},
        {"a date", {tooMany("Wed, 21 Oct 2015 07:28:00 GMT")}, 1, {2}, 2, std::nullopt},
        {"not finite", {tooMany("inf")}, 1, {2}, 2, std::nullopt},
        {"not a number", {tooMany("nan")}, 1, {2}, 2, std::nullopt},
        {"a minute is waited", {tooMany("60")}, 1, {60}, 2, std::nullopt},
        {"an hour is not waited", {tooMany("3600")}, 1, {}, 1, TMDBError::rateLimited()},
        {"a day is not waited", {tooMany("86400")}, 1, {}, 1, TMDBError::rateLimited()},
        {"scale 0: no pause at all", {tooMany("5"), tooMany(std::nullopt)}, 0, {}, 3, std::nullopt},
        {"four in a row",
         {tooMany("1"), tooMany("1"), tooMany("1"), tooMany("1")},
         1,
         {1, 1, 1},
         4,
         TMDBError::rateLimited()},
    });
}

TEST(TMDBClientPipeline, ServerErrorsAndTimeOutsShareTwoRetries) {
    const ScriptedAnswer late{.status = 200, .headers = {}, .body = "{}", .delay = 10s};
    const auto serverError = TMDBError::serverError("HTTP 503 for /3/search/movie");
    runRetryCases(
        {
            {"503, 503, then an answer", {status(503), status(503)}, 1, {1, 3}, 3, std::nullopt},
            {"503 three times", {status(503), status(503), status(503)}, 1, {1, 3}, 3, serverError},
            {"scaled", {status(500), status(599)}, 0.5, {0.5, 1.5}, 3, std::nullopt},
            {"a time-out, then 503 twice", {late, status(503), status(503)}, 1, {1, 3}, 3, serverError},
            {"three time-outs", {late, late, late}, 1, {1, 3}, 3, TMDBError::offline()},
            {"429 retries do not count", {status(503), tooMany("1"), status(503)}, 1, {1, 1, 3}, 4, std::nullopt},
            {"a lost connection: at once",
             {ScriptedAnswer{.closeWithoutReply = true}},
             1,
             {},
             1,
             TMDBError::offline()},
        },
        CurlTransportOptions{.idleTimeout = 10s, .totalTimeout = 300ms});
}

TEST(TMDBClientPipeline, OnlyA200WithJSONIsAnAnswer) {
    const struct {
        const char* name;
        ScriptedAnswer answer;
        bool builtInKey;
        TMDBError failure;
    } cases[] = {
        {"204", status(204, ""), false, TMDBError::serverError("HTTP 204 for search/movie")},
        {"304", status(304, ""), false, TMDBError::serverError("HTTP 304 for search/movie")},
        {"401, personal key", status(401), false, TMDBError::unauthorized(false)},
        {"401, built-in key", status(401), true, TMDBError::unauthorized(true)},
        {"not JSON", status(200, "<html>"), false, TMDBError::invalidResponse("Invalid JSON payload for search/movie")},
        {"a bare number", status(200, "42"), false, TMDBError::invalidResponse("Invalid JSON payload for search/movie")},
        {"cut short", status(200, R"({"page": 1)"), false,
         TMDBError::invalidResponse("Invalid JSON payload for search/movie")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientHarness harness({.isBuiltInKey = c.builtInKey});
        harness.server.script(std::string(searchPath), c.answer);
        EXPECT_EQ(tmdbFailure([&] { (void)search(*harness.client); }), c.failure);
        // Nothing was cached: the next call asks again.
        EXPECT_EQ(search(*harness.client), fixtureAnswer());
        EXPECT_EQ(harness.sent(), 2U);
    }

    // JSON that is not the record is cached all the same; a bypass fetches it anew.
    ClientHarness harness;
    harness.server.script(std::string(searchPath), status(200, R"({"results": 5})"));
    const auto failure = tmdbFailure([&] { (void)search(*harness.client); });
    EXPECT_EQ(failure.kind(), TMDBError::Kind::invalidResponse);
    EXPECT_TRUE(failure.payload().starts_with("Decode failed: ")) << failure.payload();
    EXPECT_EQ(tmdbFailure([&] { (void)search(*harness.client); }), failure);
    EXPECT_EQ(harness.sent(), 1U);
    EXPECT_EQ(search(*harness.client, true), fixtureAnswer());
}

TEST(TMDBClientPipeline, ARetryDelayScaleBelowZeroOrNotANumberIsZero) {
    for (const double scale : {-1.0, std::nan("")}) {
        ClientHarness harness({.retryDelayScale = scale});
        EXPECT_EQ(harness.client->retryDelayScale(), 0.0);
    }
    ClientHarness harness({.retryDelayScale = 2.5});
    EXPECT_EQ(harness.client->retryDelayScale(), 2.5);
}

// Fails every request as the network layer would, naming the address.
class FailingTransport final : public HTTPTransport {
public:
    explicit FailingTransport(HTTPTransportErrorCode code) : code_(code) {}
    HTTPResponse send(const HTTPRequest& request, std::stop_token) override {
        ++sends;
        throw HTTPTransportError(code_, "Failed to connect to " + request.url + " (key " +
                                            std::string(testing::apiKeyText) + ")");
    }
    int sends = 0;

private:
    HTTPTransportErrorCode code_;
};

TEST(TMDBClientPipeline, TransportFailuresAreMappedWithoutShowingTheKey) {
    const struct {
        HTTPTransportErrorCode code;
        std::optional<TMDBError> failure;
        int sends;
    } cases[] = {
        {HTTPTransportErrorCode::other, std::nullopt, 1},
        {HTTPTransportErrorCode::cannotConnectToHost, TMDBError::offline(), 1},
        {HTTPTransportErrorCode::cannotFindHost, TMDBError::offline(), 1},
        {HTTPTransportErrorCode::notConnectedToInternet, TMDBError::offline(), 1},
        {HTTPTransportErrorCode::cancelled, TMDBError::cancelled(), 1},
        {HTTPTransportErrorCode::timedOut, TMDBError::offline(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.code));
        testing::ScratchFolder scratch;
        TMDBCache cache(scratch / "cache");
        TMDBRateLimiter limiter(4, 1000, 1.0);
        FailingTransport transport(c.code);
        TMDBClient client(transport, cache, limiter, testing::apiKey(), false, true, 0,
                          TMDBClientOptions{.apiBaseURL = "http://127.0.0.1:9/3/"});
        const auto failure = tmdbFailure([&] { (void)search(client); });
        EXPECT_EQ(transport.sends, c.sends);
        if (c.failure) {
            EXPECT_EQ(failure, *c.failure);
            continue;
        }
        EXPECT_EQ(failure.kind(), TMDBError::Kind::serverError);
        EXPECT_EQ(failure.payload().find(testing::apiKeyText), std::string::npos) << failure.payload();
        EXPECT_NE(failure.payload().find("(key [redacted])"), std::string::npos) << failure.payload();
        EXPECT_NE(failure.payload().find("/3/search/movie?"), std::string::npos) << failure.payload();
    }
}

// The two kinds of shared request: an API call and a picture, each with the
// answer its path gives and what a caller makes of it.
struct SharedCallKind {
    const char* name;
    std::string path;
    std::string body;
    std::string expected;
    std::function<std::string(TMDBClient&, std::stop_token)> call;
};

std::vector<SharedCallKind> sharedCallKinds() {
    return {
        {.name = "an API call",
         .path = std::string(searchPath),
         .body = R"({"page": 3, "results": []})",
         .expected = "page 3",
         .call = [](TMDBClient& client,
                    std::stop_token stop) { return "page " + std::to_string(search(client, false, stop).page.value_or(-1)); }},
        {.name = "a picture",
         .path = "/t/p/w185/held.jpg",
         .body = "jpeg bytes",
         .expected = "jpeg bytes",
         .call = [](TMDBClient& client, std::stop_token stop) {
             return testing::textOf(client.fetchImage("/held.jpg", "w185", stop));
         }},
    };
}

// The call on a thread of its own: its answer, or nothing when it ended with a stop.
std::future<std::optional<std::string>> sharedCall(const SharedCallKind& kind, TMDBClient& client,
                                                   std::stop_token stop) {
    return testing::onThread([&kind, &client, stop]() -> std::optional<std::string> {
        try {
            return kind.call(client, stop);
        } catch (const std::exception& error) {
            if (!TMDBClient::isCancellation(error)) throw;
            return std::nullopt;
        }
    });
}

TEST(TMDBClientPipeline, AStoppedCallerLeavesAtOnceWhileTheOtherStillGetsTheSharedAnswer) {
    for (const auto& kind : sharedCallKinds()) {
        for (const std::size_t stoppedCaller : {0U, 1U}) {
            SCOPED_TRACE(std::string(kind.name) + (stoppedCaller == 0 ? ", the starter stops" : ", the joiner stops"));
            ClientHarness harness;
            TMDBClient& client = *harness.client;
            harness.server.script(kind.path, ScriptedAnswer{.body = kind.body, .holdUntilReleased = true});
            std::array<std::stop_source, 2> stops;
            std::array<std::future<std::optional<std::string>>, 2> callers;
            callers[0] = sharedCall(kind, client, stops[0].get_token());
            ASSERT_TRUE(harness.server.waitForRequests(1));
            callers[1] = sharedCall(kind, client, stops[1].get_token());
            ASSERT_TRUE(testing::callsWaiting(client, 2));

            stops[stoppedCaller].request_stop();
            auto& stopped = callers[stoppedCaller];
            auto& waiting = callers[1 - stoppedCaller];
            // The server holds its answer for as long as the test lets it.
            EXPECT_EQ(stopped.wait_for(60s), std::future_status::ready);
            EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
            harness.server.release();
            EXPECT_EQ(stopped.get(), std::nullopt);
            EXPECT_EQ(waiting.get(), kind.expected);
            EXPECT_EQ(harness.sent(), 1U);

            // The answer filled the cache; the stopped caller's next call sends nothing.
            EXPECT_EQ(kind.call(client, {}), kind.expected);
            EXPECT_THROW((void)kind.call(client, stops[stoppedCaller].get_token()), Cancelled);
            EXPECT_EQ(harness.sent(), 1U);
        }
    }
}

TEST(TMDBClientPipeline, ARequestWhoseOnlyCallerStoppedIsStoppedAndTheNextCallSendsAfresh) {
    for (const auto& kind : sharedCallKinds()) {
        SCOPED_TRACE(kind.name);
        ClientHarness harness;
        TMDBClient& client = *harness.client;
        // Far longer than the test: only the client hanging up ends this one.
        harness.server.script(kind.path, ScriptedAnswer{.body = kind.body, .delay = 10min});
        harness.server.script(kind.path, ScriptedAnswer{.body = kind.body});
        std::stop_source stop;
        auto stopped = sharedCall(kind, client, stop.get_token());
        ASSERT_TRUE(harness.server.waitForRequests(1));
        stop.request_stop();
        ASSERT_EQ(stopped.wait_for(60s), std::future_status::ready);
        EXPECT_EQ(stopped.get(), std::nullopt);

        // The request itself ended: its connection closed, and no retry followed.
        EXPECT_TRUE(harness.server.waitForHangUps(1));
        EXPECT_EQ(harness.sent(), 1U);
        EXPECT_EQ(harness.sleeper.pauses(), std::vector<double>{});
        // Nothing joins the stopped request.
        EXPECT_EQ(kind.call(client, {}), kind.expected);
        EXPECT_EQ(harness.sent(), 2U);
    }
}

// Runs the call on a thread: true when it ended with a stop, in any of the forms the client gives one.
std::future<bool> endsCancelled(std::function<void()> call) {
    return testing::onThread([call = std::move(call)] {
        try {
            call();
        } catch (const std::exception& error) {
            return TMDBClient::isCancellation(error);
        }
        return false;
    });
}

TEST(TMDBClientPipeline, AStoppedKeyTestLeavesAtOnceEvenWhileItsRequestWaitsItsTurn) {
    ClientHarness harness;
    TMDBClient& client = *harness.client;
    // Every permit of the limiter is held by a picture the server holds.
    std::vector<std::future<Bytes>> pictures;
    for (const std::string name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        harness.server.script("/t/p/w185/" + name, ScriptedAnswer{.body = "jpeg", .holdUntilReleased = true});
        pictures.push_back(testing::onThread([&client, name] { return client.fetchImage(name, "w185", {}); }));
    }
    ASSERT_TRUE(harness.server.waitForRequests(4));
    std::stop_source stop;
    auto keyTest = endsCancelled([&] { client.testKey(testing::apiKey(), false, stop.get_token()); });
    EXPECT_TRUE(testing::callsWaiting(client, 5));
    stop.request_stop();
    EXPECT_EQ(keyTest.wait_for(60s), std::future_status::ready);
    harness.server.release();
    EXPECT_TRUE(keyTest.get());
    for (auto& picture : pictures) EXPECT_EQ(testing::textOf(picture.get()), "jpeg");
}

// Answers a search once released, counting the sends under way and the
// threads they came from.
class HeldSearchTransport final : public HTTPTransport {
public:
    HTTPResponse send(const HTTPRequest&, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        senders_.insert(::gettid());
        ++sending_;
        released_.wait(lock, stop, [this] { return released_now_; });
        --sending_;
        if (stop.stop_requested()) throw HTTPTransportError(HTTPTransportErrorCode::cancelled, "stopped");
        const std::string body = R"({"page": 1, "results": []})";
        return {.statusCode = 200, .headers = {}, .data = Bytes(body.begin(), body.end())};
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_now_ = true;
        }
        released_.notify_all();
    }
    [[nodiscard]] std::size_t sending() {
        const std::lock_guard lock(mutex_);
        return sending_;
    }
    [[nodiscard]] std::size_t senders() {
        const std::lock_guard lock(mutex_);
        return senders_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any released_;
    bool released_now_ = false;
    std::size_t sending_ = 0;
    std::set<pid_t> senders_;
};

// However many calls wait for requests of their own, the client sends them on
// no more threads than its limiter lets send at once, the rest waiting their
// turn; and a look-up of 200 titles starts no thread per request.
TEST(TMDBClientPipeline, RequestsRunOnNoMoreThreadsThanTheLimiterLetsSend) {
    testing::ScratchFolder scratch;
    HeldSearchTransport transport;
    TMDBCache cache(scratch / "cache");
    TMDBRateLimiter limiter{4, 1000, 1.0};
    TMDBClient client(transport, cache, limiter, testing::apiKey(), false, true, 0);
    const auto searchFor = [&client](std::size_t title) {
        return client.searchMovies("title " + std::to_string(title), std::nullopt, "en", false, {});
    };
    constexpr std::size_t callers = 12;
    std::vector<std::future<TMDBMovieSearchResponse>> calls;
    for (std::size_t i = 0; i < callers; ++i) calls.push_back(testing::onThread([&searchFor, i] { return searchFor(i); }));
    ASSERT_TRUE(testing::callsWaiting(client, callers));
    ASSERT_TRUE(testing::eventually([&] { return transport.sending() == 4; }));
    EXPECT_EQ(testing::threadsNamed("tessary-tmdb"), 4U);
    transport.release();
    for (auto& call : calls) EXPECT_EQ(call.get().page, 1);

    calls.clear();
    constexpr std::size_t titles = 200;
    for (std::size_t caller = 0; caller < 8; ++caller) {
        calls.push_back(testing::onThread([&searchFor, caller] {
            TMDBMovieSearchResponse last;
            for (std::size_t title = callers + caller; title < callers + titles; title += 8) last = searchFor(title);
            return last;
        }));
    }
    for (auto& call : calls) EXPECT_EQ(call.get().page, 1);
    EXPECT_LE(transport.senders(), 4U);
}

TEST(TMDBClientPipeline, AClientDestroyedWhileRequestsRunEndsThemAndItsCallers) {
    ClientHarness harness;
    harness.server.script(std::string(searchPath), ScriptedAnswer{.body = "{}", .holdUntilReleased = true});
    harness.server.script("/t/p/w185/held.jpg", ScriptedAnswer{.body = "jpeg", .holdUntilReleased = true});
    TMDBClient* client = harness.client.get();
    auto searching = endsCancelled([client] { (void)search(*client); });
    auto downloading = endsCancelled([client] { (void)client->fetchImage("/held.jpg", "w185", {}); });
    ASSERT_TRUE(harness.server.waitForRequests(2));
    const auto start = std::chrono::steady_clock::now();
    harness.client.reset();
    // Only a wait for the held answers reaches this: the requests' time-out is a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_TRUE(searching.get());
    EXPECT_TRUE(downloading.get());
    harness.server.release();
}

TEST(TMDBClientPipeline, TheKeyTestAsksEveryTimeUnderTheCallersStop) {
    ClientHarness harness({.key = std::nullopt});
    TMDBClient& client = *harness.client;
    client.testKey(testing::apiKey(), false, {});
    client.testKey(testing::apiKey(), true, {});
    const auto token = TMDBKey::parse("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln");
    EXPECT_EQ(tmdbFailure([&] { client.testKey(token, true, {}); }), TMDBError::unauthorized(true));
    EXPECT_EQ(tmdbFailure([&] { client.testKey(token, false, {}); }), TMDBError::unauthorized(false));
    const auto requests = harness.server.requests();
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_EQ(requests[0].path, "/3/authentication");
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln");
    // The test changes nothing of the client.
    EXPECT_FALSE(client.hasUsableKey());

    harness.server.script("/3/authentication", status(503));
    harness.server.script("/3/authentication", status(404));
    EXPECT_EQ(tmdbFailure([&] { client.testKey(testing::apiKey(), false, {}); }),
              TMDBError::notFound("authentication"));
    EXPECT_EQ(harness.sleeper.pauses(), std::vector<double>{1});

    harness.server.script("/3/authentication", ScriptedAnswer{.body = "{}", .holdUntilReleased = true});
    std::stop_source stop;
    auto keyTest = endsCancelled([&] { client.testKey(testing::apiKey(), false, stop.get_token()); });
    ASSERT_TRUE(harness.server.waitForRequests(7));
    stop.request_stop();
    ASSERT_EQ(keyTest.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(keyTest.get());
    harness.server.release();
}

TEST(TMDBClientPipeline, OneTestTellsEveryFormOfAStop) {
    EXPECT_TRUE(TMDBClient::isCancellation(Cancelled()));
    EXPECT_TRUE(TMDBClient::isCancellation(TMDBError::cancelled()));
    EXPECT_TRUE(TMDBClient::isCancellation(HTTPTransportError(HTTPTransportErrorCode::cancelled, "")));
    EXPECT_FALSE(TMDBClient::isCancellation(TMDBError::offline()));
    EXPECT_FALSE(TMDBClient::isCancellation(HTTPTransportError(HTTPTransportErrorCode::timedOut, "")));
    EXPECT_FALSE(TMDBClient::isCancellation(std::runtime_error("cancelled")));
}

} // namespace
} // namespace tessary

/*
 * Runs the SkipDB client against a local fake server and checks what it sends, what it keeps in
 * its cache and how concurrent lookups queue. A lookup is answered from the cache where it can be;
 * otherwise it goes through a gate that lets out one request at a time, and an answer is stored
 * once it has parsed. Tests that need a fixed order hold the server's answer, wait until each
 * caller has reached the gate, and then release it.
 */
#include "Platform/Error.hpp"
#include "SkipDB/SkipDBClient.hpp"
#include "SkipDB/SkipLookupError.hpp"
#include "SkipDB/SkipQueryProblem.hpp"
#include "SkipDBTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedAnswer;
using testing::SkipHarness;
using testing::skipNow;
using testing::skipSegment;
using testing::waitForQueue;

constexpr std::string_view introAnswer =
    R"({"segments":{"intro":{"start_ms":60000,"end_ms":90000,"match":"exact","confidence":0.9}}})";
// Differs from introAnswer in kind and times, so a test can tell a stored answer from a newer one.
constexpr std::string_view recapAnswer =
    R"({"segments":{"recap":{"start_ms":0,"end_ms":30000,"match":"exact","confidence":0.9}}})";

std::vector<SkipSegment> lookUp(const SkipDBClient& client, std::string_view imdbID, bool bypassCache = false,
                                std::chrono::system_clock::time_point now = skipNow, std::stop_token stop = {}) {
    // Season, episode and length are fixed, so each key is the ID followed by |1|2|1800, and two
    // lookups are identical when their IDs are.
    return client.lookUp(imdbID, 1, 2, 1800, bypassCache, now, std::move(stop));
}

TEST(SkipDBClientTests, SendsTheItemsInOrderWithItsHeadersAndStoresTheBody) {
    SkipHarness harness;
    harness.server.setSkipSegments("tt0944947", std::string(introAnswer));
    EXPECT_EQ(lookUp(harness.client, "tt0944947"), std::vector{skipSegment(SkipKind::intro, 60000, 90000)});

    const auto requests = harness.server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].path, "/api/segments");
    EXPECT_EQ(requests[0].query, (std::vector<WebAddress::QueryItem>{{"imdb_id", "tt0944947"},
                                                                     {"season", "1"},
                                                                     {"episode", "2"},
                                                                     {"duration", "1800"},
                                                                     {"adjust", "conservative"}}));
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("User-Agent"), "Tessary");

    // The cache holds the body as it came, not the parsed segments, so a hit has to parse it
    // again.
    const auto stored = harness.stored("tt0944947|1|2|1800");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), introAnswer);
    // Fresh for thirty days: the next lookup sends nothing.
    EXPECT_EQ(lookUp(harness.client, "tt0944947", false, skipNow + std::chrono::days(30)),
              std::vector{skipSegment(SkipKind::intro, 60000, 90000)});
    EXPECT_EQ(harness.sent(), 1U);
}

TEST(SkipDBClientTests, RefusedAnswersAreNeverStored) {
    struct Row {
        ScriptedAnswer answer;
        SkipLookupError error;
    };
    // The first two bodies would parse, so those rows show that the status alone refuses them; the
    // last two come with status 200 and fail in the parse.
    const std::vector<Row> rows{
        {{.status = 429, .body = std::string(introAnswer)}, SkipLookupError::rateLimited()},
        {{.status = 500, .body = std::string(introAnswer)}, SkipLookupError::server(500)},
        {{.status = 200, .body = R"({"segments":{"intro":7}})"}, SkipLookupError::badResponse()},
        {{.status = 200, .body = "{}"}, SkipLookupError::badResponse()},
    };
    SkipHarness harness;
    harness.server.setSkipSegments("tt1", std::string(recapAnswer));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error.errorDescription());
        // A scripted answer serves one request. After the loop the server is back to the recap set
        // above.
        harness.server.script("/api/segments", row.answer);
        const std::size_t before = harness.sent();
        try {
            (void)lookUp(harness.client, "tt1");
            ADD_FAILURE() << "the lookup succeeded";
        } catch (const SkipLookupError& error) {
            EXPECT_EQ(error, row.error);
        }
        // Exactly one request per row: a refused answer is not retried within the same lookup.
        EXPECT_EQ(harness.sent(), before + 1);
        EXPECT_FALSE(harness.stored("tt1|1|2|1800"));
    }
    // The service is asked again, and its good answer kept.
    EXPECT_EQ(lookUp(harness.client, "tt1"), std::vector{skipSegment(SkipKind::recap, 0, 30000)});
    EXPECT_TRUE(harness.stored("tt1|1|2|1800"));
}

TEST(SkipDBClientTests, AStaleAnswerIsAskedAgainAndA429StillFails) {
    SkipHarness harness;
    harness.server.setSkipSegments("tt1", std::string(recapAnswer));
    (void)lookUp(harness.client, "tt1");
    // At 31 days the stored recap is past its lifetime. It is not used as a fallback, so the 429
    // reaches the caller.
    harness.server.script("/api/segments", {.status = 429});
    EXPECT_THROW((void)lookUp(harness.client, "tt1", false, skipNow + std::chrono::days(31)), SkipLookupError);
    EXPECT_EQ(harness.sent(), 2U);
}

TEST(SkipDBClientTests, BypassingTheCacheAsksAgainAndRefreshesTheStoredAnswer) {
    SkipHarness harness;
    harness.server.setSkipSegments("tt1", std::string(recapAnswer));
    (void)lookUp(harness.client, "tt1");
    harness.server.setSkipSegments("tt1", std::string(introAnswer));
    EXPECT_EQ(lookUp(harness.client, "tt1", true), std::vector{skipSegment(SkipKind::intro, 60000, 90000)});
    // This one may use the cache and still gets the intro, so the bypassing lookup skipped the
    // read but not the write.
    EXPECT_EQ(lookUp(harness.client, "tt1"), std::vector{skipSegment(SkipKind::intro, 60000, 90000)});
    EXPECT_EQ(harness.sent(), 2U);
}

TEST(SkipDBClientTests, AStoredAnswerThatNoLongerReadsIsAMiss) {
    SkipHarness harness;
    const std::string_view broken = R"({"segments":[]})";
    // Written straight into the cache, as the client would not store such a body itself. It is
    // fresh at skipNow, so only its content can make it a miss.
    harness.cache.writeResponse(ByteView(reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()),
                                "tt1|1|2|1800", SkipDBClient::cacheTTL, TMDBCache::CacheNamespace::skipDB, skipNow);
    harness.server.setSkipSegments("tt1", std::string(recapAnswer));
    EXPECT_EQ(lookUp(harness.client, "tt1"), std::vector{skipSegment(SkipKind::recap, 0, 30000)});
    EXPECT_EQ(harness.sent(), 1U);
}

TEST(SkipDBClientTests, AMovedServiceIsFollowed) {
    SkipHarness harness;
    harness.server.setSkipSegments("tt1", std::string(recapAnswer));
    // The target is the same path, and the script is spent by the first request, so the second one
    // gets the recap. Both count in sent().
    harness.server.script("/api/segments",
                          {.status = 301,
                           .redirectTo = harness.server.url("/api/segments?imdb_id=tt1&duration=1800")});
    EXPECT_EQ(lookUp(harness.client, "tt1"), std::vector{skipSegment(SkipKind::recap, 0, 30000)});
    EXPECT_EQ(harness.sent(), 2U);
}

TEST(SkipDBClientTests, ALengthWithoutWholeMillisecondsIsRefusedUnsent) {
    SkipHarness harness;
    // NaN has no whole number and 1e300 seconds is far beyond 64-bit milliseconds.
    for (const double seconds : {std::nan(""), 1e300}) {
        try {
            (void)harness.client.lookUp("tt1", std::nullopt, std::nullopt, seconds, false, skipNow, {});
            ADD_FAILURE() << "the lookup succeeded";
        } catch (const SkipQueryProblem& problem) {
            EXPECT_EQ(problem.reason(), "The file's length isn't known.");
        }
    }
    EXPECT_EQ(harness.sent(), 0U);
}

TEST(SkipDBClientTests, TwoIdenticalLookupsMakeOneRequest) {
    SkipHarness harness;
    // Holding the answer keeps the first lookup inside the gate until release(), so the second is
    // sure to find it taken.
    harness.server.script("/api/segments", {.body = std::string(introAnswer), .holdUntilReleased = true});
    auto first = std::async(std::launch::async, [&] { return lookUp(harness.client, "tt1"); });
    ASSERT_TRUE(harness.server.waitForRequests(1));
    auto second = std::async(std::launch::async, [&] { return lookUp(harness.client, "tt1"); });
    // Without this wait the second lookup might start after the first had finished, and the test
    // would show a plain cache hit instead of the queue at work.
    ASSERT_TRUE(waitForQueue(harness.client.gate(), 1));
    harness.server.release();
    EXPECT_EQ(first.get(), std::vector{skipSegment(SkipKind::intro, 60000, 90000)});
    EXPECT_EQ(second.get(), std::vector{skipSegment(SkipKind::intro, 60000, 90000)});
    // When the second lookup gets the gate, the first has already stored the answer, so it has
    // nothing to send.
    EXPECT_EQ(harness.sent(), 1U);
}

TEST(SkipDBClientTests, DifferentLookupsGoOneAtATimeInOrderOfArrival) {
    SkipHarness harness;
    // A copy shares the gate.
    const SkipDBClient copy = harness.client;
    harness.server.script("/api/segments", {.body = std::string(recapAnswer), .holdUntilReleased = true});
    std::vector<std::future<std::vector<SkipSegment>>> lookups;
    std::vector<std::string> arrival;
    for (int i = 0; i < 8; ++i) {
        // The IDs run down from tt100 to tt93, so a queue sorted by ID would not pass for one in
        // order of arrival.
        arrival.push_back("tt" + std::to_string(100 - i));
        const SkipDBClient& through = i % 2 == 0 ? harness.client : copy;
        lookups.push_back(std::async(std::launch::async, [&through, id = arrival.back()] { return lookUp(through, id); }));
        if (i == 0) {
            ASSERT_TRUE(harness.server.waitForRequests(1));
        } else {
            // Lookup i must be queued before the next one starts, since the order in which threads
            // are launched does not fix the order in which they arrive. With one holder, i callers
            // are then waiting.
            ASSERT_TRUE(waitForQueue(harness.client.gate(), static_cast<std::size_t>(i)));
        }
    }
    harness.server.release();
    // Only the first request has a scripted body. The server has no segments for the other IDs,
    // which gives an empty list, not an error.
    for (std::size_t i = 0; i < lookups.size(); ++i) EXPECT_EQ(lookups[i].get().size(), i == 0 ? 1U : 0U);
    const auto requests = harness.server.requests();
    std::vector<std::string> sentOrder;
    for (const auto& request : requests) sentOrder.push_back(request.queryValue("imdb_id").value_or(""));
    EXPECT_EQ(sentOrder, arrival);
    EXPECT_EQ(harness.server.peakOpenRequests(), 1U);
    EXPECT_FALSE(harness.client.gate().isBusy());
}

TEST(SkipDBClientTests, ACallerStoppedWhileQueuedHandsTheGateOn) {
    SkipHarness harness;
    harness.server.script("/api/segments", {.body = std::string(introAnswer), .holdUntilReleased = true});
    auto first = std::async(std::launch::async, [&] { return lookUp(harness.client, "tt1"); });
    ASSERT_TRUE(harness.server.waitForRequests(1));
    std::stop_source stopped;
    auto second = std::async(std::launch::async,
                             [&] { return lookUp(harness.client, "tt2", false, skipNow, stopped.get_token()); });
    ASSERT_TRUE(waitForQueue(harness.client.gate(), 1));
    auto third = std::async(std::launch::async, [&] { return lookUp(harness.client, "tt3"); });
    ASSERT_TRUE(waitForQueue(harness.client.gate(), 2));
    // The second lookup is stopped while the first still holds the gate. It must leave the queue
    // without sending, and the third must still get its turn.
    stopped.request_stop();
    harness.server.release();

    EXPECT_EQ(first.get().size(), 1U);
    EXPECT_THROW((void)second.get(), Cancelled);
    EXPECT_EQ(third.get(), std::vector<SkipSegment>{});
    const auto requests = harness.server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].queryValue("imdb_id"), "tt3");
    EXPECT_FALSE(harness.client.gate().isBusy());
    // A caller stopped before it queues fails at once, sending nothing.
    EXPECT_THROW((void)lookUp(harness.client, "tt4", false, skipNow, stopped.get_token()), Cancelled);
    EXPECT_EQ(harness.sent(), 2U);
}

} // namespace
} // namespace tessary

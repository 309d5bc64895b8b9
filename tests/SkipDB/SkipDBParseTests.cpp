/*
 * Checks, without a network, how a SkipDB answer becomes segments and how a lookup becomes a cache
 * key and a request. Parsing turns the named timings into segments, drops those that are too short
 * or out of range, and sorts the rest; a wrong type fails the whole answer. Keys and requests
 * round the length in the same way, and both refuse one that has no whole milliseconds.
 */
#include "SkipDB/SkipDBClient.hpp"
#include "SkipDB/SkipLookupError.hpp"
#include "SkipDB/SkipQueryProblem.hpp"
#include "SkipDBTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using testing::skipSegment;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct ParseRow {
    std::string_view name;
    std::string_view body;
    // Absent: the answer is unreadable.
    std::optional<std::vector<SkipSegment>> expected;
};

// The bodies are parsed for a length of 1,800,000 ms, which is what a missing or null end becomes.
// A segment needs at least 1000 ms, counted after a negative start is raised: -500 to 800 would be
// 1300 ms long, but from 0 it is 800 and is dropped.
TEST(SkipDBParseTests, AnswersBecomeSortedSegmentsOrFailAsAWhole) {
    // Starts of 599.5 and 600.4 ms both round to 600, so intro and recap tie and take the order of
    // the kinds, although the body names recap first. Signed 64-bit numbers end at about 9.22e18:
    // 1e300, -1e19 and 9.3e18 are valid doubles beyond that and cost only their own segment, while
    // 1e999 is no finite double and fails the answer.
    const std::vector<ParseRow> rows{
        {"no timings", R"({"segments":{}})", std::vector<SkipSegment>{}},
        {"no segments member", R"({"intro":{"start_ms":0}})", std::nullopt},
        {"segments not an object", R"({"segments":[]})", std::nullopt},
        {"not an object", R"([{"segments":{}}])", std::nullopt},
        {"not JSON", "<html>", std::nullopt},
        {"shorter than a second", R"({"segments":{"outro":{"start_ms":0,"end_ms":999,"match":"exact","confidence":1}}})",
         std::vector<SkipSegment>{}},
        {"exactly a second", R"({"segments":{"outro":{"start_ms":0,"end_ms":1000,"match":"exact","confidence":1}}})",
         std::vector{skipSegment(SkipKind::credits, 0, 1000, "exact", 1)}},
        {"negative start becomes 0", R"({"segments":{"intro":{"start_ms":-500,"end_ms":800,"confidence":1}}})",
         std::vector<SkipSegment>{}},
        {"no end runs to the length", R"({"segments":{"preview":{"start_ms":100000,"confidence":0.7,"match":"shifted"}}})",
         std::vector{skipSegment(SkipKind::preview, 100000, 1800000, "shifted", 0.7)}},
        {"no start is dropped", R"({"segments":{"intro":{"end_ms":5000,"confidence":1}}})", std::vector<SkipSegment>{}},
        {"defaults: agnostic, confidence 0", R"({"segments":{"intro":{"start_ms":0,"end_ms":5000}}})",
         std::vector{skipSegment(SkipKind::intro, 0, 5000, "agnostic", 0, false)}},
        {"out-of-range is never included",
         R"({"segments":{"intro":{"start_ms":0,"end_ms":5000,"match":"out-of-range","confidence":0.99}}})",
         std::vector{skipSegment(SkipKind::intro, 0, 5000, "out-of-range", 0.99, false)}},
        {"confidence 0.5 is included", R"({"segments":{"intro":{"start_ms":0,"end_ms":5000,"match":"new","confidence":0.5}}})",
         std::vector{skipSegment(SkipKind::intro, 0, 5000, "new", 0.5)}},
        {"nulls are absent",
         R"({"segments":{"intro":null,"recap":{"start_ms":0,"end_ms":null,"match":null,"confidence":null}}})",
         std::vector{skipSegment(SkipKind::recap, 0, 1800000, "agnostic", 0, false)}},
        {"equal starts keep the table order, then by start",
         R"({"segments":{"preview":{"start_ms":10,"end_ms":2000,"confidence":1},)"
         R"("recap":{"start_ms":600.4,"end_ms":9000,"confidence":1},"intro":{"start_ms":599.5,"end_ms":9000,"confidence":1}}})",
         std::vector{skipSegment(SkipKind::preview, 10, 2000, "agnostic", 1),
                     skipSegment(SkipKind::intro, 600, 9000, "agnostic", 1),
                     skipSegment(SkipKind::recap, 600, 9000, "agnostic", 1)}},
        {"another name is read but unused",
         R"({"segments":{"credits":{"start_ms":0,"end_ms":5000,"confidence":1},"x":null},"extra":[1]})",
         std::vector<SkipSegment>{}},
        {"another name of the wrong type", R"({"segments":{"credits":5}})", std::nullopt},
        {"a member of the wrong type", R"({"segments":{"intro":{"start_ms":"0","end_ms":5000}}})", std::nullopt},
        {"a match that is no text", R"({"segments":{"intro":{"start_ms":0,"end_ms":5000,"match":1}}})", std::nullopt},
        {"times beyond 64 bits drop their segment",
         R"({"segments":{"intro":{"start_ms":1e300,"confidence":1},"recap":{"start_ms":0,"end_ms":-1e19},)"
         R"("outro":{"start_ms":0,"end_ms":9.3e18,"confidence":1}}})",
         std::vector<SkipSegment>{}},
        {"a number beyond a double", R"({"segments":{"intro":{"start_ms":1e999}}})", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(SkipDBClient::parse(bytes(row.body), 1'800'000, false), *row.expected);
        } else {
            // Unreadable must stay distinct from an empty list, which is a valid answer that holds
            // no usable timings.
            EXPECT_THROW((void)SkipDBClient::parse(bytes(row.body), 1'800'000, false), SkipLookupError);
        }
    }
}

TEST(SkipDBParseTests, EndIsClampedToTheLengthOnlyWhenAsked) {
    // The end at 9000 ms is cut to 5000 only with the flag set. Without it the overrun stays
    // visible to a later check against the copy.
    const Bytes body = bytes(R"({"segments":{"outro":{"start_ms":1000,"end_ms":9000,"confidence":1}}})");
    EXPECT_EQ(SkipDBClient::parse(body, 5000, false), std::vector{skipSegment(SkipKind::credits, 1000, 9000, "agnostic", 1)});
    EXPECT_EQ(SkipDBClient::parse(body, 5000, true), std::vector{skipSegment(SkipKind::credits, 1000, 5000, "agnostic", 1)});
    // A length of 0 clamps nothing.
    EXPECT_EQ(SkipDBClient::parse(body, 0, true), std::vector{skipSegment(SkipKind::credits, 1000, 9000, "agnostic", 1)});
}

TEST(SkipDBParseTests, AnUnreadableAnswerHasItsOwnSentence) {
    try {
        (void)SkipDBClient::parse(bytes("{}"), 0, false);
        FAIL() << "parsed";
    } catch (const SkipLookupError& error) {
        EXPECT_EQ(error, SkipLookupError::badResponse());
        EXPECT_EQ(error.errorDescription(), "SkipDB's answer couldn't be read.");
        // The cause is kept apart from the sentence above, which names none.
        EXPECT_EQ(error.technicalDetails(), "segments: missing required key");
    }
    EXPECT_EQ(SkipLookupError::server(500).errorDescription(), "SkipDB didn't answer (HTTP 500).");
    EXPECT_EQ(SkipLookupError::rateLimited().errorDescription(), "SkipDB is busy; try again in a minute.");
}

// One lookup with its expected key and query. In the key an absent number is written as -1; in the
// query season and episode appear only when both are known.
struct KeyRow {
    std::optional<std::int64_t> season;
    std::optional<std::int64_t> episode;
    double seconds;
    std::string key;
    // The query after "imdb_id=tt0944947".
    std::string query;
};

TEST(SkipDBParseTests, KeysAndRequestsRoundTheLengthAndSendBothNumbersOrNeither) {
    // Building keys and requests needs neither a cache nor a running server; the address only has
    // to turn up in the URL.
    const SkipDBClient client(nullptr, SkipDBClient::cacheTTL, "https://skipdb.test");
    // Halves round up: 1799.5 gives 1800, and 2.5 gives 3 where rounding to even would give 2. The
    // middle rows have a single number each, which marks their key but is left out of the request.
    const std::vector<KeyRow> rows{
        {std::nullopt, std::nullopt, 1799.5, "tt0944947|-1|-1|1800", "&duration=1800&adjust=conservative"},
        {2, std::nullopt, 2.5, "tt0944947|2|-1|3", "&duration=3&adjust=conservative"},
        {std::nullopt, 4, 2.4, "tt0944947|-1|4|2", "&duration=2&adjust=conservative"},
        {1, 9, 3599.49, "tt0944947|1|9|3599", "&season=1&episode=9&duration=3599&adjust=conservative"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(SkipDBClient::cacheKey("tt0944947", row.season, row.episode, row.seconds), row.key);
        const HTTPRequest request = client.request("tt0944947", row.season, row.episode, row.seconds);
        EXPECT_EQ(request.url, "https://skipdb.test/api/segments?imdb_id=tt0944947" + row.query);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.timeout, std::chrono::seconds(20));
        EXPECT_EQ(request.headers, (HeaderFields{{"Accept", "application/json"}, {"User-Agent", "Tessary"}}));
    }
}

TEST(SkipDBParseTests, ALengthWithoutWholeMillisecondsIsRefused) {
    const SkipDBClient client(nullptr, SkipDBClient::cacheTTL, "https://skipdb.test");
    // The last value is the close one: 9.3e15 seconds is 9.3e18 ms, just over the signed 64-bit
    // limit of about 9.22e18.
    for (const double seconds : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300, 9.3e15}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(SkipDBClient::wholeMilliseconds(seconds), std::nullopt);
        try {
            (void)SkipDBClient::cacheKey("tt1", std::nullopt, std::nullopt, seconds);
            ADD_FAILURE() << "a key was made";
        } catch (const SkipQueryProblem& problem) {
            EXPECT_EQ(problem.reason(), "The file's length isn't known.");
        }
        // request() checks the length itself, so it does not rely on cacheKey() having been called
        // first.
        EXPECT_THROW((void)client.request("tt1", std::nullopt, std::nullopt, seconds), SkipQueryProblem);
    }
    // 9.2e18 ms is just under the limit, so the range is not cut short.
    EXPECT_EQ(SkipDBClient::wholeMilliseconds(9.2e15), 9'200'000'000'000'000'000);
}

} // namespace
} // namespace tessary

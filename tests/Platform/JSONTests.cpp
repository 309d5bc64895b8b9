/*
 * Checks the JSON reader on strict booleans, key paths in errors, malformed text and composed
 * strings, with a small record type and a helper that turns the expected exception into a value.
 */
#include "Platform/JSON.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The typed values themselves (presence, integers, numbers, key paths inside
// records) are pinned by the TMDB decoding table; here the reader's own edges.
namespace tessary {
namespace {

struct Flags {
    bool adult;
    std::optional<bool> video;
    bool operator==(const Flags&) const = default;
};

// The unnamed tag carries no data; its type selects this overload for Flags.
Flags decodeJSON(const JSON::Object& in, JSON::Tag<Flags>) {
    return {.adult = in.required<bool>("adult"), .video = in.optional<bool>("video")};
}

JSONError failure(auto decode) {
    try {
        decode();
    } catch (const JSONError& error) {
        return error;
    }
    ADD_FAILURE() << "no JSONError";
    // Reached only when nothing was thrown: the test is already marked failed, and the empty error
    // lets it run on. Exceptions of other types pass through.
    return JSONError("", "");
}

TEST(JSON, BooleansAreOnlyTrueAndFalse) {
    EXPECT_EQ(JSON::decode<Flags>(R"({"adult": true, "video": null})"), (Flags{.adult = true}));
    EXPECT_EQ(JSON::decode<Flags>(R"({"adult": false, "video": false})"), (Flags{.adult = false, .video = false}));
    for (const char* body : {R"({"adult": 1})", R"({"adult": "true"})", R"({"adult": null})"}) {
        EXPECT_EQ(failure([&] { (void)JSON::decode<Flags>(body); }).errorDescription(), "adult: expected true or false")
            << body;
    }
}

TEST(JSON, KeyPathOfAWholeDocumentListStartsWithTheIndex) {
    // 2.0 has no fractional part and is accepted as an integer.
    EXPECT_EQ(JSON::decode<std::vector<std::int64_t>>("[1, 2.0, -3]"), (std::vector<std::int64_t>{1, 2, -3}));
    const auto error = failure([] { (void)JSON::decode<std::vector<std::vector<std::int64_t>>>("[[1], [2, \"x\"]]"); });
    // Indices count from zero: the second item of the second list.
    EXPECT_EQ(error.keyPath(), "[1][1]");
    EXPECT_EQ(error.reason(), "expected an integer");
    EXPECT_EQ(error.errorDescription(), "[1][1]: expected an integer");
}

TEST(JSON, TextThatIsNotOneJSONValueFailsAtTheRoot) {
    // Besides broken syntax, this covers invalid UTF-8, a number beyond double's range and a lone
    // surrogate.
    for (const char* body : {"", "{", "{} {}", "{\"a\": 1,}", "// note\n{}", "{\"a\": \"\xC3\x28\"}", "{\"a\": 1e999}",
                             "{\"a\": \"\\ud800\"}", "NaN"}) {
        const auto error = failure([&] { (void)JSON::decode<Flags>(body); });
        EXPECT_EQ(error.keyPath(), "") << body;
        EXPECT_TRUE(error.reason().starts_with("not valid JSON")) << body << ": " << error.reason();
    }
}

TEST(JSON, TextComesOutComposed) {
    // In a raw string the escapes reach the reader undecoded, so composing must follow unescaping.
    EXPECT_EQ(JSON::decode<std::vector<std::string>>(R"(["e\u0301", "\u00e9", "plain", ""])"),
              (std::vector<std::string>{"\u00e9", "\u00e9", "plain", ""}));
}

} // namespace
} // namespace tessary

/*
 * Checks how a text becomes a TMDB key, how a key is chosen from stored credentials, what a key
 * prints and how it goes onto a request. Two helpers turn a thrown TMDBError into a plain value,
 * so that good and failing inputs sit in the same tables and are compared field by field. The
 * request test covers both kinds of key: one edits the query, the other the headers.
 */
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBKey.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace tessary {
namespace {

// Exactly 32 hexadecimal digits in both letter cases; the cases below shorten, lengthen or alter
// it.
constexpr std::string_view hexKey = "0123456789abcdefABCDEF0123456789";
// Three pieces split by dots, the first starting with eyJ, which is the shape the parser looks
// for.
constexpr std::string_view token = "eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJ4In0.c2ln-_";

// The kind and value the text parses to, or the error it fails with.
struct Parsed {
    std::optional<TMDBKeyKind> kind;
    std::string value;
    std::optional<TMDBError::Kind> error;
};

// Only TMDBError is turned into a result. Any other exception leaves the helper and fails the
// test.
Parsed parsed(std::string_view text) {
    try {
        const auto key = TMDBKey::parse(text);
        return {.kind = key.kind(), .value = key.value(), .error = std::nullopt};
    } catch (const TMDBError& error) {
        return {.kind = std::nullopt, .value = {}, .error = error.kind()};
    }
}

Parsed parsedFrom(const SourceCredentials& credentials) {
    try {
        const auto key = TMDBKey::from(credentials);
        return {.kind = key.kind(), .value = key.value(), .error = std::nullopt};
    } catch (const TMDBError& error) {
        return {.kind = std::nullopt, .value = {}, .error = error.kind()};
    }
}

TEST(TMDBKey, ParseRecognisesHexAPIKeysAndTokenShapes) {
    const auto invalid = TMDBError::Kind::invalidKeyFormat;
    const std::string hex(hexKey);
    // Blanks around the text are cut off, Unicode ones such as U+2028 included, but a blank inside
    // fails. Dropping the first digit and adding g still gives 32 characters, so there the digit
    // check decides and not the length. A token needs exactly three non-empty pieces, and the
    // letter case of eyJ counts.
    const struct {
        std::string text;
        std::optional<TMDBKeyKind> kind;
        std::string value;
    } cases[] = {
        {hex, TMDBKeyKind::apiKey, hex},
        {"  " + hex + "\n", TMDBKeyKind::apiKey, hex},
        {"\u2028\t" + hex + "\u00a0\r\n", TMDBKeyKind::apiKey, hex},
        {hex.substr(1), std::nullopt, {}},
        {hex + "0", std::nullopt, {}},
        {hex.substr(1) + "g", std::nullopt, {}},
        {hex.substr(0, 16) + " " + hex.substr(17), std::nullopt, {}},
        {hex.substr(1) + "\u00e9", std::nullopt, {}},
        {std::string(token), TMDBKeyKind::readAccessToken, std::string(token)},
        {" " + std::string(token) + "\n", TMDBKeyKind::readAccessToken, std::string(token)},
        // Only the shape counts: characters outside Base64url do not matter.
        {"eyJ+/=.p@rt!.\u00e9", TMDBKeyKind::readAccessToken, "eyJ+/=.p@rt!.\u00e9"},
        {"eyJa..c", std::nullopt, {}},
        {"eyJa.b.", std::nullopt, {}},
        {".eyJa.b.c", std::nullopt, {}},
        {"eyJa.b.c.d", std::nullopt, {}},
        {"eyJa.b c.d", std::nullopt, {}},
        {"eyJa.b\u3000c.d", std::nullopt, {}},
        {"eyJa.b", std::nullopt, {}},
        {"eyj.b.c", std::nullopt, {}},
        {"xeyJ.b.c", std::nullopt, {}},
        {"", std::nullopt, {}},
        {" \n", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto result = parsed(c.text);
        EXPECT_EQ(result.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
        if (!c.kind) {
            EXPECT_EQ(result.error, invalid) << '"' << c.text << '"';
        }
    }
}

TEST(TMDBKey, FromPrefersANonBlankAccessTokenEvenWhenItDoesNotParse) {
    const std::string hex(hexKey);
    const std::string goodToken(token);
    // Blank means absent: with a blank token the API key is used, and with both blank the error is
    // noKeyConfigured. A token that is not blank is final, so nonsense fails although the API key
    // beside it is good. A PIN alone does not count as a key.
    const struct {
        const char* name;
        SourceCredentials credentials;
        Parsed expected;
    } cases[] = {
        {"token beats key", {.apiKey = hex, .accessToken = goodToken},
         {TMDBKeyKind::readAccessToken, goodToken, std::nullopt}},
        {"unparsable token beats a good key", {.apiKey = hex, .accessToken = "nonsense"},
         {std::nullopt, {}, TMDBError::Kind::invalidKeyFormat}},
        {"blank token", {.apiKey = " " + hex, .accessToken = " \n\t"}, {TMDBKeyKind::apiKey, hex, std::nullopt}},
        {"key only", {.apiKey = hex}, {TMDBKeyKind::apiKey, hex, std::nullopt}},
        {"bad key", {.apiKey = "abc"}, {std::nullopt, {}, TMDBError::Kind::invalidKeyFormat}},
        {"both blank", {.apiKey = "", .accessToken = "  "}, {std::nullopt, {}, TMDBError::Kind::noKeyConfigured}},
        {"nothing", {}, {std::nullopt, {}, TMDBError::Kind::noKeyConfigured}},
        {"PIN only", {.subscriberPIN = "1234"}, {std::nullopt, {}, TMDBError::Kind::noKeyConfigured}},
    };
    for (const auto& c : cases) {
        const auto result = parsedFrom(c.credentials);
        EXPECT_EQ(result.kind, c.expected.kind) << c.name;
        EXPECT_EQ(result.value, c.expected.value) << c.name;
        EXPECT_EQ(result.error, c.expected.error) << c.name;
    }

    // Turning a key back into credentials fills only the field of its own kind, and the last check
    // reads them back to an equal key.
    const auto apiCredentials = TMDBKey::parse(hexKey).sourceCredentials();
    EXPECT_EQ(apiCredentials.apiKey, hex);
    EXPECT_EQ(apiCredentials.accessToken, std::nullopt);
    EXPECT_EQ(apiCredentials.subscriberPIN, std::nullopt);
    const auto tokenCredentials = TMDBKey::parse(token).sourceCredentials();
    EXPECT_EQ(tokenCredentials.apiKey, std::nullopt);
    EXPECT_EQ(tokenCredentials.accessToken, goodToken);
    EXPECT_EQ(TMDBKey::from(tokenCredentials), TMDBKey::parse(token));
}

TEST(TMDBKey, PrintedFormsShowOnlyTheKind) {
    const auto api = TMDBKey::parse(hexKey);
    const auto bearer = TMDBKey::parse(token);
    EXPECT_EQ(api.description(), "<TMDBKey:apiKey>");
    EXPECT_EQ(bearer.description(), "<TMDBKey:readAccessToken>");
    EXPECT_EQ(fmt::format("{}", api), "<TMDBKey:apiKey>");
    // The printed form has 25 characters, more than the width of 20, so no padding appears.
    EXPECT_EQ(fmt::format("key {:>20}", bearer), "key <TMDBKey:readAccessToken>");
    std::ostringstream streamed;
    streamed << api << ' ' << bearer << ' ' << bearer.kind();
    EXPECT_EQ(streamed.str(), "<TMDBKey:apiKey> <TMDBKey:readAccessToken> readAccessToken");
    EXPECT_EQ(testing::PrintToString(api), "<TMDBKey:apiKey>");
    // Changing the last digit from 9 to f gives an unequal key although both print the same, so
    // equality looks at the value.
    EXPECT_NE(api, TMDBKey::parse(std::string(hexKey.substr(0, 31)) + "f"));
    EXPECT_EQ(api, TMDBKey::parse(" " + std::string(hexKey)));
}

TEST(TMDBKey, ApplyPutsTheKeyOnTheRequest) {
    const auto api = TMDBKey::parse(hexKey);
    const std::string expectedItem = "api_key=" + std::string(hexKey);
    // An old api_key item is removed wherever it stands, even twice, and the new one goes to the
    // end of the query but before a fragment. The plus in a+b comes out as %2B, and flag gains no
    // equals sign.
    const struct {
        const char* address;
        std::string expected;
    } cases[] = {
        {"https://api.example/3/movie/603", "https://api.example/3/movie/603?" + expectedItem},
        {"https://api.example/3/movie/603?api_key=old&language=en&api_key=older",
         "https://api.example/3/movie/603?language=en&" + expectedItem},
        // Only the exact name is the key's item; others stay where they are.
        {"https://api.example/3/search?API_KEY=x&query=a+b%20c",
         "https://api.example/3/search?API_KEY=x&query=a%2Bb%20c&" + expectedItem},
        {"https://api.example/p?flag#top", "https://api.example/p?flag&" + expectedItem + "#top"},
        // Not an address: left as it was.
        {"no address", "no address"},
    };
    for (const auto& c : cases) {
        // apply changes both arguments in place, so each case needs fresh copies.
        std::string address = c.address;
        TMDBKey::HeaderFields headers{{"Accept", "application/json"}};
        api.apply(address, headers);
        EXPECT_EQ(address, c.expected) << c.address;
        EXPECT_EQ(headers, (TMDBKey::HeaderFields{{"Accept", "application/json"}})) << c.address;
    }

    const auto bearer = TMDBKey::parse(token);
    const std::string bearerValue = "Bearer " + std::string(token);
    // A token goes into the headers only, so even an api_key already in the address stays.
    std::string address = "https://api.example/3/movie/603?api_key=kept";
    // Header names match in any letter case. The first match keeps its spelling and place and
    // takes the new value; the second is dropped, so one authorization field remains.
    TMDBKey::HeaderFields headers{{"authorization", "Bearer old"}, {"Accept", "application/json"},
                                  {"AUTHORIZATION", "Basic x"}};
    bearer.apply(address, headers);
    EXPECT_EQ(address, "https://api.example/3/movie/603?api_key=kept");
    EXPECT_EQ(headers, (TMDBKey::HeaderFields{{"authorization", bearerValue}, {"Accept", "application/json"}}));
    TMDBKey::HeaderFields none;
    bearer.apply(address, none);
    EXPECT_EQ(none, (TMDBKey::HeaderFields{{"Authorization", bearerValue}}));
}

} // namespace
} // namespace tessary

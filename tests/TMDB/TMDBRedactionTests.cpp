#include "TMDB/TMDBRedaction.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

TEST(TMDBRedaction, SanitiseURLRemovesEveryAPIKeyItem) {
    const struct {
        const char* address;
        const char* expected;
    } cases[] = {
        {"https://api.example/3/movie/603?api_key=abc", "https://api.example/3/movie/603"},
        {"https://api.example/3/movie/603?api_key=abc#f", "https://api.example/3/movie/603#f"},
        {"https://api.example/3/search?API_Key=1&query=x&api_key=2&Api_KEY&year=1999",
         "https://api.example/3/search?query=x&year=1999"},
        {"https://api.example/3/search?query=a+b%20c&api_key=k", "https://api.example/3/search?query=a%2Bb%20c"},
        {"https://api.example/3/movie/603", "https://api.example/3/movie/603"},
        {"https://api.example/3/movie/603?", "https://api.example/3/movie/603?"},
        {"https://api.example/3/x?api_keys=1&my_api_key=2", "https://api.example/3/x?api_keys=1&my_api_key=2"},
        // What cannot be split keeps its shape, but never its key.
        {"no address ?api_key=abc", "no address ?api_key=[redacted]"},
        {"https://api.example/x?api_key=KEY&q=%zz", "https://api.example/x?api_key=[redacted]&q=%zz"},
        {"https://api example/x?q=1&API_KEY=KEY", "https://api example/x?q=1&api_key=[redacted]"},
        {"no address", "no address"},
    };
    for (const auto& c : cases) EXPECT_EQ(TMDBRedaction::sanitiseURL(c.address), c.expected) << c.address;
}

TEST(TMDBRedaction, SanitiseTextRedactsQueryKeysBearerTokensAndTheSecret) {
    const struct {
        const char* text;
        std::optional<std::string> secret;
        const char* expected;
    } cases[] = {
        // Only the value goes; the "?" and everything from the next "&" stay.
        {"https://x/3/movie/1?api_key=abc123&language=en", std::nullopt,
         "https://x/3/movie/1?api_key=[redacted]&language=en"},
        {"https://x/3/movie/1?language=en&API_KEY=abc", std::nullopt,
         "https://x/3/movie/1?language=en&api_key=[redacted]"},
        {"a?api_key=one b&Api_Key=two", std::nullopt, "a?api_key=[redacted] b&api_key=[redacted]"},
        // Not a query item: at the start or after a space it stays.
        {"api_key=abc", std::nullopt, "api_key=abc"},
        {"sent api_key=abc", std::nullopt, "sent api_key=abc"},
        // An empty value is not a key.
        {"x?api_key=&y=1", std::nullopt, "x?api_key=&y=1"},
        {"Authorization: bearer    eyJ.a.b and more", std::nullopt, "Authorization: Bearer [redacted] and more"},
        {"BEARER\ttok", std::nullopt, "Bearer [redacted]"},
        {"Bearer", std::nullopt, "Bearer"},
        // The secret goes wherever it stands, inside words too, in its exact case only.
        {"tokenXYZ1end and xyz1", std::string("XYZ1"), "token[redacted]end and xyz1"},
        {"same text", std::string(), "same text"},
        // The secret first, then the patterns over the result.
        {"url?api_key=S3CRET&x=1 S3CRET", std::string("S3CRET"), "url?api_key=[redacted]&x=1 [redacted]"},
        {"", std::nullopt, ""},
        {"caf\u00e9 ?api_key=\u00e9t\u00e9 ok", std::nullopt, "caf\u00e9 ?api_key=[redacted] ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TMDBRedaction::sanitiseText(c.text, c.secret), c.expected) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace tessary

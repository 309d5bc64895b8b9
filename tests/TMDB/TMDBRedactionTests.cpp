#include "TMDB/TMDBRedaction.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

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

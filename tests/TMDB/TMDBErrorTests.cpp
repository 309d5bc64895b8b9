#include "Platform/Error.hpp"
#include "TMDB/TMDBError.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tessary {
namespace {

TEST(TMDBError, EveryCaseHasItsSentenceDetailsAndScope) {
    struct Row {
        TMDBError error;
        std::string_view description;
        std::string_view details;
        bool batchWide;
    };
    const Row rows[] = {
        {TMDBError::unauthorized(true),
         "TMDB didn't accept Tessary's built-in key. You can add your own free key in Settings.",
         "Built-in credential rejected (status 401).", true},
        {TMDBError::unauthorized(false), "TMDB didn't accept this key.", "Personal credential rejected (status 401).",
         true},
        {TMDBError::notFound("movie/603"), "movie/603", "movie/603", false},
        {TMDBError::notFound("Image not found."), "Image not found.", "Image not found.", false},
        {TMDBError::serverError("HTTP 502 for movie/603"), "TMDB is having trouble right now. Try again in a moment.",
         "HTTP 502 for movie/603", false},
        {TMDBError::invalidResponse("Non-HTTP response received."),
         "Tessary received something unexpected from TMDB. Try again in a moment.", "Non-HTTP response received.",
         false},
        {TMDBError::invalidKeyFormat(), "That doesn't look like a TMDB key.",
         "Key did not match expected 32-character hex key or Read Access Token format.", false},
        {TMDBError::noKeyConfigured(),
         "This copy of Tessary has no built-in TMDB key. Add your own free key to look files up.",
         "No built-in key file or user key configured.", true},
        {TMDBError::rateLimited(), "TMDB is busy right now. Try again in a minute.",
         "Request rate limit exceeded after retries (status 429).", true},
        {TMDBError::offline(), "Tessary couldn't reach TMDB. Check the internet connection and try again.",
         "Network connection unavailable or timed out.", true},
        {TMDBError::cancelled(), "The lookup was cancelled.", "Cancelled.", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.description);
        EXPECT_EQ(row.error.errorDescription(), row.description);
        EXPECT_EQ(std::string_view(row.error.what()), row.description);
        EXPECT_EQ(row.error.technicalDetails(), row.details);
        EXPECT_EQ(row.error.isBatchWideProblem(), row.batchWide);
        const auto described = describe(row.error);
        EXPECT_EQ(described.sentence, row.description);
        EXPECT_EQ(described.technical, row.details);
    }
}

TEST(TMDBError, DetailsNeverShowACredentialWhileTheSentenceStaysFixed) {
    const auto server = TMDBError::serverError(
        "GET https://api.themoviedb.org/3/movie/603?language=en&api_key=0123456789abcdef0123456789abcdef failed");
    EXPECT_EQ(server.technicalDetails(),
              "GET https://api.themoviedb.org/3/movie/603?language=en&api_key=[redacted] failed");
    EXPECT_EQ(server.errorDescription(), "TMDB is having trouble right now. Try again in a moment.");
    // The payload itself is kept, so equality still compares what was raised.
    EXPECT_NE(server.payload().find("0123456789abcdef"), std::string::npos);

    const auto invalid = TMDBError::invalidResponse("Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.sig rejected");
    EXPECT_EQ(invalid.technicalDetails(), "Authorization: Bearer [redacted] rejected");
    EXPECT_EQ(invalid.errorDescription(), "Tessary received something unexpected from TMDB. Try again in a moment.");

    const auto notFound = TMDBError::notFound("search/movie?api_key=abc&query=x");
    EXPECT_EQ(notFound.technicalDetails(), "search/movie?api_key=[redacted]&query=x");
}

TEST(TMDBError, EqualityComparesTheCaseAndItsPayload) {
    EXPECT_NE(TMDBError::unauthorized(true), TMDBError::unauthorized(false));
    EXPECT_EQ(TMDBError::unauthorized(true), TMDBError::unauthorized(true));
    EXPECT_NE(TMDBError::serverError("x"), TMDBError::invalidResponse("x"));
    EXPECT_EQ(TMDBError::serverError("x"), TMDBError::serverError("x"));
    EXPECT_NE(TMDBError::serverError("x"), TMDBError::serverError("y"));
    EXPECT_NE(TMDBError::notFound("x"), TMDBError::serverError("x"));
    EXPECT_EQ(TMDBError::offline(), TMDBError::offline());
    EXPECT_NE(TMDBError::offline(), TMDBError::cancelled());
    // Thrown and caught as any error of the core.
    try {
        throw TMDBError::rateLimited();
    } catch (const Error& error) {
        EXPECT_EQ(error.technicalDetails(), "Request rate limit exceeded after retries (status 429).");
    }
}

} // namespace
} // namespace tessary

/*
 * Checks how text typed by a user is read as a direct reference to a title: a bare number, a
 * website address, or an IMDb, TMDB or TVDB identifier. Text that is none of these yields no
 * value. Further tests cover the configurable website host and the strict integer reader.
 */
#include "Lookup/TMDBQueryParser.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using Hint = TMDBDirectInput::MediaHint;

// No expected value means that the text is not a direct reference.
struct ParseCase {
    std::string text;
    std::optional<TMDBDirectInput> expected;
};

TEST(TMDBQueryParser, ReadsEveryFormAndNothingElse) {
    // Only an address tells film from series, so "603" carries no hint while /tv/1399 does. Seven
    // digits after "tt" pass, four and eleven do not. A number too large for 64 bits is refused,
    // not cut short.
    const std::vector<ParseCase> cases{
        {" 603\n", TMDBDirectInput::tmdbID(603)},
        {"0", TMDBDirectInput::tmdbID(0)},
        {"", std::nullopt},
        {" \n\t", std::nullopt},
        {"https://www.themoviedb.org/tv/1399-game-of-thrones?language=de#cast", TMDBDirectInput::tmdbID(1399, Hint::tv)},
        {"HTTPS://WWW.THEMOVIEDB.ORG/TV/1399", TMDBDirectInput::tmdbID(1399, Hint::tv)},
        {"https://www.themoviedb.org/movie/603-the-matrix", TMDBDirectInput::tmdbID(603, Hint::film)},
        // The host's dot is literal.
        {"https://wwwXthemoviedb.org/movie/603", std::nullopt},
        {"https://www.imdb.com/title/tt0133093/", TMDBDirectInput::imdbID("tt0133093")},
        {"TT0012345", TMDBDirectInput::imdbID("tt0012345")},
        {"[imdbid-tt0133093]", TMDBDirectInput::imdbID("tt0133093")},
        {"tt1234", std::nullopt},
        {"tt12345678901", std::nullopt},
        {"{tmdb-603}", TMDBDirectInput::tmdbID(603)},
        {"[tmdbid: 603]", TMDBDirectInput::tmdbID(603)},
        {"TMDB 603", TMDBDirectInput::tmdbID(603)},
        {"tmdb=603", std::nullopt},
        {"{tvdb-4321}", TMDBDirectInput::tvdbID("4321")},
        {"Heat", std::nullopt},
        // Numeric characters that are no ASCII decimal go on, and are no identifier either.
        {"\u0666\u0660\u0663", std::nullopt},
        {"\u00BD", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"{tmdb-99999999999999999999}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TMDBQueryParser::parseDirectInput(c.text), c.expected);
    }
}

TEST(TMDBQueryParser, WebsiteHostComesFromTheEndpoints) {
    // Once another website host is set, the usual one is no longer recognised.
    const TMDBHosts hosts{.api = "127.0.0.1", .images = "localhost", .website = "tmdb.test"};
    EXPECT_EQ(TMDBQueryParser::parseDirectInput("http://tmdb.test/movie/77", hosts),
              TMDBDirectInput::tmdbID(77, Hint::film));
    EXPECT_EQ(TMDBQueryParser::parseDirectInput("https://www.themoviedb.org/movie/77", hosts), std::nullopt);
}

TEST(TMDBQueryParser, DecimalIntegersAreStrict) {
    EXPECT_EQ(TMDBQueryParser::decimalInteger("+12"), 12);
    EXPECT_EQ(TMDBQueryParser::decimalInteger("-12"), -12);
    EXPECT_EQ(TMDBQueryParser::decimalInteger("-9223372036854775808"), INT64_MIN);
    // The last number is one above the largest signed 64-bit value, while its negative above still
    // fits.
    for (const char* bad : {"", "+", "-", "+-1", " 1", "1 ", "1e3", "9223372036854775808", "\u0661"}) {
        EXPECT_EQ(TMDBQueryParser::decimalInteger(bad), std::nullopt) << bad;
    }
}

} // namespace
} // namespace tessary

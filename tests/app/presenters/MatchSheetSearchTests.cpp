/*
 * Checks the helpers behind the match sheet's search: reading the year field, turning TMDB results
 * into rows, picking posters to fetch and wording empty answers. They work on plain values, so no
 * network is involved, and the poster helper learns what the sheet already holds through a
 * predicate.
 */
#include "presenters/match/MatchSheetSearch.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tessary::match {
namespace {

TEST(MatchSheetSearch, TheYearFieldCountsOnlyAsAWholeNumber) {
    // Surrounding whitespace and a sign are accepted, but any other stray character rejects the
    // whole text. The last value doesn't fit in 64 bits and gives no year instead of a clamped
    // one.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"", std::nullopt},        {"  \n", std::nullopt}, {" 1999\n", 1999},
        {"19x9", std::nullopt},    {"-45", -45},           {"+07", 7},
        {"1999.5", std::nullopt},  {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, year] : cases) {
        EXPECT_EQ(searchYear(text), year) << text;
    }
}

TEST(MatchSheetSearch, RowsTakeTheirYearFromTheDateAndNoPopularityAsZero) {
    const auto listed = choices(std::vector<TMDBMovieSearchItem>{
        {.id = 1, .title = "A", .releaseDate = "1999-03-30"},
        {.id = 2, .title = "B", .releaseDate = ""},
        {.id = 3, .title = "C", .releaseDate = "1700-01-01", .popularity = 4.5},
    });
    ASSERT_EQ(listed.size(), 3U);
    EXPECT_EQ(listed[0].year, 1999);
    EXPECT_EQ(listed[1].year, std::nullopt);
    EXPECT_EQ(listed[2].year, std::nullopt);
    EXPECT_EQ(listed[0].popularity, 0);
    EXPECT_EQ(listed[2].popularity, 4.5);
    EXPECT_TRUE(listed[0].isFilm);
    const auto series = choice(TMDBSeriesDetail{.id = 9, .name = "S", .firstAirDate = "2011-04-17"});
    EXPECT_FALSE(series.isFilm);
    EXPECT_EQ(series.year, 2011);
}

TEST(MatchSheetSearch, OnlyTheFirstTwelveRowsFetchPostersTheSheetLacks) {
    std::vector<TMDBSearchMatchChoice> rows;
    for (int id = 1; id <= 20; ++id) {
        rows.push_back({.tmdbID = id, .isFilm = true, .title = "F", .posterPath = "/p" + std::to_string(id) + ".jpg"});
    }
    rows[1].posterPath.reset();
    rows[2].posterPath = "/p1.jpg"; // the same picture twice is fetched once
    const std::set<std::string> held{"/p4.jpg"};
    // The limit of twelve counts rows before filtering: ids 1 to 12 lose 2 (no poster), 3 (repeats
    // p1) and 4 (held), leaving nine paths. Rows from 13 on don't fill the gaps.
    const auto paths = postersToLoad(rows, [&](const std::string& path) { return held.contains(path); });
    EXPECT_EQ(paths, (std::vector<std::string>{"/p1.jpg", "/p5.jpg", "/p6.jpg", "/p7.jpg", "/p8.jpg", "/p9.jpg",
                                               "/p10.jpg", "/p11.jpg", "/p12.jpg"}));
}

TEST(MatchSheetSearch, EmptyAnswersQuoteWhatWasSent) {
    EXPECT_EQ(noFilmsMessage("Heat"), "No films found on TMDB for \u201CHeat\u201D.");
    EXPECT_EQ(noShowsMessage("Heat"), "No TV shows found on TMDB for \u201CHeat\u201D.");
    EXPECT_EQ(imdbNotFoundMessage("tt1234567"), "TMDB has nothing matching IMDb ID tt1234567.");
    EXPECT_EQ(tvdbNotFoundMessage("12345"), "TMDB has no TV show matching TVDB ID 12345.");
    EXPECT_EQ(filmCountText(20), "20 found");
}

} // namespace
} // namespace tessary::match

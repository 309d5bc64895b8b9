/*
 * Pins the wording of the sheet that matches a file to TMDB: season labels, episode rows and the
 * texts of empty lists. Each test passes literal values to a free function and compares what comes
 * back, so no state is shared and the tests can run in any order.
 */
#include "presenters/match/MatchSheetTexts.hpp"

#include <gtest/gtest.h>

namespace tessary::match {
namespace {

TEST(MatchSheetTexts, SeasonPickerLabel) {
    EXPECT_EQ(seasonPickerLabel({.seasonNumber = 1, .name = "Season 1", .episodeCount = 10}), "Season 1 (10)");
    EXPECT_EQ(seasonPickerLabel({.seasonNumber = 0, .name = "Specials", .episodeCount = 3}), "Specials (3)");
    // With episodeCount left out, the brackets go too, rather than showing "(0)".
    EXPECT_EQ(seasonPickerLabel({.seasonNumber = 2, .name = "Season 2"}), "Season 2");
}

TEST(MatchSheetTexts, EpisodeRowTitleAndTitleMatch) {
    // The loop makes each row episode 2 of season 1. A "(Part 2)" ending becomes "Episode Two",
    // while 21 stays in digits. For the match, case is ignored and the file may leave the part
    // out, but a different part fails, and two empty titles don't count as equal.
    const struct {
        const char* tmdbName;
        const char* fileTitle;
        const char* shown;
        bool titleMatch;
    } cases[] = {
        {"Pilot (Part 2)", "Pilot", "Pilot, Episode Two", true},
        {"Pilot (Part 2)", "Pilot (Part 2)", "Pilot, Episode Two", true},
        {"Pilot (Part 2)", "Pilot (Part 1)", "Pilot, Episode Two", false},
        {"Pilot (Part 21)", "pilot", "Pilot, Episode 21", true},
        {"The Lighthouse", "The Lighthouse", "The Lighthouse", true},
        {"The Lighthouse", "The Harbour", "The Lighthouse", false},
        {"", "", "", false},
    };
    for (const auto& row : cases) {
        const TMDBEpisodeDetail episode{.id = 1, .name = row.tmdbName, .episodeNumber = 2, .seasonNumber = 1};
        const auto view = episodeRow(episode, row.fileTitle);
        EXPECT_EQ(view.title, row.shown) << row.tmdbName;
        EXPECT_EQ(view.titleMatch, row.titleMatch) << row.tmdbName << " / " << row.fileTitle;
    }
}

TEST(MatchSheetTexts, EpisodeRowPlaceDateAndOverview) {
    const auto view = episodeRow({.id = 1,
                                  .name = "Tides",
                                  .overview = "",
                                  .airDate = "2021-03-05",
                                  .episodeNumber = 5,
                                  .seasonNumber = 1},
                                 "");
    EXPECT_EQ(view.placeCode, "S01E05");
    EXPECT_EQ(view.airDate, "2021-03-05");
    EXPECT_EQ(view.overview, std::nullopt);
    // Two digits are a minimum width: 5 is padded to 05, and 123 is kept whole.
    EXPECT_EQ(episodeRow({.id = 2, .name = "Long", .episodeNumber = 123, .seasonNumber = 2}, "").placeCode,
              "S02E123");
}

TEST(MatchSheetTexts, EmptyListTexts) {
    // While a search runs, both modes share one text; the mode matters once the flag is false.
    EXPECT_EQ(emptyResultsText(MatchMode::film, true), "Searching TMDB…");
    EXPECT_EQ(emptyResultsText(MatchMode::tv, true), "Searching TMDB…");
    EXPECT_EQ(emptyResultsText(MatchMode::film, false), "Search by film title, or paste a TMDB or IMDb ID or link.");
    EXPECT_EQ(emptyResultsText(MatchMode::tv, false), "Search by show name, or paste a TMDB, IMDb or TVDB ID.");
    EXPECT_EQ(emptyEpisodesText(false), "Choose a series on the left to see its episodes.");
    EXPECT_EQ(emptyEpisodesText(true), "No episodes listed for this season.");
}

} // namespace
} // namespace tessary::match

/*
 * Checks what a batch reports for an episode TMDB does not have: either a plain "needs match", or
 * a suggestion when the file's title fits an episode of season 0. Each test sets up one show whose
 * first season lacks episode 1, writes files into a matching folder, runs them as a batch and
 * compares the statuses with the request counts. The counts matter as much as the texts, because
 * season 0 should be fetched only when needed and shared between files.
 */
#include "BatchHarness.hpp"
#include "LookupTestSupport.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBError.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace tessary::testing;

// The doubled braces come out single, so "Season 1" and "Show - S01E13.mkv" give "TV/Show
// {tmdb-77}/Season 1/Show - S01E13.mkv". The id in the folder name ties the file to the show set
// up below.
LookupFileInput fileOfShow(BatchHarness& h, const std::string& folder, const std::string& name) {
    return queued(h.scratch.write(fmt::format("TV/Show {{tmdb-77}}/{}/{}", folder, name)));
}

// Season 1 without episode 1 and with 2 to 12; season 0 with episodes 2, 5 and 8.
void showWithSeasonZero(BatchHarness& h) {
    h.show(show);
    auto episodes = numbered(12);
    // Dropping the first entry leaves episodes 2 to 12, so S01E01 is missing although the season
    // exists.
    episodes.erase(episodes.begin());
    h.season(77, 1, episodes);
    // Episodes 2 and 5 differ only in case and punctuation, so a file titled "Christmas Special"
    // fits both and the expected suggestion is the first, episode 2.
    h.season(77, 0, {{2, "Christmas Special"}, {5, "Christmas special!"}, {8, "Finale (Part 2)"}});
}

TEST(SeasonZeroSuggestion, ReasonsAndSuggestions) {
    BatchHarness h;
    showWithSeasonZero(h);
    const auto unnumberedVideo = h.scratch.write("TV/Show {tmdb-77}/Season 1/Show - S01E01 - Christmas Special.mkv");
    auto unnumberedMetadata = PlexNameParser::parse(unnumberedVideo);
    // The metadata loses both numbers while the file keeps its name. The row for it still expects
    // the text to speak of season 1, episode 1.
    unnumberedMetadata.season.reset();
    unnumberedMetadata.item.episodeNumber.reset();
    const auto unnumbered = queuedWith(unnumberedVideo, unnumberedMetadata);
    struct Row {
        LookupFileInput input;
        std::string reason;
        std::optional<std::int64_t> suggested; // none: needs match
    };
    // Shared by the rows that suggest episode 2. It ends just before the file's own number, which
    // each row adds, because a match with season 0 leaves that number alone.
    const std::string specials = " Its Specials have \u2018Christmas Special\u2019 as episode 2; matching it keeps this file at ";
    const std::vector<Row> rows{
        {fileOfShow(h, "Season 1", "Show - S01E13 - Christmas Special.mkv"),
         "TMDB doesn't have Season 1 episode 13 of Show." + specials + "S01E13.", 2},
        // The first of two fitting titles; the name tidied in the text, compared as TMDB gave it.
        {fileOfShow(h, "Season 1", "Show - S01E100 - Finale.mkv"),
         "TMDB doesn't have Season 1 episode 100 of Show. Its Specials have \u2018Finale, Episode Two\u2019 as "
         "episode 8; matching it keeps this file at S01E100.",
         8},
        // A season TMDB does not have reads as a missing episode.
        {fileOfShow(h, "Season 3", "Show - S03E01 - Christmas Special.mkv"),
         "TMDB doesn't have Season 3 episode 1 of Show." + specials + "S03E01.", 2},
        {unnumbered, "TMDB doesn't have Season 1 episode 1 of Show." + specials + "S01E01.", 2},
        {fileOfShow(h, "Season 1", "Show - S01E14 - Nothing Like It.mkv"),
         "TMDB doesn't have Season 1 episode 14 of Show.", std::nullopt},
        // A file of season 0 is not looked for in season 0 again.
        {fileOfShow(h, "Specials", "Show - S00E07 - Christmas Special.mkv"),
         "TMDB doesn't have Specials episode 7 of Show.", std::nullopt},
    };
    std::vector<LookupFileInput> inputs;
    for (const auto& row : rows) inputs.push_back(row.input);
    // Results are read by index below, so they must come back in the order of the inputs.
    const auto results = h.run(inputs);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].reason);
        // A suggestion is only an offer: the file's metadata stays as it was and no artwork is
        // attached, whichever status the row expects.
        EXPECT_EQ(results[i].metadata, inputs[i].metadata);
        EXPECT_EQ(results[i].artworkCandidates, LookupArtworkBundle{});
        if (!rows[i].suggested) {
            EXPECT_EQ(results[i].status, MatchStatus::needsMatch({.reason = rows[i].reason, .candidates = {}}));
            // Rows without a suggestion have no check-match details to read, so the rest of the
            // loop is skipped for them.
            continue;
        }
        const auto* check = results[i].status.asCheckMatch();
        ASSERT_NE(check, nullptr) << ::testing::PrintToString(results[i].status);
        EXPECT_EQ(check->reason, rows[i].reason);
        EXPECT_EQ(check->suggestedTMDBID, 77);
        EXPECT_EQ(check->suggestedSeasonNumber, 0);
        EXPECT_EQ(check->suggestedEpisodeNumber, rows[i].suggested);
        // "Finale (Part 2)" is shown in its tidied form, "Finale, Episode Two", here as in the
        // reason text.
        EXPECT_EQ(check->suggestedEpisodeTitle, *rows[i].suggested == 8 ? "Finale, Episode Two" : "Christmas Special");
        EXPECT_EQ(check->previewEpisode->id, episodeID(77, 0, *rows[i].suggested));
        EXPECT_EQ(check->previewSeason->seasonNumber, 0);
        EXPECT_TRUE(check->candidates.empty());
    }
    // One season 0 request serves every suggestion and the season 0 file itself.
    EXPECT_EQ(h.count("tv/77/season/0"), 1U);
    // The season that does not exist is asked for once, and its absence is an ordinary answer that
    // does not end the batch.
    EXPECT_EQ(h.count("tv/77/season/3"), 1U);
    EXPECT_TRUE(h.pictureRequests().empty());
}

TEST(SeasonZeroSuggestion, UntitledFileAsksNothingMore) {
    BatchHarness h;
    showWithSeasonZero(h);
    // The name has no title after the number, so there is nothing to compare with season 0 and no
    // reason to fetch it.
    const auto results = h.run({fileOfShow(h, "Season 1", "Show - S01E13.mkv")});
    EXPECT_EQ(results[0].status,
              MatchStatus::needsMatch({.reason = "TMDB doesn't have Season 1 episode 13 of Show.", .candidates = {}}));
    EXPECT_EQ(h.count("tv/77/season/0"), 0U);
}

// A season 0 request that fails is not remembered; one that arrives without
// episodes is, and suggests nothing.
TEST(SeasonZeroSuggestion, FailedSeasonZeroAskedAgainEmptyOneKept) {
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        BatchHarness h;
        showWithSeasonZero(h);
        if (fails) {
            // The key is the last part of the path "tv/77/season/0".
            h.always("0", ScriptedAnswer{.status = 400});
        } else {
            // A valid answer with no episode list at all, which differs from a failure because it
            // did arrive.
            h.answer("tv/77/season/0", R"({"season_number":0,"name":"Specials"})");
        }
        // Two files that both want season 0 are needed to see whether the first answer is used
        // again.
        const auto results = h.run({fileOfShow(h, "Season 1", "Show - S01E13 - Christmas Special.mkv"),
                                    fileOfShow(h, "Season 1", "Show - S01E14 - Christmas Special.mkv")});
        for (std::int64_t i = 0; i < 2; ++i) {
            EXPECT_EQ(results[i].status,
                      MatchStatus::needsMatch(
                          {.reason = fmt::format("TMDB doesn't have Season 1 episode {} of Show.", 13 + i),
                           .candidates = {}}));
        }
        // After a failure each of the two files asks for itself, which makes two requests; the
        // empty answer is kept and serves both.
        EXPECT_EQ(h.count("tv/77/season/0"), fails ? 2U : 1U);
    }
}

TEST(SeasonZeroSuggestion, SeasonRequestFailingOtherwiseEndsTheBatch) {
    BatchHarness h;
    showWithSeasonZero(h);
    // Drops the connection for season 2 only. Season 1 still answers and has episode 2, so the
    // first file alone would have been matched.
    h.always("2", ScriptedAnswer{.closeWithoutReply = true});
    try {
        (void)h.run({fileOfShow(h, "Season 1", "Show - S01E02.mkv"), fileOfShow(h, "Season 2", "Show - S02E01.mkv")});
        // Reached only if run did not throw. One file's lost connection is meant to end the whole
        // batch, with no partial results.
        FAIL() << "the batch returned";
    } catch (const TMDBError& error) {
        EXPECT_EQ(error.kind(), TMDBError::Kind::offline);
    }
    // A dropped connection does not count as a missing episode, so no suggestion is looked for.
    EXPECT_EQ(h.count("tv/77/season/0"), 0U);
}

} // namespace
} // namespace tessary

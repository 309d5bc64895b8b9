/*
 * Checks the texts and the equality of the plain values a lookup returns, without running a
 * matcher or sending a request. Two builders make the MatchInfo of a film and of an episode, and a
 * table compares their short and long forms. The other tests cover suggestion headlines, pill
 * labels, raw method names, and the comparison of statuses and artwork bundles. The expected
 * strings are spelled out in full, so a change of wording, separator or order in those types has
 * to be made here as well.
 */
#include "Lookup/LookupArtworkBundle.hpp"
#include "Lookup/LookupFileInput.hpp"
#include "Lookup/LookupFileResult.hpp"
#include "Lookup/MatchStatus.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

// The collection ID is set even when the name is absent or empty, so the banners show that the
// name alone decides whether a collection is mentioned.
MatchInfo film(std::optional<std::int64_t> year, std::optional<std::string> collection) {
    return {.method = MatchMethod::bySearch, .isFilm = true, .tmdbID = 1234, .title = "Title", .year = year,
            .collectionName = std::move(collection), .collectionTMDBID = 10};
}

// Carries a collection name that must not turn up: no expected episode text has an "in" part. The
// year 2004 belongs in the banner but not in the one-line form.
MatchInfo episode(std::optional<std::int64_t> season, std::optional<std::int64_t> number,
                  std::optional<std::string> title) {
    return {.method = MatchMethod::byID, .isFilm = false, .tmdbID = 5678, .title = "Show", .year = 2004,
            .collectionName = "Not shown", .collectionTMDBID = 9, .seasonNumber = season, .episodeNumber = number,
            .episodeTitle = std::move(title), .episodeTMDBID = 42};
}

struct TextCase {
    std::string name;
    MatchInfo info;
    std::string oneLine;
    std::string banner;
};

TEST(MatchTexts, SummaryAndBannerOfFilmsAndEpisodes) {
    // Parts are joined by a middle dot, and a part without a value takes its dot with it.
    // episode(1, 2, "Pilot") gives Show, S1 E2 and Pilot; without the episode number the whole S1
    // E2 part goes, season included. An empty title or collection counts as none, whereas season 0
    // is a real season and prints as S0 E12.
    const std::vector<TextCase> cases{
        {"film", film(2001, "Saga Collection"), "Title (2001)",
         "Title (2001) \u00B7 TMDB 1234 \u00B7 in Saga Collection"},
        {"film without year", film(std::nullopt, std::nullopt), "Title", "Title \u00B7 TMDB 1234"},
        {"film with empty collection", film(2001, ""), "Title (2001)", "Title (2001) \u00B7 TMDB 1234"},
        {"episode", episode(1, 2, "Pilot"), "Show \u00B7 S1 E2 \u00B7 Pilot",
         "Show (2004) \u00B7 S1 E2 \u00B7 Pilot \u00B7 TMDB 5678"},
        {"no episode number", episode(1, std::nullopt, "Pilot"), "Show \u00B7 Pilot",
         "Show (2004) \u00B7 Pilot \u00B7 TMDB 5678"},
        {"empty episode title", episode(1, 2, ""), "Show \u00B7 S1 E2", "Show (2004) \u00B7 S1 E2 \u00B7 TMDB 5678"},
        {"neither", episode(std::nullopt, std::nullopt, std::nullopt), "Show", "Show (2004) \u00B7 TMDB 5678"},
        {"specials", episode(0, 12, std::nullopt), "Show \u00B7 S0 E12", "Show (2004) \u00B7 S0 E12 \u00B7 TMDB 5678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.info.oneLineSummary(), c.oneLine);
        EXPECT_EQ(c.info.bannerDescription(), c.banner);
    }
}

TEST(MatchTexts, SuggestionHeadlineIsTheOneLineForm) {
    // Inside this test the local variable hides the builder function of the same name.
    CheckMatchSuggestion film{.reason = "r", .isFilm = true, .suggestedTMDBID = 1, .suggestedTitle = "Heat",
                              .suggestedYear = 1995};
    EXPECT_EQ(film.suggestionHeadline(), "Heat (1995)");
    // The year is set but must not appear, just as in the one-line form of a matched episode;
    // season 0 is printed and not taken for a missing value.
    CheckMatchSuggestion show{.reason = "r", .isFilm = false, .suggestedTMDBID = 2, .suggestedTitle = "Show",
                              .suggestedYear = 2004, .suggestedSeasonNumber = 0, .suggestedEpisodeNumber = 3,
                              .suggestedEpisodeTitle = "Pilot"};
    EXPECT_EQ(show.suggestionHeadline(), "Show \u00B7 S0 E3 \u00B7 Pilot");
}

// Each status is made by its own factory with a small payload. The ellipsis of the last label is
// one character, not three dots.
TEST(MatchTexts, PillLabels) {
    EXPECT_EQ(MatchStatus::matched(film(2001, std::nullopt)).pillLabel(), "Matched");
    EXPECT_EQ(MatchStatus::checkMatch({.reason = "r", .isFilm = true, .suggestedTMDBID = 1, .suggestedTitle = "T"})
                  .pillLabel(),
              "Check match");
    EXPECT_EQ(MatchStatus::needsMatch({.reason = "r", .candidates = {}}).pillLabel(), "Needs match");
    EXPECT_EQ(MatchStatus::extra({.category = ExtraCategory::trailer}).pillLabel(), "Extra");
    EXPECT_EQ(MatchStatus::notLookedUp().pillLabel(), "Not looked up");
    EXPECT_EQ(MatchStatus::lookingUp().pillLabel(), "Looking up\u2026");
}

// The round trip runs over allCases, so a listed method whose raw name doesn't lead back to it
// fails here. Reading is exact: a capital letter or a trailing space gives nullopt and not the
// nearest method.
TEST(MatchMethodRaw, ExactRawValuesOnly) {
    for (const MatchMethod method : allCases<MatchMethod>()) EXPECT_EQ(fromRaw<MatchMethod>(rawValue(method)), method);
    EXPECT_EQ(fromRaw<MatchMethod>("byID"), MatchMethod::byID);
    EXPECT_EQ(fromRaw<MatchMethod>("ByID"), std::nullopt);
    EXPECT_EQ(fromRaw<MatchMethod>("manual "), std::nullopt);
    // Labels are display text, separate from the raw values, and need not resemble the enumerator:
    // throughFind reads as a match by external ID.
    EXPECT_EQ(label(MatchMethod::throughFind), "Matched by external ID");
    EXPECT_EQ(label(MatchMethod::manual), "Chosen manually");
}

// The two films share case, title and ID and differ only in the year, 2001 against 2002, which is
// enough to make the statuses unequal. Two needsMatch values likewise differ by their reason
// alone.
TEST(MatchStatusEquality, CaseAndPayloadBothCount) {
    EXPECT_EQ(MatchStatus::notLookedUp(), MatchStatus::notLookedUp());
    EXPECT_NE(MatchStatus::notLookedUp(), MatchStatus::lookingUp());
    EXPECT_NE(MatchStatus::matched(film(2001, std::nullopt)), MatchStatus::matched(film(2002, std::nullopt)));
    EXPECT_NE(MatchStatus::needsMatch({.reason = "a", .candidates = {}}),
              MatchStatus::needsMatch({.reason = "b", .candidates = {}}));
}

TEST(LookupRecords, BundlesDifferByOriginalLanguageAndResultsKeepTheInputID) {
    const ArtworkCandidate poster{.id = "tmdb:poster:/a.jpg", .sourceID = "tmdb", .slot = ArtworkSlotKind::poster,
                                  .imageURL = "https://image.tmdb.org/t/p/original/a.jpg", .language = "en",
                                  .width = 1000, .height = 1500, .voteAverage = 5, .voteCount = 2};
    LookupArtworkBundle first{.filmOrEpisodeCandidates = {{ArtworkSlotKind::poster, {poster}}},
                              .seriesCandidates = {}, .seasonCandidates = {}};
    // A copy is equal until its language is set, so the later inequality can come from
    // originalLanguage alone, the candidate lists being the same.
    LookupArtworkBundle second = first;
    EXPECT_EQ(first.originalLanguage, std::nullopt);
    EXPECT_EQ(first, second);
    second.originalLanguage = "fr";
    EXPECT_NE(first, second);

    // existingMKV is left out and must default to null, which stands for a file with no parsed
    // Matroska data.
    const LookupFileInput input{.id = UUID::random(), .url = "/films/Heat (1995).mkv",
                                .metadata = {.kind = MediaKind::film()}};
    // The result takes over the input's ID, which ties it to its file.
    const LookupFileResult result{.id = input.id, .status = MatchStatus::needsMatch({.reason = "r", .candidates = {}}),
                                  .metadata = input.metadata, .artworkCandidates = first};
    EXPECT_EQ(result.id, input.id);
    EXPECT_EQ(input.existingMKV, nullptr);
}

} // namespace
} // namespace tessary

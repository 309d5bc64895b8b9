/*
 * Checks how a queued TV episode is resolved to a TMDB series: matched outright, put up for
 * confirmation, or left without a suggestion. A test fills a ResolutionHarness with canned
 * answers, passes a queued file to resolveSeries and flattens the outcome into a Said for
 * comparison. The harness also records the request paths in order, which shows where a resolution
 * stopped and that nothing was asked needlessly. Title searches come first, then identifiers from
 * tags and file names, then the failures that must not turn into an outcome.
 */
#include "ResolutionHarness.hpp"
#include "TMDB/TMDBError.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace tessary::testing;
using Outcome = TMDBMatcherInternal::TVSeriesOutcome;

// Holds any of the three outcomes as plain values, so a table row can spell out its expectation
// and one comparison covers it. The id is the matched or the suggested series and 0 for "needs"; a
// match lists no candidates.
struct Said {
    std::string kind; // "matched", "check" or "needs"
    std::string reason; // the method's raw value for matched
    std::int64_t id = 0;
    std::vector<std::int64_t> candidates;
    bool operator==(const Said&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Said;
// without it a failed row would print as raw bytes.
void PrintTo(const Said& said, std::ostream* os) {
    *os << said.kind << " " << said.id << " \"" << said.reason << "\" " << ::testing::PrintToString(said.candidates);
}

// Keeps the order of the choices, because the rows below also pin how candidates are ranked.
std::vector<std::int64_t> candidateIDs(const std::vector<TMDBSearchMatchChoice>& choices) {
    std::vector<std::int64_t> ids;
    for (const auto& choice : choices) ids.push_back(choice.tmdbID);
    return ids;
}

Said said(const Outcome& outcome) {
    if (const auto* matched = outcome.asMatched()) {
        return {"matched", std::string(rawValue(matched->method)), matched->series.id, {}};
    }
    if (const auto* check = outcome.asCheckMatch()) {
        return {"check", check->reason, check->suggestedTMDBID, candidateIDs(check->candidates)};
    }
    // The last kind is dereferenced without a test, so this relies on an outcome being one of
    // exactly three kinds.
    return {"needs", outcome.asNeedsMatch()->reason, 0, candidateIDs(outcome.asNeedsMatch()->candidates)};
}

// The name carries no year, so a year in these tests comes only from the argument given to
// episode.
const std::filesystem::path episodeURL = "/downloads/Night Shift - S01E02.mkv";

// The episode with its series' year as the queue holds it.
LookupFileInput episode(std::optional<std::int64_t> year, std::shared_ptr<const MatroskaFile> file = nullptr,
                        const std::filesystem::path& url = episodeURL) {
    MediaMetadata metadata = PlexNameParser::parse(url);
    // Without a collection from the parser there is nowhere to put the year, and it is dropped
    // silently.
    if (metadata.collection && year) metadata.collection->releaseDate = PartialDate{.year = *year};
    return queuedWith(url, std::move(metadata), std::move(file));
}

// The fields are ID, name, first air date, popularity and, where given, the original name. The
// popularities differ on purpose: 90, 40 and 10 decide the order of candidates below.
const Item shift05{31, "Night Shift", "2005-01-10", 10};
const Item shift05b{32, "Night Shift", "2005-09-01", 40};
const Item shift04{33, "Night Shift", "2004-02-02", 90};
const Item shiftUndated{34, "Night Shift", std::nullopt, 5};
const Item dayShift{35, "Day Shift", "2005", 99};
// Only the original name fits the title, and only once the hyphen is treated like a space.
const Item original{36, "Nachtdienst", "2005", 1, "Night-Shift"};
const Item tieFirst{37, "Night Shift", "2004", std::nullopt};
const Item tieSecond{38, "Night Shift", "2004", std::nullopt};

// One search: the file's year if it has one, the results in the order TMDB returns them, and the
// expected outcome.
struct YearRow {
    std::string name;
    std::optional<std::int64_t> year;
    std::vector<Item> results;
    Said expected;
};

// Only shows whose name or original name equals the title count. With a year, a single show of
// exactly that year is a match; everything else that is exact needs confirmation, the most popular
// first. Inexact results are still offered as candidates, but never suggested.
TEST(SeriesResolution, TitleSearchYearRules) {
    const std::string several = "Several TV shows match \u2018Night Shift\u2019 \u2014 check which one this is.";
    // For "two of the year among three", 2005 leaves 31 and 32. Show 33 drops out although its
    // popularity of 90 is the highest, and 32 with 40 goes ahead of 31 with 10. When no exact show
    // is of the year, as in the row a year off, the exact ones are kept as candidates instead of
    // none.
    const std::vector<YearRow> rows{
        {"nothing exact", 2005, {dayShift},
         {"needs", "No TV show matching \u2018Night Shift\u2019 was found on TMDB.", 0, {35}}},
        {"no exact result", std::nullopt, {dayShift},
         {"needs", "No TV show matching \u2018Night Shift\u2019 was found on TMDB.", 0, {35}}},
        {"one, no year", std::nullopt, {dayShift, shift04},
         {"check", "The file has no year, so please confirm this is the right \u2018Night Shift\u2019.", 33, {33}}},
        {"two, no year", std::nullopt, {shift05, shift04},
         {"check", "There are several TV shows called \u2018Night Shift\u2019 and no year to tell them apart.", 33,
          {33, 31}}},
        {"one of the year", 2005, {shift04, shift05}, {"matched", "bySearch", 31, {}}},
        {"one, a year off: no tolerance", 2005, {shift04}, {"check", several, 33, {33}}},
        {"two of the year among three", 2005, {shift05, shift04, shift05b}, {"check", several, 32, {32, 31}}},
        {"undated never of the year", 2005, {shiftUndated}, {"check", several, 34, {34}}},
        {"original name", 2005, {original}, {"matched", "bySearch", 36, {}}},
        {"popularity ties keep TMDB's order", std::nullopt, {tieFirst, tieSecond},
         {"check", "There are several TV shows called \u2018Night Shift\u2019 and no year to tell them apart.", 37,
          {37, 38}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResolutionHarness h;
        // The canned answer is named after the search, so 2005 needs "night-shift__2005" and a
        // search without a year plain "night-shift".
        h.tvSearch(row.year ? "night-shift__" + std::to_string(*row.year) : "night-shift", row.results);
        // Each result can also be fetched by ID, so a suggestion here never fails for want of
        // details.
        for (const auto& item : row.results) h.series(item);
        EXPECT_EQ(said(h.resolveSeries(episode(row.year))), row.expected);
        std::vector<std::string> paths{"search/tv"};
        // Without a suggestion the search is the only request. Otherwise the chosen series is
        // fetched and then its images: for 33 that gives search/tv, tv/33, tv/33/images.
        if (row.expected.kind != "needs") {
            paths.push_back("tv/" + std::to_string(row.expected.id));
            // Builds on the path pushed just before, so these two lines can't change places.
            paths.push_back(paths.back() + "/images");
        }
        EXPECT_EQ(h.paths(), paths);
        const auto query = h.query("search/tv");
        // The year has to reach TMDB as a search filter exactly when the file has one; a result
        // list alone would not show that.
        const bool sentYear =
            std::any_of(query.begin(), query.end(), [](const auto& q) { return q.name == "first_air_date_year"; });
        EXPECT_EQ(sentYear, row.year.has_value());
    }
}

// The harness knows the search result but not the series itself, so fetching tv/31 fails. That
// must not lose the suggestion: title, year, overview and poster then come from the search result.
TEST(SeriesResolution, SuggestionWhenTheSeriesCannotBeFetched) {
    ResolutionHarness h;
    h.tvSearch("night-shift", {shift05});
    const auto outcome = h.resolveSeries(episode(std::nullopt));
    ASSERT_TRUE(outcome.asCheckMatch());
    const auto& check = *outcome.asCheckMatch();
    EXPECT_FALSE(check.isFilm);
    EXPECT_EQ(check.suggestedTitle, "Night Shift");
    EXPECT_EQ(check.suggestedYear, 2005);
    EXPECT_EQ(check.suggestedOverview, "About Night Shift");
    EXPECT_EQ(check.suggestedPosterPath, "/search31.jpg");
    EXPECT_EQ(check.previewSeries, std::nullopt);
    // No images are asked for once the series itself could not be fetched.
    EXPECT_EQ(h.paths(), (std::vector<std::string>{"search/tv", "tv/31"}));

    ResolutionHarness fetched;
    fetched.tvSearch("night-shift", {shift05});
    // Name and year differ from the search result, so the checks below can tell that fetched
    // details win over it.
    fetched.series({31, "Night Shift (US)", "2006-01-01"});
    const auto withPreview = fetched.resolveSeries(episode(std::nullopt));
    ASSERT_TRUE(withPreview.asCheckMatch());
    EXPECT_EQ(withPreview.asCheckMatch()->suggestedTitle, "Night Shift (US)");
    EXPECT_EQ(withPreview.asCheckMatch()->suggestedYear, 2006);
    EXPECT_EQ(withPreview.asCheckMatch()->suggestedPosterPath, "/detail31.jpg");
    ASSERT_TRUE(withPreview.asCheckMatch()->previewSeries);
}

// Identifiers replace the title search altogether: no row expects a search/tv request, not even
// where the identifier leads nowhere.
TEST(SeriesResolution, ByIdentifiers) {
    struct Case {
        std::string name;
        LookupFileInput input;
        // The external ID that the find request answers for; without a value no find answer is set
        // up.
        std::optional<std::string> findAnswer;
        std::vector<Item> films;
        std::vector<Item> shows;
        Said expected;
        std::vector<std::string> paths;
    };
    const Item thrones{1399, "Game of Thrones", "2011"};
    const auto imdbTags = mkv({tag(70, {{"IMDB", "tt0944947"}})});
    std::vector<Case> cases;
    // The 1400 in the folder name outranks the IMDb tag. Although the find answer would lead to
    // 1399, the unknown ID ends the resolution after one request.
    cases.push_back({"unknown name TMDB identifier decides alone",
                     episode(std::nullopt, imdbTags, "/tv/Show {tmdb-1400}/Season 1/Show - S01E01.mkv"),
                     "tt0944947", {}, {thrones}, {"needs", "TMDB has no TV show with ID 1400", 0, {}}, {"tv/1400"}});
    cases.push_back({"tag TMDB identifier with its prefix", episode(std::nullopt, mkv({tag(70, {{"TMDB", "tv/1399"}})})),
                     std::nullopt, {}, {}, {"matched", "byID", 1399, {}}, {"tv/1399", "tv/1399/images"}});
    // An unusable TMDB tag is passed over and the IMDb tag takes its place, sent in lower case:
    // TT0944947 becomes find/tt0944947.
    cases.push_back({"tag TMDB identifier that is no number",
                     episode(std::nullopt, mkv({tag(70, {{"TMDB", "tv/abc"}, {"IMDB", "TT0944947"}})})),
                     "tt0944947", {}, {thrones}, {"matched", "throughFind", 1399, {}},
                     {"find/tt0944947", "tv/1399", "tv/1399/images"}});
    cases.push_back({"film results only", episode(std::nullopt, imdbTags), "tt0944947", {{949, "Heat", "1995"}}, {},
                     {"needs", "TMDB has no TV show with IMDb ID tt0944947", 0, {}}, {"find/tt0944947"}});
    cases.push_back({"find not found", episode(std::nullopt, imdbTags), std::nullopt, {}, {},
                     {"needs", "TMDB has no TV show with IMDb ID tt0944947", 0, {}}, {"find/tt0944947"}});
    // The find request succeeds with 1400, which has no details, so the reason names the TMDB ID
    // and not the IMDb ID.
    cases.push_back({"found series unknown", episode(std::nullopt, imdbTags), "tt0944947", {}, {{1400, "X", "2011"}},
                     {"needs", "TMDB has no TV show with ID 1400", 0, {}}, {"find/tt0944947", "tv/1400"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResolutionHarness h;
        h.series(thrones);
        if (c.findAnswer) h.find(*c.findAnswer, c.films, c.shows);
        EXPECT_EQ(said(h.resolveSeries(c.input)), c.expected);
        EXPECT_EQ(h.paths(), c.paths);
    }
}

// An IMDb value of blanks counts as absent. If it did not, the search would stop there and the
// TVDB identifier would never be asked.
TEST(SeriesResolution, BlankIMDbGivesWayToTVDBFromTheName) {
    ResolutionHarness h;
    h.series({1399, "Game of Thrones", "2011"});
    h.find("121361", {}, {{1399, "Game of Thrones", "2011"}});
    MediaMetadata metadata = PlexNameParser::parse(episodeURL);
    ASSERT_TRUE(metadata.collection);
    metadata.collection->externalIDs = {.tmdb = std::nullopt, .imdb = "  ", .tvdb = "121361", .other = {}};
    // An unread file: its collection's identifiers stand for its tags.
    const auto outcome = h.resolveSeries(queuedWith(episodeURL, metadata));
    EXPECT_EQ(said(outcome), (Said{"matched", "throughFind", 1399, {}}));
    EXPECT_EQ(h.paths(), (std::vector<std::string>{"find/121361", "tv/1399", "tv/1399/images"}));

    // An empty harness answers no find request, so the same input now ends with a reason naming
    // the TVDB ID.
    ResolutionHarness missing;
    EXPECT_EQ(said(missing.resolveSeries(queuedWith(episodeURL, metadata))),
              (Said{"needs", "TMDB has no TV show with TVDB ID 121361", 0, {}}));
}

TEST(SeriesResolution, NoShowTitleAndNoIdentifierAsksNothing) {
    ResolutionHarness h;
    MediaMetadata metadata = PlexNameParser::parse(episodeURL);
    // Dropping the collection removes both the title and the identifiers, leaving nothing to ask
    // TMDB about.
    metadata.collection = std::nullopt;
    EXPECT_EQ(said(h.resolveSeries(queuedWith(episodeURL, metadata))),
              (Said{"needs", "No show title found in the file name.", 0, {}}));
    EXPECT_TRUE(h.paths().empty());
}

// An unknown ID is an outcome for one file, but a refused key would fail for every file alike, so
// it is thrown instead of being turned into "needs".
TEST(SeriesResolution, OtherFailuresEndTheBatch) {
    ResolutionHarness h;
    h.transport.statuses["tv/1399"] = 401;
    // Caught by hand because EXPECT_THROW would check the type of the error but not its kind.
    try {
        (void)h.resolveSeries(episode(std::nullopt, mkv({tag(70, {{"TMDB", "1399"}})})));
        FAIL() << "the refused key was swallowed";
    } catch (const TMDBError& error) {
        EXPECT_EQ(error.kind(), TMDBError::Kind::unauthorized);
    }
}

} // namespace
} // namespace tessary

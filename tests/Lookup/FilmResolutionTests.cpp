/*
 * Checks how a film is resolved on TMDB, by title search, by TMDB identifier or through an IMDb or
 * TVDB one, and whether the outcome is a match, a suggestion to confirm or a request for a choice.
 * A ResolutionHarness is scripted with searches, films and failures before the file is resolved;
 * the outcome is then compared, often along with the ordered request paths. The three outcome
 * kinds are flattened into one comparable value so that tables can state them in a row. Each table
 * row gets a new harness, which keeps its request list separate.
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
using Outcome = TMDBMatcher::FilmGroupOutcome;

std::vector<std::int64_t> candidateIDs(const std::vector<TMDBSearchMatchChoice>& choices) {
    std::vector<std::int64_t> ids;
    for (const auto& choice : choices) ids.push_back(choice.tmdbID);
    return ids;
}

// What an outcome says, in one comparable line.
struct Said {
    std::string kind; // "matched", "check" or "needs"
    std::string reason;
    std::int64_t id = 0; // the matched or suggested film; 0 for needs
    std::vector<std::int64_t> candidates;
    bool operator==(const Said&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Said's namespace; without
// it a failed comparison prints raw bytes.
void PrintTo(const Said& said, std::ostream* os) {
    *os << said.kind << " " << said.id << " \"" << said.reason << "\" " << ::testing::PrintToString(said.candidates);
}

// The outcome is asked for each kind in turn through pointers that are null for the other kinds.
// One that is neither matched nor a check is taken to be a needs outcome.
Said said(const Outcome& outcome) {
    if (const auto* matched = outcome.asMatched()) {
        return {.kind = "matched", .reason = std::string(rawValue(matched->method)), .id = matched->movie.id,
                .candidates = {}};
    }
    if (const auto* check = outcome.asCheckMatch()) {
        return {.kind = "check", .reason = check->reason, .id = check->suggestedTMDBID,
                .candidates = candidateIDs(check->candidates)};
    }
    const auto& needs = *outcome.asNeedsMatch();
    return {.kind = "needs", .reason = needs.reason, .id = 0, .candidates = candidateIDs(needs.candidates)};
}

// The values are identifier, title, date, popularity and, where given, original title. Popularity
// orders the candidates: 12 with 50 is listed before 11 with 20.
const Item heat95{11, "Heat", "1995-12-15", 20};
const Item heat95b{12, "Heat", "1995-01-01", 50};
const Item heat94{13, "Heat", "1994-05-01", 5};
const Item heat96{14, "Heat", "1996-05-01", 9};
const Item heat86{15, "Heat", "1986-03-01", 70};
const Item heatUndated{16, "Heat", std::nullopt, 1};
// Not an exact title, yet the most popular item here, so it would head any list that let it in by
// mistake.
const Item heatWave{17, "Heat Wave", "1995", 99};
const Item hitze{18, "Hitze", "1995", 3, "Heat"};
// A title of nothing but punctuation leaves no text to compare, so the match rests on the original
// title, whose capitals do not matter.
const Item punctuation{19, "!!!", "1995", 4, "HEAT"};
const Item tieFirst{21, "Heat", "1995", std::nullopt};
const Item tieSecond{22, "Heat", "1995", std::nullopt};
const Item slightlyPopular{23, "Heat", "1995", 0.5};

struct YearRow {
    std::string name;
    bool fileHasYear;
    std::vector<Item> results;
    Said expected;
};

// Only results whose title or original title equals the file's can be matched or suggested. One of
// the file's year is a match and several are a check; failing those, one film a year off is a
// match and two are a check. Films further away or undated are only suggested, and without a file
// year even a single exact title must be confirmed.
TEST(FilmResolution, TitleSearchYearRules) {
    const std::string several = "Several films match \u2018Heat\u2019 \u2014 check which one this is.";
    const std::string noYear = "The file has no year, so please confirm this is the right \u2018Heat\u2019.";
    // Candidates keep only the group that decided: two films a year off give 14 and 13, leaving
    // out 15 although its popularity of 70 is higher. In the tie row 23 leads with 0.5, and the
    // two films without a popularity stay in the order TMDB sent them.
    const std::vector<YearRow> rows{
        {"nothing exact", true, {heatWave}, {"needs", "No film matching \u2018Heat\u2019 was found on TMDB.", 0, {17}}},
        {"empty answer", false, {}, {"needs", "No film matching \u2018Heat\u2019 was found on TMDB.", 0, {}}},
        {"one, no file year", false, {heatWave, heat95}, {"check", noYear, 11, {11}}},
        {"several, no file year", false, {heat95, heat86, heatWave},
         {"check", "There are several films called \u2018Heat\u2019 and no year to tell them apart.", 15, {15, 11}}},
        {"one of the year", true, {heat86, heat95, heatWave}, {"matched", "bySearch", 11, {}}},
        {"several of the year", true, {heat95, heat95b, heat94},
         {"check", "More than one film called \u2018Heat\u2019 came out in 1995.", 12, {12, 11}}},
        {"one a year off", true, {heat94, heat86}, {"matched", "bySearch", 13, {}}},
        {"two a year off", true, {heat94, heat96, heat86}, {"check", several, 14, {14, 13}}},
        {"none near", true, {heat86, heatUndated}, {"check", several, 15, {15, 16}}},
        {"one, years away", true, {heat86}, {"check", several, 15, {15}}},
        {"one, undated", true, {heatUndated}, {"check", several, 16, {16}}},
        {"original title", true, {hitze}, {"matched", "bySearch", 18, {}}},
        {"empty title form, original title", true, {punctuation}, {"matched", "bySearch", 19, {}}},
        {"popularity ties keep TMDB's order", true, {tieFirst, tieSecond, slightlyPopular},
         {"check", "More than one film called \u2018Heat\u2019 came out in 1995.", 23, {23, 21, 22}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResolutionHarness h;
        h.movieSearch(row.fileHasYear ? "heat__1995" : "heat", row.results);
        for (const auto& item : row.results) h.film(item);
        const auto outcome =
            h.resolveFilm(queued(row.fileHasYear ? "/films/Heat (1995)/Heat (1995).mkv" : "/films/Heat/Heat.mkv"));
        EXPECT_EQ(said(outcome), row.expected);
        // A suggestion fetches its film's detail and pictures just as a match does; for film 12
        // the list is search/movie, movie/12, movie/12/images. A needs outcome stops after the
        // search.
        std::vector<std::string> paths{"search/movie"};
        if (row.expected.kind != "needs") {
            paths.push_back("movie/" + std::to_string(row.expected.id));
            paths.push_back(paths.back() + "/images");
        }
        EXPECT_EQ(h.paths(), paths);
        const auto query = h.query("search/movie");
        const bool sentYear = std::any_of(query.begin(), query.end(), [](const auto& q) { return q.name == "year"; });
        EXPECT_EQ(sentYear, row.fileHasYear);
    }
}

TEST(FilmResolution, SuggestionFromTheFetchedFilmOrElseTheSearchResult) {
    ResolutionHarness h;
    h.movieSearch("heat", {heat95});
    // The fetched title and poster differ from the search result's, which shows that the
    // suggestion uses the detail while the candidates keep the search text.
    h.film({11, "Heat (Director's Cut)", "1995-12-15"});
    const auto fetched = h.resolveFilm(queued("/films/Heat/Heat.mkv"));
    ASSERT_TRUE(fetched.asCheckMatch());
    const auto& check = *fetched.asCheckMatch();
    EXPECT_EQ(check.suggestedTitle, "Heat (Director's Cut)");
    EXPECT_EQ(check.suggestedPosterPath, "/detail11.jpg");
    ASSERT_TRUE(check.previewFilm);
    EXPECT_EQ(check.previewFilm->id, 11);
    EXPECT_TRUE(check.isFilm);
    EXPECT_EQ(check.candidates.front(),
              (TMDBSearchMatchChoice{.tmdbID = 11, .isFilm = true, .title = "Heat", .originalTitle = std::nullopt,
                                     .year = 1995, .overview = "About Heat", .posterPath = "/search11.jpg",
                                     .popularity = 20}));

    ResolutionHarness failing;
    failing.movieSearch("heat", {heat95});
    failing.transport.statuses["movie/11"] = 500;
    const auto fromSearch = failing.resolveFilm(queued("/films/Heat/Heat.mkv"));
    ASSERT_TRUE(fromSearch.asCheckMatch());
    // Candidates are copied from the outcome itself, so this comparison does not test them. The
    // preview film is left unset here, because no detail arrived to fill it.
    EXPECT_EQ(*fromSearch.asCheckMatch(),
              (CheckMatchSuggestion{.reason = "The file has no year, so please confirm this is the right \u2018Heat\u2019.",
                                    .isFilm = true, .suggestedTMDBID = 11, .suggestedTitle = "Heat",
                                    .suggestedYear = 1995, .suggestedOverview = "About Heat",
                                    .suggestedPosterPath = "/search11.jpg",
                                    .candidates = fromSearch.asCheckMatch()->candidates}));
    // The detail is tried once and retried twice; without it the pictures are not asked for.
    EXPECT_EQ(failing.paths(), (std::vector<std::string>{"search/movie", "movie/11", "movie/11", "movie/11"}));
}

TEST(FilmResolution, SearchesTheCurrentTitleAndYearNotTheName) {
    ResolutionHarness h;
    MediaMetadata edited = PlexNameParser::parse("/films/Heat (1995).mkv");
    // White space around the title is trimmed before the search, which uses Ronin and 1998
    // although the name still says Heat and 1995.
    edited.item.title = " Ronin\n";
    edited.item.releaseDate = PartialDate{.year = 1998};
    h.movieSearch("ronin__1998", {{8195, "Ronin", "1998-09-25", 10}});
    h.film({8195, "Ronin", "1998-09-25"});
    EXPECT_EQ(said(h.resolveFilm(queuedWith("/films/Heat (1995).mkv", edited))),
              (Said{"matched", "bySearch", 8195, {}}));

    ResolutionHarness blank;
    MediaMetadata untitled = PlexNameParser::parse("/films/Heat.mkv");
    // A title of only white space counts as none, and the name is not searched in its place, so no
    // request is made.
    untitled.item.title = " \t";
    EXPECT_EQ(said(blank.resolveFilm(queuedWith("/films/Heat.mkv", untitled))),
              (Said{"needs", "No title found in the file name.", 0, {}}));
    EXPECT_TRUE(blank.paths().empty());
}

TEST(FilmResolution, ByTMDBIdentifier) {
    ResolutionHarness h;
    h.film({603, "The Matrix", "1999-03-30"}, 2344);
    h.collection(2344);
    // Registered so that taking the tag's 604 would succeed and be seen in the outcome.
    h.film({604, "The Matrix Reloaded", "2003"});
    // The name's identifier beats the tags'.
    const auto outcome = h.resolveFilm(queued("/films/Matrix {tmdb-603}.mkv", mkv({tag(50, {{"TMDB", "604"}})})));
    ASSERT_TRUE(outcome.asMatched());
    EXPECT_EQ(outcome.asMatched()->method, MatchMethod::byID);
    ASSERT_TRUE(outcome.asMatched()->collection);
    EXPECT_EQ(outcome.asMatched()->collection->id, 2344);
    EXPECT_EQ(h.paths(),
              (std::vector<std::string>{"movie/603", "movie/603/images", "collection/2344", "collection/2344/images"}));

    // A name identifier that is no number gives way to the tags'.
    ResolutionHarness tags;
    tags.film({604, "The Matrix Reloaded", "2003"});
    EXPECT_EQ(said(tags.resolveFilm(queued("/films/Matrix {tmdb-abc}.mkv", mkv({tag(50, {{"TMDB", "movie/604"}})})))),
              (Said{"matched", "byID", 604, {}}));
}

TEST(FilmResolution, UnknownNameIdentifierDecidesAlone) {
    ResolutionHarness h;
    // Both the title search and the tag's 603 would find the film, yet neither is tried: an
    // identifier in the name that TMDB does not know ends the resolution after one request.
    h.movieSearch("the-matrix", {{603, "The Matrix", "1999", 1}});
    h.film({603, "The Matrix", "1999"});
    const auto input = queued("/films/The Matrix {tmdb-999999}.mkv", mkv({tag(50, {{"TMDB", "603"}})}));
    EXPECT_EQ(said(h.resolveFilm(input)), (Said{"needs", "TMDB has no film with ID 999999", 0, {}}));
    EXPECT_EQ(h.paths(), std::vector<std::string>{"movie/999999"});
}

TEST(FilmResolution, CollectionFailureLeavesTheMatch) {
    ResolutionHarness h;
    h.film({603, "The Matrix", "1999"}, 2344);
    h.collection(2344);
    // Overrides the scripted answer with a failure. Three requests for the collection, one try and
    // two retries, are made before the match is returned without it.
    h.transport.statuses["collection/2344"] = 500;
    const auto outcome = h.resolveFilm(queued("/films/Matrix {tmdb-603}.mkv"));
    ASSERT_TRUE(outcome.asMatched());
    EXPECT_EQ(outcome.asMatched()->collection, std::nullopt);
    EXPECT_EQ(h.paths(), (std::vector<std::string>{"movie/603", "movie/603/images", "collection/2344",
                                                   "collection/2344", "collection/2344"}));
}

TEST(FilmResolution, ThroughFind) {
    struct Case {
        std::string name;
        std::filesystem::path url;
        std::shared_ptr<const MatroskaFile> file;
        std::vector<Item> films;
        std::vector<Item> shows;
        std::optional<std::string> findAnswer; // the identifier whose find answer exists
        Said expected;
        std::vector<std::string> paths;
    };
    const Item heat{949, "Heat", "1995"};
    const Item show{1399, "Game of Thrones", "2011"};
    // An IMDb identifier is sent in lower case and a TVDB one trimmed, while the reason quotes the
    // IMDb one as the file has it. In the unknown-film case the find answer names 950 but only 949
    // is registered, so the reason turns to the TMDB number. A series in the answer does not count
    // for a film.
    const std::vector<Case> cases{
        {"found", "/films/Heat {imdb-tt0113277}.mkv", nullptr, {heat}, {}, "tt0113277",
         {"matched", "throughFind", 949, {}}, {"find/tt0113277", "movie/949", "movie/949/images"}},
        {"tag spelling sent lower-cased", "/films/Heat.mkv", mkv({tag(50, {{"IMDB", "TT0113277"}})}), {heat}, {},
         "tt0113277",
         {"matched", "throughFind", 949, {}}, {"find/tt0113277", "movie/949", "movie/949/images"}},
        {"reason keeps the file's spelling", "/films/Heat.mkv", mkv({tag(50, {{"IMDB", "TT0113277"}})}), {}, {},
         std::nullopt, {"needs", "TMDB has no film with IMDb ID TT0113277", 0, {}}, {"find/tt0113277"}},
        {"only a series", "/films/Heat {imdb-tt0113277}.mkv", nullptr, {}, {show}, "tt0113277",
         {"needs", "TMDB has no film with IMDb ID tt0113277", 0, {}}, {"find/tt0113277"}},
        {"found film unknown", "/films/Heat {imdb-tt0113277}.mkv", nullptr, {{950, "Heat", "1995"}}, {}, "tt0113277",
         {"needs", "TMDB has no film with ID 950", 0, {}}, {"find/tt0113277", "movie/950"}},
        {"TVDB", "/films/Heat.mkv", mkv({tag(50, {{"TVDB", " 81189 "}})}), {heat}, {}, "81189",
         {"matched", "throughFind", 949, {}}, {"find/81189", "movie/949", "movie/949/images"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResolutionHarness h;
        h.film(heat);
        if (c.findAnswer) h.find(*c.findAnswer, c.films, c.shows);
        EXPECT_EQ(said(h.resolveFilm(queued(c.url, c.file))), c.expected);
        EXPECT_EQ(h.paths(), c.paths);
    }
}

TEST(FilmResolution, BlankIMDbInTheMetadataIsPassedOver) {
    ResolutionHarness h;
    h.film({949, "Heat", "1995"});
    h.find("81189", {{949, "Heat", "1995"}}, {});
    MediaMetadata metadata = PlexNameParser::parse("/films/Heat.mkv");
    // The blank IMDb value must neither be sent nor end the resolution; the TVDB one is used in
    // its place.
    metadata.externalIDs = {.tmdb = std::nullopt, .imdb = " \n", .tvdb = "81189", .other = {}};
    EXPECT_EQ(said(h.resolveFilm(queuedWith("/films/Heat.mkv", metadata))), (Said{"matched", "throughFind", 949, {}}));
    EXPECT_EQ(h.query("find/81189").back(), (WebAddress::QueryItem{"external_source", "tvdb_id"}));
}

TEST(FilmResolution, OtherFailuresEndTheBatch) {
    ResolutionHarness h;
    // Unlike a not-found, a server error is not turned into a needs outcome, which would report a
    // film as missing when nothing was learned about it.
    h.transport.statuses["search/movie"] = 503;
    try {
        (void)h.resolveFilm(queued("/films/Heat/Heat.mkv"));
        FAIL() << "the search failure was swallowed";
    } catch (const TMDBError& error) {
        EXPECT_EQ(error.kind(), TMDBError::Kind::serverError);
    }
    ResolutionHarness stopped;
    std::stop_source stop;
    stop.request_stop();
    // The token is already stopped when resolution begins, and that must surface as Cancelled, not
    // as a needs outcome.
    EXPECT_THROW((void)TMDBMatcherInternal::resolveFilmGroup(stopped.matcher, queued("/films/Matrix {tmdb-603}.mkv"),
                                                            "en-US", false, stop.get_token()),
                 Cancelled);
}

} // namespace
} // namespace tessary

/*
 * Checks how TMDB JSON bodies become typed records and how a few values are derived from those
 * records. The main test is a table: each row pairs a body with a Check, a closure from decodesTo
 * or failsWith that runs TMDBClient::decode and compares the record or the thrown TMDBError. A bad
 * field deep in the body fails the whole answer, so a failing row expects one key path and one
 * reason, not a partly filled record. The remaining tests skip JSON and build their inputs
 * directly, and no state passes from one test to another.
 */
#include "Model/RawValue.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"
#include "TMDB/TMDBSharedRecords.hpp"
#include "support/ByteText.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {
namespace {

using testing::bytesOf;

using Check = std::function<void(std::string_view body)>;

// Answer is deduced from the expected record, so the record's type also picks the decode
// instantiation that runs. The whole record is compared: a field that a row leaves out of its
// initializer must come back at its default, which is how rows show that a null or missing
// optional key ends up absent.
template <typename Answer>
Check decodesTo(Answer expected) {
    // The closure owns a copy of expected because it runs after this function has returned. No
    // exception is caught here: if decode throws, the exception leaves the loop over the rows and
    // the test fails without running the rows that follow.
    return [expected](std::string_view body) { EXPECT_EQ(TMDBClient::decode<Answer>(bytesOf(body)), expected); };
}

// The whole answer fails; the detail names the key path and the reason.
template <typename Answer>
Check failsWith(std::string reason) {
    // Answer can't be deduced from the reason, so each row spells it out. Only TMDBError is
    // caught. A body that decodes after all is reported with its printed record, so the row can't
    // pass silently.
    return [reason](std::string_view body) {
        try {
            const Answer answer = TMDBClient::decode<Answer>(bytesOf(body));
            ADD_FAILURE() << "decoded: " << ::testing::PrintToString(answer);
        } catch (const TMDBError& error) {
            // The complete error is compared, prefix included. For a second genre without a name
            // the text is "Decode failed: genres[1].name: missing required key": list entries
            // count from 0 and nested keys are joined with dots. When the body itself is wrong, as
            // with "expected an object", no path stands in front of the reason.
            EXPECT_EQ(error, TMDBError::invalidResponse("Decode failed: " + reason));
        }
    };
}

// The check is a type-erased function, which lets rows for different record types sit in one
// array.
struct Row {
    const char* what;
    std::string body;
    // Takes the body as an argument instead of capturing it, so decodesTo and failsWith need to
    // know only the outcome.
    Check check;
};

// The parameter gives a row's braced list its type, so the row names just the fields it sets, as
// in onePicture({.filePath = "/b.jpg"}). The item is moved into the initializer list and copied
// from there into the vector, since elements of such a list are const.
std::vector<TMDBImageItem> onePicture(TMDBImageItem item) { return {std::move(item)}; }

// For a field that may be absent, null and a missing key read the same. For a required one they
// differ: a null title gives "expected a string", a missing title gives "missing required key". An
// empty list stays a present value, so "genres": [] decodes to an optional that holds an empty
// vector, not to an empty optional. Expected records in new rows have to keep that difference.
TEST(TMDBDecoding, EveryAnswerDecodesStrictlyOrFailsAsAWhole) {
    const Row rows[] = {
        // Required and may-be-absent fields: missing, null, [] and "".
        {"film without title", R"({"id": 603})", failsWith<TMDBMovieDetail>("title: missing required key")},
        {"film with a null title", R"({"id": 603, "title": null})",
         failsWith<TMDBMovieDetail>("title: expected a string")},
        {"film without overview", R"({"id": 603, "title": "T"})", decodesTo(TMDBMovieDetail{.id = 603, .title = "T"})},
        {"film with empty texts and lists",
         R"({"id": 603, "title": "", "overview": "", "genres": [], "belongs_to_collection": null, "tagline": null})",
         decodesTo(TMDBMovieDetail{.id = 603, .title = "", .overview = "", .genres = std::vector<TMDBGenre>{}})},
        {"genre without name", R"({"id": 1, "title": "T", "genres": [{"id": 1, "name": "A"}, {"id": 2}]})",
         failsWith<TMDBMovieDetail>("genres[1].name: missing required key")},
        {"release certification empty",
         R"({"id": 1, "title": "T", "release_dates": {"results": [{"iso_3166_1": "US", "release_dates": [{"certification": "", "type": 3}]}]}})",
         decodesTo(TMDBMovieDetail{
             .id = 1,
             .title = "T",
             .releaseDates = TMDBReleaseDatesBlock{.results = {{.iso3166_1 = "US",
                                                                .releaseDates = {{.certification = "", .type = 3}}}}}})},
        {"release type as text deep inside",
         R"({"id": 1, "title": "T", "release_dates": {"results": [
              {"iso_3166_1": "A", "release_dates": []}, {"iso_3166_1": "B", "release_dates": []},
              {"iso_3166_1": "C", "release_dates": []},
              {"iso_3166_1": "D", "release_dates": [{"type": "3"}]}]}})",
         failsWith<TMDBMovieDetail>("release_dates.results[3].release_dates[0].type: expected an integer")},
        {"release country without release_dates",
         R"({"id": 1, "title": "T", "release_dates": {"results": [{"iso_3166_1": "US"}]}})",
         failsWith<TMDBMovieDetail>("release_dates.results[0].release_dates: missing required key")},
        {"film search without results", R"({"page": 1})",
         failsWith<TMDBMovieSearchResponse>("results: missing required key")},
        {"film search with no results", R"({"results": []})", decodesTo(TMDBMovieSearchResponse{})},
        {"collection part without title", R"({"id": 10, "name": "C", "parts": [{"id": 1}]})",
         decodesTo(TMDBCollectionDetail{.id = 10, .name = "C", .parts = std::vector<TMDBCollectionPart>{{.id = 1}}})},

        {"series without name", R"({"id": 1})", failsWith<TMDBSeriesDetail>("name: missing required key")},
        {"series with a null name", R"({"id": 1, "name": null})",
         failsWith<TMDBSeriesDetail>("name: expected a string")},
        {"series without seasons, no networks", R"({"id": 1, "name": "S", "networks": []})",
         decodesTo(TMDBSeriesDetail{.id = 1, .name = "S", .networks = std::vector<TMDBNetwork>{}})},
        {"content ratings null, rating empty, network country null",
         R"({"id": 1, "name": "S", "content_ratings": null,
             "networks": [{"id": 4, "name": "N", "origin_country": null}]})",
         decodesTo(TMDBSeriesDetail{.id = 1, .name = "S", .networks = std::vector<TMDBNetwork>{{.id = 4, .name = "N"}}})},
        {"empty rating", R"({"id": 1, "name": "S", "content_ratings": {"results": [{"iso_3166_1": "BR", "rating": ""}]}})",
         decodesTo(TMDBSeriesDetail{.id = 1, .name = "S", .contentRatings = TMDBContentRatingsBlock{{{"BR", ""}}}})},
        {"content ratings without results", R"({"id": 1, "name": "S", "content_ratings": {}})",
         failsWith<TMDBSeriesDetail>("content_ratings.results: missing required key")},
        {"content rating without rating",
         R"({"id": 1, "name": "S", "content_ratings": {"results": [{"iso_3166_1": "US"}]}})",
         failsWith<TMDBSeriesDetail>("content_ratings.results[0].rating: missing required key")},
        {"network without id", R"({"id": 1, "name": "S", "networks": [{"name": "N"}]})",
         failsWith<TMDBSeriesDetail>("networks[0].id: missing required key")},
        {"season summary with a null id and an empty name",
         R"({"id": 1, "name": "S", "seasons": [{"id": null, "season_number": 2, "name": ""}]})",
         decodesTo(TMDBSeriesDetail{
             .id = 1, .name = "S", .seasons = std::vector<TMDBSeasonSummary>{{.seasonNumber = 2, .name = ""}}})},
        {"season summary without name", R"({"id": 1, "name": "S", "seasons": [{"season_number": 1}]})",
         failsWith<TMDBSeriesDetail>("seasons[0].name: missing required key")},
        {"tvdb_id as text", R"({"id": 1, "name": "S", "external_ids": {"imdb_id": "tt1", "tvdb_id": "121361"}})",
         failsWith<TMDBSeriesDetail>("external_ids.tvdb_id: expected an integer")},
        {"tvdb_id null and missing", R"({"id": 1, "name": "S", "external_ids": {"tvdb_id": null}})",
         decodesTo(TMDBSeriesDetail{.id = 1, .name = "S", .externalIDs = TMDBExternalIDs{}})},

        {"season without season_number", R"({"id": 3624, "name": "Season 1"})",
         failsWith<TMDBSeasonDetail>("season_number: missing required key")},
        {"season with a null id and no name", R"({"id": null, "season_number": 1, "episodes": []})",
         decodesTo(TMDBSeasonDetail{.seasonNumber = 1, .episodes = std::vector<TMDBEpisodeDetail>{}})},
        {"episode still null",
         R"({"season_number": 1, "episodes": [{"id": 7, "name": "E", "episode_number": 1, "season_number": 1, "still_path": null}]})",
         decodesTo(TMDBSeasonDetail{
             .seasonNumber = 1,
             .episodes = std::vector<TMDBEpisodeDetail>{{.id = 7, .name = "E", .episodeNumber = 1, .seasonNumber = 1}}})},
        {"episode without episode_number fails the season",
         R"({"season_number": 1, "episodes": [{"id": 7, "name": "E", "episode_number": 1, "season_number": 1},
                                              {"id": 8, "name": "F", "season_number": 1}]})",
         failsWith<TMDBSeasonDetail>("episodes[1].episode_number: missing required key")},
        {"episode vote count as text",
         R"({"season_number": 1, "episodes": [{"id": 7, "name": "E", "episode_number": 1, "season_number": 1, "vote_count": "12"}]})",
         failsWith<TMDBSeasonDetail>("episodes[0].vote_count: expected an integer")},
        {"guest star without name",
         R"({"season_number": 1, "episodes": [{"id": 7, "name": "E", "episode_number": 1, "season_number": 1,
                                                "guest_stars": [{"id": 5}]}]})",
         failsWith<TMDBSeasonDetail>("episodes[0].guest_stars[0].name: missing required key")},
        {"episode pictures: stills null, no id", R"({"stills": null})", decodesTo(TMDBEpisodeImagesResponse{})},
        {"series search without results", R"({"total_results": 0})",
         failsWith<TMDBTVSearchResponse>("results: missing required key")},
        {"series search with no results", R"({"results": []})", decodesTo(TMDBTVSearchResponse{})},
        {"find: no films, one series", R"({"movie_results": [], "tv_results": [{"id": 1399, "name": "S"}]})",
         decodesTo(TMDBFindResponse{.movieResults = std::vector<TMDBMovieSearchItem>{},
                                    .tvResults = std::vector<TMDBTVSearchItem>{{.id = 1399, .name = "S"}}})},

        // People and pictures.
        {"cast without character or order; no crew",
         R"({"id": 1, "title": "T", "credits": {"cast": [{"id": 5, "name": "A"}]}})",
         decodesTo(TMDBMovieDetail{
             .id = 1, .title = "T", .credits = TMDBCredits{.cast = std::vector<TMDBCastItem>{{.id = 5, .name = "A"}}}})},
        {"empty cast", R"({"id": 1, "title": "T", "credits": {"cast": []}})",
         decodesTo(TMDBMovieDetail{.id = 1, .title = "T", .credits = TMDBCredits{.cast = std::vector<TMDBCastItem>{}}})},
        {"cast without name", R"({"id": 1, "title": "T", "credits": {"cast": [{"id": 5, "character": "C"}]}})",
         failsWith<TMDBMovieDetail>("credits.cast[0].name: missing required key")},
        {"aggregate role without values",
         R"({"id": 1, "name": "S", "aggregate_credits": {"cast": [{"id": 5, "name": "A", "roles": [{"character": null}]}]}})",
         decodesTo(TMDBSeriesDetail{
             .id = 1,
             .name = "S",
             .aggregateCredits = TMDBAggregateCredits{.cast = std::vector<TMDBAggregateCastItem>{
                                                          {.id = 5, .name = "A",
                                                           .roles = std::vector<TMDBAggregateCastItem::Role>{{}}}}}})},
        {"picture languages null and empty",
         R"({"posters": [{"file_path": "/a.jpg", "iso_639_1": null}, {"file_path": "/b.jpg", "iso_639_1": ""}]})",
         decodesTo(TMDBImagesBlock{.posters = std::vector<TMDBImageItem>{{.filePath = "/a.jpg"},
                                                                         {.iso639_1 = "", .filePath = "/b.jpg"}}})},
        {"picture with a null file path", R"({"logos": [{"file_path": "/a.png"}, {"file_path": null}]})",
         failsWith<TMDBImagesBlock>("logos[1].file_path: expected a string")},
        {"picture without a file path", R"({"stills": [{"width": 10}]})",
         failsWith<TMDBImagesBlock>("stills[0].file_path: missing required key")},

        // Numbers: an integer field takes integral floats within int64, a number field takes integers.
        {"votes as integers and integral floats",
         R"({"id": 7.0, "title": "T", "vote_average": 7, "vote_count": 1e3})",
         decodesTo(TMDBMovieDetail{.id = 7, .title = "T", .voteAverage = 7.0, .voteCount = 1000})},
        {"picture vote average as an integer", R"({"posters": [{"file_path": "/a.jpg", "vote_average": 8, "width": 1.92e3}]})",
         decodesTo(TMDBImagesBlock{.posters = onePicture({.width = 1920, .filePath = "/a.jpg", .voteAverage = 8.0})})},
        {"width with a fraction", R"({"posters": [{"file_path": "/a.jpg", "width": 1920.5}]})",
         failsWith<TMDBImagesBlock>("posters[0].width: expected an integer")},
        {"vote count as text", R"({"id": 1, "title": "T", "vote_count": "7"})",
         failsWith<TMDBMovieDetail>("vote_count: expected an integer")},
        {"identifier as a Boolean", R"({"id": true, "title": "T"})",
         failsWith<TMDBMovieDetail>("id: expected an integer")},
        {"vote average as text", R"({"id": 1, "title": "T", "vote_average": "7.5"})",
         failsWith<TMDBMovieDetail>("vote_average: expected a number")},
        {"largest and smallest int64", R"({"results": [{"id": 9223372036854775807, "name": "A"},
                                                        {"id": -9223372036854775808, "name": "B"}]})",
         decodesTo(TMDBTVSearchResponse{.results = {{.id = INT64_MAX, .name = "A"}, {.id = INT64_MIN, .name = "B"}}})},
        {"one past int64", R"({"results": [{"id": 9223372036854775808, "name": "A"}]})",
         failsWith<TMDBTVSearchResponse>("results[0].id: integer out of range")},
        {"one below int64", R"({"results": [{"id": -9223372036854775809, "name": "A"}]})",
         failsWith<TMDBTVSearchResponse>("results[0].id: integer out of range")},
        {"integral float beyond int64", R"({"results": [{"id": 1e19, "name": "A"}]})",
         failsWith<TMDBTVSearchResponse>("results[0].id: integer out of range")},
        {"integer beyond 64 bits as a number", R"({"results": [{"id": 1, "name": "A", "popularity": 18446744073709551616}]})",
         decodesTo(TMDBTVSearchResponse{.results = {{.id = 1, .name = "A", .popularity = 18446744073709551616.0}}})},

        // Keys: unknown ones are ignored, names match exactly.
        {"unknown keys", R"({"id": 1, "title": "T", "adult": false, "budget": 5, "credits": {"cast": [], "x": [1]},
                             "images": {"id": 1, "backdrops": [{"file_path": "/b.jpg", "blur_hash": "x"}]}})",
         decodesTo(TMDBMovieDetail{
             .id = 1,
             .title = "T",
             .credits = TMDBCredits{.cast = std::vector<TMDBCastItem>{}},
             .images = TMDBImagesBlock{.backdrops = onePicture({.filePath = "/b.jpg"})}})},
        {"keys match letter case", R"({"id": 1, "Title": "T"})",
         failsWith<TMDBMovieDetail>("title: missing required key")},

        // Text enters as NFC.
        {"decomposed text", R"({"id": 1, "name": "Zoe\u0308", "networks": [{"id": 2, "name": "Ame\u0301lie"}]})",
         decodesTo(TMDBSeriesDetail{
             .id = 1, .name = "Zo\u00eb", .networks = std::vector<TMDBNetwork>{{.id = 2, .name = "Am\u00e9lie"}}})},

        // Bodies that are no answer at all.
        {"not JSON", "<html>", failsWith<TMDBMovieDetail>("not valid JSON (at byte 1)")},
        {"empty body", "", failsWith<TMDBMovieDetail>("not valid JSON (at byte 1)")},
        {"a list instead of an object", "[]", failsWith<TMDBMovieDetail>("expected an object")},
        {"a nested record as text", R"({"id": 1, "title": "T", "images": "none"})",
         failsWith<TMDBMovieDetail>("images: expected an object")},
    };
    for (const auto& row : rows) {
        // Adds the row's name to failures in this scope. The assertions sit in lambdas shared by
        // many rows, so their source position alone wouldn't tell which row failed.
        SCOPED_TRACE(row.what);
        // The body converts to a view without a copy; the row outlives the call, so the view stays
        // valid.
        row.check(row.body);
    }
}

// Each case runs against a film's releaseDate and a series' firstAirDate, so both item types must
// read dates alike. Surrounding white space is dropped and a bare year is enough. Accepted years
// run from 1800 to 2999: 1800-01-01 and 2999-12-31 just pass, 1799-12-31 and 3000-01-01 just miss.
TEST(TMDBDecoding, SearchItemYearsReadTheDateAsAPartialDate) {
    // The odd forms show that the year isn't found by searching for four digits: "May-2010" gives
    // 2010 and "+2008-01-20" gives 2008, but "07-16-2010" and "c. 2010" give nothing although a
    // year stands in the text.
    const struct {
        std::optional<std::string> date;
        std::optional<std::int64_t> year;
    } cases[] = {
        {"2010-07-16", 2010}, {"2010", 2010},        {" \t2010-07-16 \n", 2010}, {"", std::nullopt},
        {"   ", std::nullopt}, {std::nullopt, std::nullopt}, {"1799-12-31", std::nullopt}, {"1800-01-01", 1800},
        {"2999-12-31", 2999}, {"3000-01-01", std::nullopt}, {"07-16-2010", std::nullopt}, {"May-2010", 2010},
        {"c. 2010", std::nullopt}, {"+2008-01-20", 2008},
    };
    for (const auto& c : cases) {
        // An absent date has no text to print, so the message gets a marker that keeps it apart
        // from the blank cases.
        const auto label = c.date.value_or("(absent)");
        // The outer parentheses keep the macro from splitting its argument at the commas of the
        // braced initializer, which the preprocessor doesn't treat as grouping.
        EXPECT_EQ((TMDBMovieSearchItem{.id = 1, .title = "T", .releaseDate = c.date}.year()), c.year) << label;
        EXPECT_EQ((TMDBTVSearchItem{.id = 1, .name = "S", .firstAirDate = c.date}.year()), c.year) << label;
    }
}

// The status is compared as a whole after its letters are lowered, so "ENDED" counts like "Ended",
// and both spellings of cancelled are accepted. Nothing is trimmed: "Ended " with its trailing
// space doesn't count as ended, and neither does a missing status.
TEST(TMDBDecoding, SeriesEndedOrCancelledByItsLowerCasedStatus) {
    const struct {
        std::optional<std::string> status;
        bool ended;
    } cases[] = {
        {"Ended", true},   {"ENDED", true},  {"Canceled", true},           {"Cancelled", true},
        {"Ended ", false}, {std::nullopt, false}, {"Returning Series", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((TMDBSeriesDetail{.id = 1, .name = "S", .status = c.status}.isEndedOrCancelled()), c.ended)
            << c.status.value_or("(absent)");
    }
}

TEST(TMDBDecoding, ExternalSourceFromItsExactText) {
    EXPECT_EQ(fromRaw<TMDBExternalSource>("imdb_id"), TMDBExternalSource::imdbID);
    EXPECT_EQ(fromRaw<TMDBExternalSource>("tvdb_id"), TMDBExternalSource::tvdbID);
    // Near misses: other letter case, a shortened name and a trailing space each give an empty
    // optional, so fromRaw neither folds case nor trims nor accepts a prefix, and it doesn't throw
    // on unknown text.
    for (const char* text : {"IMDB_ID", "Tvdb_id", "imdb", "tvdb_id ", ""}) {
        EXPECT_EQ(fromRaw<TMDBExternalSource>(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace tessary

/*
 * Checks how a file's metadata and length become a skip query, and when that query is worth
 * looking up. One table feeds metadata and seconds to SkipQuery::make and compares either the
 * reason for refusal or the resulting key. The other passes a lookup state and the key of the
 * current result to SkipMarkerLookup::needsLookup, which must compare that key with the one the
 * metadata would give now. The two tests share no state, only the film and episode builders.
 */
#include "SkipDB/SkipMarkerLookup.hpp"
#include "SkipDB/SkipQuery.hpp"
#include "SkipDBTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

// An absent ID and an empty one are different inputs here, and make has to refuse both. The kind
// can be replaced so that the same ID can be tried on an extra or an alternate cut.
MediaMetadata film(std::optional<std::string> imdb, MediaKind kind = MediaKind::film()) {
    return MediaMetadata{.kind = std::move(kind), .item = {.title = "Heat"}, .externalIDs = {.imdb = std::move(imdb)}};
}

// The episode's own ID is filled in whatever the arguments are, while seriesIMDb goes into the
// collection. A key that starts with the series ID therefore shows that the episode's own ID
// wasn't used. Without a season number no season is set at all.
MediaMetadata episode(std::optional<std::string> seriesIMDb, std::optional<std::int64_t> season,
                      std::optional<std::int64_t> number) {
    MediaMetadata metadata{.kind = MediaKind::episode(),
                           .item = {.title = "Pilot", .episodeNumber = number},
                           .externalIDs = {.imdb = "tt0000001"}};
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show",
                                             .externalIDs = {.imdb = std::move(seriesIMDb)}};
    if (season) metadata.season = SeasonMetadata{.number = *season, .title = "Season"};
    return metadata;
}

// Rows count as problems unless their last value is false, so a new row that expects a key must
// end in false or its first assertion fails.
struct MakeRow {
    std::string_view name;
    MediaMetadata metadata;
    std::optional<double> seconds;
    // The problem's reason, or the query's key.
    std::string expected;
    bool isProblem = true;
};

TEST(SkipQueryTests, MakeGivesAQueryOrEachOfItsReasons) {
    const std::string unknown = "The file's length isn't known.";
    const std::string notFilm = "Only films and episodes are looked up.";
    const std::string episodeNeeds = "Needs a match with the show's IMDb ID, season and episode first.";
    const std::string filmNeeds = "Needs a match with an IMDb ID first.";
    const auto extra = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    // Keys read ID|season|episode|seconds, with -1 twice for a film. Seconds are rounded: 6101.5
    // gives 6102, 59.4 gives 59 and 3599.5 gives 3600. The extra without a length has two problems
    // and must report the length, which fixes the order of the checks. 1e300 is finite, yet its
    // milliseconds don't fit in 64 bits, so it counts as unknown.
    const std::vector<MakeRow> rows{
        {"extra with a length", film("tt1", extra), 60, notFilm},
        {"extra without a length: the length comes first", film("tt1", extra), std::nullopt, unknown},
        {"alternate cut", film("tt1", MediaKind::tvAlternateCut("Extended")), 60, notFilm},
        {"length 0", film("tt1"), 0, unknown},
        {"negative length", film("tt1"), -5, unknown},
        {"NaN", film("tt1"), std::nan(""), unknown},
        {"infinite", film("tt1"), std::numeric_limits<double>::infinity(), unknown},
        {"milliseconds beyond 64 bits", film("tt1"), 1e300, unknown},
        {"film without an IMDb ID", film(std::nullopt), 60, filmNeeds},
        {"film with an empty IMDb ID", film(""), 60, filmNeeds},
        {"film", film("tt0113277"), 6101.5, "tt0113277|-1|-1|6102", false},
        {"film with an edition, untrimmed ID", film(" tt1", MediaKind::film("Director's Cut")), 59.4, " tt1|-1|-1|59",
         false},
        {"episode without its number", episode("tt0944947", 1, std::nullopt), 60, episodeNeeds},
        {"episode without its season", episode("tt0944947", std::nullopt, 2), 60, episodeNeeds},
        {"episode with only its own ID", episode(std::nullopt, 1, 2), 60, episodeNeeds},
        {"episode with an empty series ID", episode("", 1, 2), 60, episodeNeeds},
        {"episode, by its series' ID", episode("tt0944947", 1, 2), 3599.5, "tt0944947|1|2|3600", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto made = SkipQuery::make(row.metadata, row.seconds);
        if (row.isProblem) {
            // An ASSERT leaves the whole test, so error() is not read from a result that holds a
            // query, and later rows don't run after such a failure.
            ASSERT_FALSE(made.has_value());
            EXPECT_EQ(made.error().reason(), row.expected);
        } else {
            ASSERT_TRUE(made.has_value());
            EXPECT_EQ(made->key(), row.expected);
        }
    }
    // The key is joined text, so the fields are also compared one by one here.
    EXPECT_EQ(SkipQuery::make(episode("tt0944947", 1, 2), 60),
              (SkipQuery{.imdbID = "tt0944947", .season = 1, .episode = 2, .durationSeconds = 60}));
}

TEST(SkipQueryTests, NeedsLookupWhenEnabledAskableAndNotDoneForThisKey) {
    const MediaMetadata heat = film("tt0113277");
    // This is the key heat gives at 60 seconds. A finished lookup is kept for 60.4, which rounds
    // to the same key, but not for 61, whose key ends in 61.
    const std::string key = "tt0113277|-1|-1|60";
    struct Row {
        std::string_view name;
        MediaMetadata metadata;
        std::optional<double> seconds;
        SkipLookupState state;
        std::optional<std::string> currentKey;
        bool enabled;
        bool expected;
    };
    // A state other than done asks again even when the key matches, so a failed or interrupted
    // lookup doesn't block the next one. Being switched off, or having no valid query, wins over
    // the state.
    const std::vector<Row> rows{
        {"switched off", heat, 60, SkipLookupState::idle(), std::nullopt, false, false},
        {"no query", film(std::nullopt), 60, SkipLookupState::idle(), std::nullopt, true, false},
        {"no length", heat, std::nullopt, SkipLookupState::idle(), std::nullopt, true, false},
        {"idle", heat, 60, SkipLookupState::idle(), std::nullopt, true, true},
        {"looking", heat, 60, SkipLookupState::looking(), key, true, true},
        {"failed", heat, 60, SkipLookupState::failed("x"), key, true, true},
        {"unavailable", heat, 60, SkipLookupState::unavailable("x"), key, true, true},
        {"done, same key", heat, 60, SkipLookupState::done(), key, true, false},
        {"done, same whole second", heat, 60.4, SkipLookupState::done(), key, true, false},
        {"done, no key", heat, 60, SkipLookupState::done(), std::nullopt, true, true},
        {"done, another length", heat, 61, SkipLookupState::done(), key, true, true},
        {"done, another match", film("tt9"), 60, SkipLookupState::done(), key, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SkipMarkerLookup::needsLookup(row.metadata, row.seconds, row.state, row.currentKey, row.enabled),
                  row.expected);
    }
}

} // namespace
} // namespace tessary

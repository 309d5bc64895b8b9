/*
 * Checks the rules by which TMDB records become a film's stored metadata: cleaning texts, picking
 * cast and crew, and setting the rating, the synopsis and the age rating. Some tests call one
 * mapping function directly, others run applyFilm on a sparse record and look at a single part of
 * the result. Several outcomes depend on whether the stored TMDB number names the same film as the
 * new record, which the last test checks by itself.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

namespace M = TMDBMetadataMapper;

TEST(TMDBMapperRules, TextsTitlesAndNames) {
    EXPECT_EQ(M::nonEmpty(" \n Text\u2028 "), "Text");
    EXPECT_EQ(M::nonEmpty("\u00A0\t"), std::nullopt);
    EXPECT_EQ(M::nonEmpty(std::nullopt), std::nullopt);

    // The first title wins, trimmed, when the two differ only in letter case; otherwise, or when
    // it is blank or missing, the second is taken.
    EXPECT_EQ(M::resolveCasePreservingTitle("the long road", "The Long Road"), "the long road");
    EXPECT_EQ(M::resolveCasePreservingTitle(" the long road\n", "The Long Road"), "the long road");
    EXPECT_EQ(M::resolveCasePreservingTitle("the long road", "The Long Road Home"), "The Long Road Home");
    EXPECT_EQ(M::resolveCasePreservingTitle("  ", "The Long Road"), "The Long Road");
    EXPECT_EQ(M::resolveCasePreservingTitle(std::nullopt, "The Long Road"), "The Long Road");
    EXPECT_EQ(M::resolveCasePreservingTitle("STRASSE", "Stra\u00DFe"), "Stra\u00DFe"); // full lower-casing keeps ß

    // Names are trimmed before they are compared without letter case, and the first spelling
    // stays, so ANN LEE is dropped in favour of Ann Lee.
    EXPECT_EQ(M::uniqueNames({" Ann Lee", "ANN LEE", "", "Bo", " "}), (std::vector<std::string>{"Ann Lee", "Bo"}));
}

TEST(TMDBMapperRules, CastMembersTheirOrderAndPictures) {
    // The character is trimmed, but the actor's name keeps its blanks.
    EXPECT_EQ(M::mapCastMember({.id = 1, .name = " Ann ", .character = " Maid ", .profilePath = "/a.jpg"}),
              (CastMember{.actor = " Ann ", .character = "Maid", .thumbURL = "https://image.tmdb.org/t/p/w185/a.jpg"}));
    EXPECT_EQ(M::mapCastMember({.id = 1, .name = "Ann", .character = " ", .profilePath = "a.jpg"}),
              (CastMember{.actor = "Ann", .thumbURL = "https://image.tmdb.org/t/p/w185/a.jpg"}));
    // A path from which no image address can be made leaves the picture empty: a lone slash, a
    // blank, or more than one segment.
    EXPECT_EQ(M::mapCastMember({.id = 1, .name = "Ann", .profilePath = "/"}), CastMember{.actor = "Ann"});
    EXPECT_EQ(M::mapCastMember({.id = 1, .name = "Ann", .profilePath = " "}), CastMember{.actor = "Ann"});
    EXPECT_EQ(M::mapCastMember({.id = 1, .name = "Ann", .profilePath = "/a/b.jpg"}), CastMember{.actor = "Ann"});

    // Billing order first; equal orders and missing ones keep TMDB's sequence.
    TMDBMovieDetail movie{.id = 1, .title = "T"};
    // Sorted by order this gives C with 0, then A and E with 2 in their given sequence, then B and
    // D, which have none. An unstable sort could swap A and E.
    movie.credits = TMDBCredits{.cast = std::vector<TMDBCastItem>{
                                    {.id = 1, .name = "A", .order = 2},
                                    {.id = 2, .name = "B"},
                                    {.id = 3, .name = "C", .order = 0},
                                    {.id = 4, .name = "D"},
                                    {.id = 5, .name = "E", .order = 2},
                                }};
    MediaMetadata metadata{.kind = MediaKind::film()};
    M::applyFilm(movie, std::nullopt, "GB", metadata, {}, std::nullopt);
    std::vector<std::string> actors;
    for (const auto& member : metadata.item.cast) actors.push_back(member.actor);
    EXPECT_EQ(actors, (std::vector<std::string>{"C", "A", "E", "B", "D"}));

    // Missing pictures by actor name, ignoring letter case but not blanks.
    std::vector<CastMember> edited{{.actor = "ANN LEE"}, {.actor = "Ann Lee "}, {.actor = "Bo"}};
    // Two sources match ANN LEE, and the first picture is used while the edited spelling stays. Bo
    // finds a match, but it has no picture to give.
    M::fillMissingCastPhotos(edited, {{.actor = "Ann Lee", .thumbURL = "first"},
                                      {.actor = "ann lee", .thumbURL = "second"},
                                      {.actor = "Bo"}});
    EXPECT_EQ(edited, (std::vector<CastMember>{{.actor = "ANN LEE", .thumbURL = "first"},
                                               {.actor = "Ann Lee "},
                                               {.actor = "Bo"}}));
}

TEST(TMDBMapperRules, CrewIsChosenByItsExactJob) {
    TMDBMovieDetail movie{.id = 1, .title = "T"};
    // Jobs must match in full, so director, Director with a trailing blank and Executive Producer
    // count for nothing here, and Bo's department does not make a director. Novel and Teleplay
    // both count as writing.
    movie.credits = TMDBCredits{.crew = std::vector<TMDBCrewItem>{
                                    {.id = 1, .name = "Lower", .job = "director"},
                                    {.id = 2, .name = "Blank", .job = "Director "},
                                    {.id = 3, .name = "Ann", .job = "Director"},
                                    {.id = 3, .name = " ann ", .job = "Novel"},
                                    {.id = 4, .name = "Jobless"},
                                    {.id = 5, .name = "Bo", .job = "Teleplay", .department = "Directing"},
                                    {.id = 3, .name = "ANN", .job = "Producer"},
                                    {.id = 6, .name = "Cy", .job = "Executive Producer"},
                                }};
    MediaMetadata metadata{.kind = MediaKind::film()};
    M::applyFilm(movie, std::nullopt, "GB", metadata, {}, std::nullopt);
    EXPECT_EQ(metadata.item.directors, std::vector<std::string>{"Ann"});
    // Duplicates are not removed across the lists: the same person appears in all three, each time
    // in the spelling of that crew entry.
    EXPECT_EQ(metadata.item.writers, (std::vector<std::string>{"ann", "Bo"}));
    EXPECT_EQ(metadata.item.producers, std::vector<std::string>{"ANN"});
}

TEST(TMDBMapperRules, TheTMDBRatingRoundsHalvesAwayFromZeroAndNeedsAVote) {
    // 7.25 times ten is 72.5, which goes up to 73 and so to 7.3; rounding halves to even would
    // give 7.2. An average of 0 with one vote is still a rating, while 8.0 with no votes is none.
    const struct {
        std::optional<double> average;
        std::optional<std::int64_t> count;
        std::optional<double> value;
    } cases[] = {
        {7.25, 10, 7.3}, {6.04, 10, 6.0}, {0.0, 1, 0.0}, {8.0, 0, std::nullopt},
        {8.0, std::nullopt, std::nullopt}, {std::nullopt, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        for (const bool matchChange : {false, true}) {
            TMDBMovieDetail movie{.id = 603, .title = "T", .voteAverage = c.average, .voteCount = c.count};
            const MediaRating old{.source = "imdb", .value = 5, .max = 10, .isDefault = true};
            MediaMetadata metadata{.kind = MediaKind::film(), .item = {.ratings = {old}}};
            // The film is 603, so a stored 604 makes this a change of match.
            metadata.externalIDs.tmdb = matchChange ? "604" : "603";
            // Hand edits do not protect the rating.
            M::applyFilm(movie, std::nullopt, "GB", metadata, {MetadataFieldKey::title}, std::nullopt);
            std::vector<MediaRating> expected;
            // A new rating replaces the old imdb one in both rounds. Without one, the old rating
            // survives only if the film stays the same.
            if (c.value) {
                expected = {{.source = "tmdb", .value = *c.value, .max = 10, .votes = c.count, .isDefault = true}};
            } else if (!matchChange) {
                expected = {old};
            }
            EXPECT_EQ(metadata.item.ratings, expected) << c.average.value_or(-1) << " " << c.count.value_or(-1);
        }
    }
}

TEST(TMDBMapperRules, SynopsisCandidatesAndTheirRemovalOnAMatchChange) {
    const SourceSynopsis local{"nfo", "NFO", "Local", std::nullopt};
    MediaMetadata metadata{.kind = MediaKind::film()};
    metadata.synopsisState.candidates = {{"tmdb", "TMDB", "Old", std::nullopt}, local};
    // The second call replaces the text of the first and adds no further entry, and the entry
    // keeps its place before the local one.
    M::upsertTMDBSynopsis("New", metadata, false);
    M::upsertTMDBSynopsis("Newer", metadata, false);
    EXPECT_EQ(metadata.synopsisState.candidates,
              (std::vector<SourceSynopsis>{{"tmdb", "TMDB", "Newer", std::nullopt}, local}));
    EXPECT_EQ(metadata.synopsisState.activeSelection, SynopsisChoice::source("tmdb"));

    // Holds a tmdb entry on either side of the local one, so clearing has to remove both and not
    // just the first.
    const SynopsisState withComposed{
        .candidates = {{"tmdb", "TMDB", "Old", "English"}, local, {"tmdb", "TMDB", "Twice", std::nullopt}},
        .composed = ComposedSynopsis{.text = "Composed", .modelID = "m"},
        .activeSelection = SynopsisChoice::composed(),
    };
    // Without a hand edit the composed text goes too, and a selection pointing to something
    // removed becomes manualEdit; nfo stays selected, as its candidate remains. With a hand edit
    // the composed text and the selection are kept, even when the selected tmdb candidate is gone.
    const struct {
        SynopsisChoice active;
        bool handEdited;
        bool composedKept;
        SynopsisChoice after;
    } cases[] = {
        {SynopsisChoice::composed(), false, false, SynopsisChoice::manualEdit()},
        {SynopsisChoice::source("tmdb"), false, false, SynopsisChoice::manualEdit()},
        {SynopsisChoice::source("nfo"), false, false, SynopsisChoice::source("nfo")},
        {SynopsisChoice::manualEdit(), false, false, SynopsisChoice::manualEdit()},
        {SynopsisChoice::source("tmdb"), true, true, SynopsisChoice::source("tmdb")},
        {SynopsisChoice::composed(), true, true, SynopsisChoice::composed()},
    };
    for (const auto& c : cases) {
        MediaMetadata cleared{.kind = MediaKind::film(), .synopsisState = withComposed};
        cleared.synopsisState.activeSelection = c.active;
        M::clearOnlineSynopses(cleared, c.handEdited);
        EXPECT_EQ(cleared.synopsisState.candidates, std::vector<SourceSynopsis>{local});
        EXPECT_EQ(cleared.synopsisState.composed.has_value(), c.composedKept);
        EXPECT_EQ(cleared.synopsisState.activeSelection, c.after);
    }
}

TEST(TMDBMapperRules, TheFilmAgeRatingByCountryAndReleaseType) {
    using Entry = TMDBReleaseDateEntry;
    // The type 3 entry for gb is passed over because its certification is blank. Country codes
    // match trimmed and in any letter case, and come out in capitals.
    const TMDBReleaseDatesBlock block{{
        {.iso3166_1 = "gb", .releaseDates = {{.certification = " ", .type = 3}, {.certification = "PG", .type = 1},
                                             {.certification = "18"}}},
        {.iso3166_1 = "GB", .releaseDates = {{.certification = "U", .type = 3}}}, // a later entry is never read
        {.iso3166_1 = "US", .releaseDates = {{.certification = "R", .type = 6}, {.certification = "PG-13", .type = 4}}},
        {.iso3166_1 = "DE", .releaseDates = {{.certification = " 16 "}, {.certification = "", .type = 3}}},
        {.iso3166_1 = "FR", .releaseDates = {{.certification = "", .type = 3}}},
    }};
    const struct {
        const char* country;
        std::optional<ContentRating> rating;
    } cases[] = {
        {"gb ", ContentRating{"PG", "GB"}},   // type 1 comes before an entry without a type
        {"US", ContentRating{"PG-13", "US"}}, // type 4 before type 6
        {"de", ContentRating{"16", "DE"}},    // only an entry without a type has a certification
        {"FR", ContentRating{"PG-13", "US"}}, // nothing in France: the US rating
        {"NZ", ContentRating{"PG-13", "US"}},
        {"", ContentRating{"PG-13", "US"}},
    };
    for (const auto& c : cases) EXPECT_EQ(M::extractFilmContentRating(block, c.country), c.rating) << c.country;

    EXPECT_EQ(M::extractFilmContentRating(std::nullopt, "GB"), std::nullopt);
    EXPECT_EQ(M::extractFilmContentRating(TMDBReleaseDatesBlock{}, "GB"), std::nullopt);
    // The fallback goes to the US alone: a rating for GB is not used when the US is asked for.
    EXPECT_EQ(M::extractFilmContentRating(TMDBReleaseDatesBlock{{{.iso3166_1 = "GB",
                                                                   .releaseDates = {Entry{.certification = "15"}}}}},
                                          "US"),
              std::nullopt);
}

TEST(TMDBMapperRules, TheFilmMatchChangeComparesTheStoredNumber) {
    // The stored text is trimmed and loses a leading movie/ in any letter case before it is
    // compared with 603. Leading zeros are not dropped, so 0603 counts as another film. If nothing
    // is left, no earlier match is known and there is no change.
    const struct {
        std::optional<std::string> stored;
        bool matchChange;
    } cases[] = {
        {"603", false},   {"movie/603", false}, {"MOVIE/603", false}, {"603 ", false}, {"\n603", false},
        {"0603", true},   {"604", true},        {"tv/604", true},     {"marker", true}, {"", false},
        {"  ", false},    {"movie/", false},    {std::nullopt, false},
    };
    for (const auto& c : cases) {
        MediaMetadata metadata{.kind = MediaKind::film()};
        metadata.externalIDs.tmdb = c.stored;
        EXPECT_EQ(M::isFilmMatchChange(603, metadata), c.matchChange) << c.stored.value_or("(none)");
    }
}

} // namespace
} // namespace tessary

/*
 * Checks how TMDB answers are written into metadata that already holds values, through two mapper
 * calls: applyExtraParentTV, which gives a TV extra its parent series, season and episode, and
 * keepFilePlace, which puts back the season and episode number that the file name states. The
 * fixtures build small TMDB answers and an extra filled with old values, so a kept, a replaced and
 * a cleared field look different. Each test writes into metadata of its own and compares whole
 * levels where it can, which also catches a field changed by accident. The last argument of both
 * calls is the set of protected keys.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessary {
namespace {

namespace M = TMDBMetadataMapper;
using Key = MetadataFieldKey;

// The name and the IMDb identifier carry spaces: the expectations below keep them in the title and
// drop them from the identifier. The overview and the genre appear in no expected series level, so
// copying them by mistake would fail a comparison.
TMDBSeriesDetail series() {
    return TMDBSeriesDetail{
        .id = 1399,
        .name = " Game of Thrones ",
        .overview = "Seven kingdoms.",
        .firstAirDate = "2011-04-17",
        .genres = std::vector<TMDBGenre>{{18, "Drama"}},
        .networks = std::vector<TMDBNetwork>{{.id = 49, .name = "HBO"}},
        .externalIDs = TMDBExternalIDs{.imdbID = " tt0944947 ", .tvdbID = 121361},
    };
}

// The blank overview must not overwrite a stored summary. The number is part of the title, so a
// result shows which answer it came from: season(7) gives Chapter 7.
TMDBSeasonDetail season(std::int64_t number) {
    return TMDBSeasonDetail{.seasonNumber = number, .name = "Chapter " + std::to_string(number), .overview = " "};
}

// The answer names season 1 itself, but the parent reference takes its season number from a season
// passed alongside, as the case without one shows. The trailing space stays in the parent title.
TMDBEpisodeDetail episode() {
    return TMDBEpisodeDetail{.id = 63057, .name = "The Kingsroad ", .episodeNumber = 2, .seasonNumber = 1};
}

// A TV extra an earlier write filled; its series is the one written next, or another.
MediaMetadata tvExtra(ExtraScope scope, bool seriesChange, std::optional<ParentRef> parent) {
    // The series identifier decides whether a write is a series change: 1400 differs from the 1399
    // of series(), so the old levels are rebuilt, while 1399 has them completed. The film flag
    // starts as true, so the write has to turn it off.
    return MediaMetadata{
        .kind = MediaKind::extra(scope, ExtraCategory::featurette, std::move(parent)),
        .collection =
            CollectionMetadata{
                .isFilmCollection = true,
                .title = "Old Series",
                .sortTitle = "Series, Old",
                .summary = "Old summary",
                .genres = {"Old genre"},
                .releaseDate = PartialDate{.year = 2000},
                .studio = "Old network",
                .contentRating = ContentRating{"12", "GB"},
                .cast = {{.actor = "Old Regular"}},
                .externalIDs = ExternalIDs{.tmdb = seriesChange ? "1400" : "1399", .imdb = "tt0000009",
                                           .other = {{"bbc", "b001"}}},
            },
        .season = SeasonMetadata{.number = 2, .title = "Old season", .summary = "Old season summary"},
        .item = ItemMetadata{.title = "Making Of", .summary = "Extra summary", .ratings = {{"imdb", 5, 10, 1, true}}},
        .externalIDs = ExternalIDs{.tmdb = "77"},
    };
}

TEST(TMDBExtraParentTV, OnlyExtrasAreWritten) {
    for (MediaKind kind : {MediaKind::film(), MediaKind::episode(), MediaKind::tvAlternateCut("Cut")}) {
        // An extra in this state would change a lot: it belongs to another series, and a season
        // and an episode are passed. Only the kind holds the write back.
        MediaMetadata metadata = tvExtra(ExtraScope::series, true, std::nullopt);
        metadata.kind = kind;
        const MediaMetadata before = metadata;
        M::applyExtraParentTV(series(), season(1), episode(), metadata, {});
        EXPECT_EQ(metadata, before);
    }
}

TEST(TMDBExtraParentTV, TheParentReference) {
    // Each part of the old reference is set, so a kept part can be told from a dropped one.
    // Without a series change the numbers 2 and 4 stay; on a change the reference starts anew and
    // holds just what the answers give.
    const ParentRef old{.title = "Old parent", .year = 1999, .seasonNumber = 2, .episodeNumber = 4};
    // The title comes from the episode if one is passed, else from the old reference, else from
    // the series name; on a series change the old title no longer counts. The year comes from the
    // first air date: 2011-04-17 gives 2011, an empty date keeps 1999, and an unreadable one on a
    // changed series gives no year.
    const struct {
        const char* name;
        bool seriesChange;
        std::optional<ParentRef> before;
        bool withSeason;
        bool withEpisode;
        const char* firstAirDate;
        ParentRef after;
    } cases[] = {
        {"series extra keeps its place", false, old, false, false, "2011-04-17",
         {" Old parent", 2011, 2, 4}},
        {"series extra on a series change", true, old, false, false, "2011-04-17", {" Game of Thrones ", 2011}},
        {"episode extra", false, std::nullopt, false, true, "2011-04-17", {"The Kingsroad ", 2011, std::nullopt, 2}},
        {"episode extra with its season", true, old, true, true, "2011-04-17", {"The Kingsroad ", 2011, 1, 2}},
        {"no readable date keeps the year", false, old, false, false, "", {" Old parent", 1999, 2, 4}},
        {"no readable date on a series change", true, old, true, false, "soon",
         {" Game of Thrones ", std::nullopt, 1}},
        {"no readable date, no reference", false, std::nullopt, false, false, "", {" Game of Thrones "}},
    };
    for (const auto& c : cases) {
        TMDBSeriesDetail s = series();
        s.firstAirDate = c.firstAirDate;
        std::optional<ParentRef> before = c.before;
        // The leading space has to come through, since a kept title is not trimmed.
        if (before) before->title = " Old parent";
        // The scope is the episode one whatever the case is called. What gets written follows from
        // the answers passed, and the scope itself has to survive.
        MediaMetadata metadata = tvExtra(ExtraScope::episode, c.seriesChange, before);
        std::set<Key> everything;
        // With the whole key set protected the reference is still written, so no edited key guards
        // it.
        for (const Key key : allCases<Key>()) everything.insert(key);
        M::applyExtraParentTV(s, c.withSeason ? std::optional(season(1)) : std::nullopt,
                              c.withEpisode ? std::optional(episode()) : std::nullopt, metadata, everything);
        EXPECT_EQ(metadata.kind, MediaKind::extra(ExtraScope::episode, ExtraCategory::featurette, c.after)) << c.name;
    }
}

TEST(TMDBExtraParentTV, TheSeriesAndSeasonLevels) {
    // A series change: a new series level that keeps only the sort title.
    MediaMetadata changed = tvExtra(ExtraScope::series, true, std::nullopt);
    TMDBSeriesDetail bbc = series();
    // The BBC network comes second, yet it decides the studio and is stored as BBC. Taking the
    // first network would give HBO.
    bbc.networks = std::vector<TMDBNetwork>{{.id = 1, .name = "HBO"}, {.id = 2, .name = "BBC Two"}};
    M::applyExtraParentTV(bbc, std::nullopt, std::nullopt, changed, {});
    // Title, date, studio and identifiers come from the answer. The old summary, genres, rating,
    // cast and the bbc identifier go, since they described another series.
    EXPECT_EQ(changed.collection, (CollectionMetadata{
                                      .isFilmCollection = false,
                                      .title = " Game of Thrones ",
                                      .sortTitle = "Series, Old",
                                      .releaseDate = PartialDate{2011, 4, 17},
                                      .studio = "BBC",
                                      .externalIDs = ExternalIDs{"1399", "tt0944947", "121361", {}},
                                  }));
    // No season was passed, and the old one belonged to the other series, so it is dropped.
    EXPECT_EQ(changed.season, std::nullopt);
    EXPECT_EQ(changed.item, tvExtra(ExtraScope::series, true, std::nullopt).item);
    EXPECT_EQ(changed.externalIDs, ExternalIDs{.tmdb = "77"});

    // The same series: the series level keeps what TMDB does not replace, a network studio included.
    MediaMetadata same = tvExtra(ExtraScope::season, false, std::nullopt);
    TMDBSeriesDetail bare = series();
    // Without a date and identifiers in the answer, the stored year 2000 and tt0000009 have to
    // stay. The network is HBO here, and it does not replace the old studio.
    bare.firstAirDate = std::nullopt;
    bare.externalIDs = std::nullopt;
    M::applyExtraParentTV(bare, season(2), std::nullopt, same, {});
    CollectionMetadata expected = *tvExtra(ExtraScope::season, false, std::nullopt).collection;
    expected.isFilmCollection = false;
    expected.title = " Game of Thrones ";
    EXPECT_EQ(same.collection, expected);
    // The season is written without clearing: the blank overview leaves the old summary.
    EXPECT_EQ(same.season, (SeasonMetadata{.number = 2, .title = "Chapter 2", .summary = "Old season summary"}));

    // Protected keys leave the title, date and studio; the identifiers are written anyway.
    MediaMetadata guarded = tvExtra(ExtraScope::season, true, std::nullopt);
    // The level is rebuilt on the change, so the protected date and studio end up empty and do not
    // hold the old values. The title is filled with the new series name all the same.
    M::applyExtraParentTV(bbc, season(3), std::nullopt, guarded,
                          {Key::collectionTitle, Key::seriesReleaseDate, Key::seriesStudio, Key::seasonTitle});
    EXPECT_EQ(guarded.collection, (CollectionMetadata{
                                      .isFilmCollection = false,
                                      .title = " Game of Thrones ",
                                      .sortTitle = "Series, Old",
                                      .externalIDs = ExternalIDs{"1399", "tt0944947", "121361", {}},
                                  }));
    // The season number is not protected and becomes 3, while the protected title outlives the
    // clearing that removes the summary.
    EXPECT_EQ(guarded.season, (SeasonMetadata{.number = 3, .title = "Old season"})); // cleared on the series change
}

TEST(TMDBKeepFilePlace, TheFileKeepsTheSeasonAndEpisodeOfItsName) {
    const PlexNameParser::EpisodePlace s02e05{.season = 2, .episode = 5};
    const SeasonMetadata season2{.number = 2, .title = "Old Season 2", .summary = "Old summary", .totalEpisodes = 10};
    const SeasonMetadata season3{.number = 3, .title = "Season Three", .summary = "Chosen season"};
    const auto chosen = [&](std::optional<SeasonMetadata> current) {
        return MediaMetadata{.kind = MediaKind::episode(), .season = std::move(current), .item = {.episodeNumber = 1}};
    };

    // Already in its season: only the episode number.
    MediaMetadata inPlace = chosen(season2);
    // The answer would bring the title Chapter 2, but a season that already has the right number
    // is left alone.
    M::keepFilePlace(s02e05, season(2), std::nullopt, inPlace, {});
    EXPECT_EQ(inPlace.season, season2);
    EXPECT_EQ(inPlace.item.episodeNumber, 5);

    // After a hand-chosen S03E01: the file's own season 2 comes back, completed but not cleared by TMDB.
    TMDBSeasonDetail placeSeason = season(2);
    placeSeason.airDate = "2012-04-01";
    MediaMetadata back = chosen(season3);
    // The third argument is the season from before the match. It has the file's number, so it
    // serves as the base: its summary and its 10 episodes survive, and the answer adds the title
    // and the date. Nothing of season 3 may leak in.
    M::keepFilePlace(s02e05, placeSeason, season2, back, {});
    EXPECT_EQ(back.season, (SeasonMetadata{.number = 2, .title = "Chapter 2", .summary = "Old summary",
                                           .totalEpisodes = 10, .releaseDate = PartialDate{2012, 4, 1}}));
    EXPECT_EQ(back.item.episodeNumber, 5);

    // A season before the match of another number is not taken back.
    MediaMetadata other = chosen(season3);
    // The title Four would be wrong for season 2. With no season answer either, the title falls
    // back to one made from the number.
    M::keepFilePlace(s02e05, std::nullopt, SeasonMetadata{.number = 4, .title = "Four"}, other, {});
    EXPECT_EQ(other.season, (SeasonMetadata{.number = 2, .title = "Season 2"}));

    // The protected season number leaves the season; the episode number still moves unless protected too.
    MediaMetadata guarded = chosen(season3);
    M::keepFilePlace(s02e05, season(2), season2, guarded, {Key::seasonNumber});
    EXPECT_EQ(guarded.season, season3);
    EXPECT_EQ(guarded.item.episodeNumber, 5);
    MediaMetadata both = chosen(season3);
    M::keepFilePlace(s02e05, season(2), season2, both, {Key::seasonNumber, Key::episodeNumber});
    EXPECT_EQ(both.item.episodeNumber, 1);
}

TEST(TMDBKeepFilePlace, AnUntitledPlaceSeasonTakesItsSeriesNameOrTheDefault) {
    const PlexNameParser::EpisodePlace s00e03{.season = 0, .episode = 3};
    MediaMetadata plain{.kind = MediaKind::episode(), .season = SeasonMetadata{.number = 1, .title = "One"}};
    // Season 0 has a default title of its own; the numbered pattern would give Season 0.
    M::keepFilePlace(s00e03, std::nullopt, std::nullopt, plain, {});
    EXPECT_EQ(plain.season, (SeasonMetadata{.number = 0, .title = "Specials"}));
    EXPECT_EQ(plain.item.episodeNumber, 3);

    MediaMetadata named = plain;
    // The first call has already moved plain to season 0, so the copy needs another season again.
    // Otherwise it would count as in its place and the title would not be looked up.
    named.season = SeasonMetadata{.number = 1, .title = "One"};
    named.collection = CollectionMetadata{.isFilmCollection = false, .title = "S", .namedSeasons = {{0, "Extras"}}};
    M::keepFilePlace(s00e03, std::nullopt, std::nullopt, named, {});
    EXPECT_EQ(named.season, (SeasonMetadata{.number = 0, .title = "Extras"}));

    // A place season answered with another number still takes the place's number.
    MediaMetadata renumbered = plain;
    renumbered.season = SeasonMetadata{.number = 1, .title = "One"};
    // The answer supplies the title but not the number, as 7 would move the file out of the season
    // in its name.
    M::keepFilePlace(s00e03, season(7), std::nullopt, renumbered, {});
    EXPECT_EQ(renumbered.season, (SeasonMetadata{.number = 0, .title = "Chapter 7"}));
}

} // namespace
} // namespace tessary

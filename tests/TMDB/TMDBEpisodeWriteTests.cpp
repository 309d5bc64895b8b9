/*
 * Pins what one TMDB episode write does to metadata that already holds values. The series, season
 * and episode records go through applyEpisode into the collection, season and item levels. Whether
 * a field is replaced, kept or cleared depends on three things: whether the answer has a value,
 * whether the field's key is in the edited set, and whether the stored identifiers name another
 * series or episode. A large table covers the fields one by one, and the later tests take up match
 * changes, titles, studios, age ratings and cast lists. Each test builds fresh records, so none
 * relies on another.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "support/Printers.hpp"
#include "support/TMDBWriteTable.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessary {
namespace {

namespace M = TMDBMetadataMapper;
using Key = MetadataFieldKey;
using namespace TMDBWriteTable;

// The three TMDB records that one episode write reads, held together so that a table row can empty
// a field in whichever record supplies it.
struct EpisodeAnswer {
    TMDBSeriesDetail series;
    TMDBSeasonDetail season;
    TMDBEpisodeDetail episode;
};

// The crew has one director, one writer and one producer, so each of those lists must end up with
// exactly one name. The vote count is above zero because an answer with 0 votes yields no rating.
TMDBEpisodeDetail winterIsComing() {
    return TMDBEpisodeDetail{
        .id = 63056,
        .name = "Winter Is Coming",
        .overview = "Lord Stark is troubled.",
        .airDate = "2011-04-17",
        .episodeNumber = 1,
        .seasonNumber = 1,
        .voteAverage = 8.0,
        .voteCount = 100,
        .crew =
            std::vector<TMDBCrewItem>{
                {.id = 1, .name = "Tim Van Patten", .job = "Director"},
                {.id = 2, .name = "David Benioff", .job = "Writer"},
                {.id = 3, .name = "Frank Doelger", .job = "Producer"},
            },
        .guestStars = std::vector<TMDBCastItem>{{.id = 9, .name = "Guest Star", .character = "Guest", .order = 0}},
    };
}

// Similar values differ between the records so that a test can tell their source. The season is
// "First season." in the series record but "The first season." in its own, and the same actor
// plays "Ned Stark" in the aggregate credits but "Eddard Stark" in the season credits. The season
// lists the episode twice, which gives an episode count of 2.
EpisodeAnswer answer() {
    return EpisodeAnswer{
        .series =
            TMDBSeriesDetail{
                .id = 1399,
                .name = "Game of Thrones",
                .originalName = "Game of Thrones (Original)",
                .overview = "Seven kingdoms.",
                .firstAirDate = "2011-04-17",
                .status = "Ended",
                .numberOfSeasons = 8,
                .numberOfEpisodes = 73,
                .genres = std::vector<TMDBGenre>{{18, "Drama"}},
                .networks = std::vector<TMDBNetwork>{{.id = 49, .name = "HBO"}},
                .seasons = std::vector<TMDBSeasonSummary>{{.seasonNumber = 1, .name = "Season One",
                                                           .overview = "First season."}},
                .contentRatings = TMDBContentRatingsBlock{{{"GB", "15"}, {"US", "TV-MA"}}},
                .externalIDs = TMDBExternalIDs{.imdbID = "tt0944947", .tvdbID = 121361},
                .aggregateCredits =
                    TMDBAggregateCredits{.cast = std::vector<TMDBAggregateCastItem>{{
                                             .id = 1,
                                             .name = "Sean Bean",
                                             .profilePath = "/sean.jpg",
                                             .roles = std::vector<TMDBAggregateCastItem::Role>{{"Ned Stark", 9}},
                                             .totalEpisodeCount = 9,
                                             .order = 0,
                                         }}},
            },
        .season =
            TMDBSeasonDetail{
                .seasonNumber = 1,
                .name = "Season One",
                .overview = "The first season.",
                .airDate = "2011-04-17",
                .episodes = std::vector<TMDBEpisodeDetail>{winterIsComing(), winterIsComing()},
                .credits = TMDBCredits{.cast = std::vector<TMDBCastItem>{
                                           {.id = 1, .name = "Sean Bean", .character = "Eddard Stark", .order = 0}}},
            },
        .episode = winterIsComing(),
    };
}

// An episode that an earlier write (or the user) filled. Its identifiers name the
// series and episode written next, another episode, or another series.
MediaMetadata filledEpisode(Change change) {
    // The values differ from those in answer(), so a kept field can't be mistaken for a written
    // one. Change::series stores series 1400 instead of 1399 and leaves the episode at 63056;
    // Change::episode stores episode 99999 and leaves the series alone. Season 5 exists only here,
    // which shows whether the season maps are merged or replaced.
    return MediaMetadata{
        .kind = MediaKind::episode(),
        .collection =
            CollectionMetadata{
                .isFilmCollection = false,
                .title = "Old Series",
                .originalTitle = "Old Original Series",
                .sortTitle = "Series, Old",
                .summary = "Old series summary",
                .genres = {"Old series genre"},
                .releaseDate = PartialDate{.year = 2000},
                .studio = "Old network",
                .status = "Returning Series",
                .totalParts = 3,
                .contentRating = ContentRating{"12", "GB"},
                .namedSeasons = {{1, "Old season name"}, {5, "Five"}},
                .seasonSummaries = {{1, "Old season summary"}, {5, "Old five"}},
                .cast = {{.actor = "Old Regular"}},
                .castArranged = true,
                .externalIDs =
                    ExternalIDs{
                        .tmdb = change == Change::series ? "1400" : "1399",
                        .imdb = "tt0000009",
                        .tvdb = "9",
                        .other = {{"bbc", "b001"}},
                    },
            },
        .season =
            SeasonMetadata{
                .number = 1,
                .title = "Old season title",
                .summary = "Old season summary",
                .totalEpisodes = 5,
                .releaseDate = PartialDate{.year = 2000},
            },
        .item =
            ItemMetadata{
                .title = "Old Episode",
                .originalTitle = "Kept original",
                .sortTitle = "Kept sort",
                .tagline = "Kept tagline",
                .episodeNumber = 9,
                .releaseDate = PartialDate{2000, 1, 1},
                .summary = "Old summary",
                .detailedSynopsis = "Kept detailed synopsis",
                .genres = {"Old genre"},
                .countries = {"Kept country"},
                .studio = "Old studio",
                .contentRating = ContentRating{"PG", "GB"},
                .ratings = {MediaRating{.source = "imdb", .value = 5.5, .max = 10, .isDefault = true}},
                .versionNote = "Kept note",
                .directors = {"Old Director"},
                .writers = {"Old Writer"},
                .producers = {"Old Producer"},
                .cast = {{.actor = "Old Actor"}},
                .castArranged = true,
            },
        .synopsisState = SynopsisState{.candidates = {{"tmdb", "TMDB", "Old overview", std::nullopt}},
                                       .activeSelection = SynopsisChoice::source("tmdb")},
        .externalIDs =
            ExternalIDs{
                .tmdb = change == Change::episode ? "99999" : "63056",
                .imdb = "tt0000002",
                .tvdb = "77",
                .other = {{"bbc", "b002"}},
            },
    };
}

// Writes into metadata in place. The two file name titles default to absent, so tests that don't
// concern them get TMDB's titles or the numbered fallbacks.
void applyEpisode(const EpisodeAnswer& a, MediaMetadata& metadata, const std::set<Key>& edited,
                  const std::optional<std::string>& fileNameSeriesTitle = std::nullopt,
                  const std::optional<std::string>& fileNameEpisodeTitle = std::nullopt) {
    // The country is passed in lower case while the expected ratings say "GB", so these tests also
    // rely on the country code being matched without regard to case.
    M::applyEpisode(a.series, a.season, a.episode, "gb", metadata, edited, fileNameSeriesTitle, fileNameEpisodeTitle);
}

// The four outcomes at the end of a row are, in order: a full answer without a match change, a
// full answer with one, an emptied answer without a change, and an emptied answer with one. The
// usual pattern is new value, new value, kept, cleared. For the series summary that means "Seven
// kingdoms." twice, then the old text, then null. The lambda in each row is what empties the
// answer.
TEST(TMDBEpisodeWrite, EachFieldIsFilledKeptOrClearedByTheEditedSetAndTheMatchChanges) {
    using Row = TMDBWriteTable::Row<EpisodeAnswer>;
    // Turns a member pointer into a reader for that field of the collection. The optional is
    // dereferenced unchecked, which holds because filledEpisode sets a collection.
    const auto series = [](auto member) {
        return reading([member](const MediaMetadata& m) { return (*m.collection).*member; });
    };
    const auto season = [](auto member) {
        return reading([member](const MediaMetadata& m) { return (*m.season).*member; });
    };
    const auto item = [](auto member) {
        return reading([member](const MediaMetadata& m) { return m.item.*member; });
    };
    // The series cast takes the role name from the aggregate credits, and the picture address ends
    // in the member's profile path.
    const CastMember sean{.actor = "Sean Bean", .character = "Ned Stark",
                          .thumbURL = "https://image.tmdb.org/t/p/w185/sean.jpg"};
    // The season's credited cast comes first, then the episode's guests. Neither has a profile
    // path in the answer, so no picture address is expected.
    const std::vector<CastMember> episodeCast{{.actor = "Sean Bean", .character = "Eddard Stark"},
                                              {.actor = "Guest Star", .character = "Guest"}};
    using Names = std::map<std::int64_t, std::string>;
    // Joins both season maps in one JSON value, so that a single row checks names and summaries
    // together.
    const auto seasonMapsJSON = [](const Names& named, const Names& summaries) {
        return Json{{"named", KeyedCoding::encode(named)}, {"summaries", KeyedCoding::encode(summaries)}};
    };
    // Without a series change the maps are merged: season 1 takes the new texts and season 5,
    // which the answer doesn't list, survives.
    const Json seasonMaps = seasonMapsJSON({{1, "Season One"}, {5, "Five"}}, {{1, "First season."}, {5, "Old five"}});
    // On a series change season 5 goes, since it belonged to the other series.
    const Json newSeasonMaps = seasonMapsJSON({{1, "Season One"}}, {{1, "First season."}});
    const Json noSeasonMaps = seasonMapsJSON({}, {});
    // Some rows leave the usual pattern. A series title has no null, so clearing it gives an empty
    // text, while a season or episode title falls back to its number, as in "Season 1". An
    // original title equal to the name is removed even without a change. The episode number is 1
    // in the four outcomes because its lambda leaves the answer alone. Cast rows also check
    // castArranged, which survives a new cast for the same match but is reset on a match change.
    const std::vector<Row> rows{
        // The series level.
        {"series title", Key::collectionTitle, Level::series, [](EpisodeAnswer& a) { a.series.name = " "; },
         series(&CollectionMetadata::title), becomes("Game of Thrones"), becomes("Game of Thrones"), kept,
         becomes("")},
        {"series original title", std::nullopt, Level::series,
         [](EpisodeAnswer& a) { a.series.originalName = a.series.name; }, series(&CollectionMetadata::originalTitle),
         becomes("Game of Thrones (Original)"), becomes("Game of Thrones (Original)"), becomesNull(), becomesNull()},
        {"series sort title", std::nullopt, Level::series, [](EpisodeAnswer&) {},
         series(&CollectionMetadata::sortTitle), kept, kept, kept, kept},
        {"series summary", Key::seriesSummary, Level::series, [](EpisodeAnswer& a) { a.series.overview = ""; },
         series(&CollectionMetadata::summary), becomes("Seven kingdoms."), becomes("Seven kingdoms."), kept,
         becomesNull()},
        {"series genres", Key::seriesGenres, Level::series,
         [](EpisodeAnswer& a) { a.series.genres = std::vector<TMDBGenre>{}; }, series(&CollectionMetadata::genres),
         becomes(std::vector<std::string>{"Drama"}), becomes(std::vector<std::string>{"Drama"}), kept,
         becomesEmptyList()},
        {"series release date", Key::seriesReleaseDate, Level::series,
         [](EpisodeAnswer& a) { a.series.firstAirDate = "TBA"; }, series(&CollectionMetadata::releaseDate),
         becomes(PartialDate{2011, 4, 17}), becomes(PartialDate{2011, 4, 17}), kept, becomesNull()},
        {"series status", std::nullopt, Level::series, [](EpisodeAnswer& a) { a.series.status = " "; },
         series(&CollectionMetadata::status), becomes("Ended"), becomes("Ended"), kept, becomesNull()},
        {"series studio", Key::seriesStudio, Level::series, [](EpisodeAnswer& a) { a.series.networks = std::nullopt; },
         series(&CollectionMetadata::studio), becomes("HBO"), becomes("HBO"), kept, becomesNull()},
        {"series total parts", Key::seriesTotalParts, Level::series,
         [](EpisodeAnswer& a) { a.series.numberOfSeasons = std::nullopt; }, series(&CollectionMetadata::totalParts),
         becomes(8), becomes(8), kept, becomesNull()},
        {"series age rating", Key::seriesContentRating, Level::series,
         [](EpisodeAnswer& a) { a.series.contentRatings = TMDBContentRatingsBlock{}; },
         series(&CollectionMetadata::contentRating), becomes(ContentRating{"15", "GB"}),
         becomes(ContentRating{"15", "GB"}), kept, becomesNull()},
        {"series identifiers", std::nullopt, Level::series,
         [](EpisodeAnswer& a) { a.series.externalIDs = std::nullopt; }, series(&CollectionMetadata::externalIDs),
         becomes(ExternalIDs{"1399", "tt0944947", "121361", {{"bbc", "b001"}}}),
         becomes(ExternalIDs{"1399", "tt0944947", "121361", {}}),
         becomes(ExternalIDs{"1399", "tt0000009", "9", {{"bbc", "b001"}}}), becomes(ExternalIDs{.tmdb = "1399"})},
        {"season names and summaries", std::nullopt, Level::series,
         [](EpisodeAnswer& a) { a.series.seasons = std::nullopt; },
         [&](const MediaMetadata& m) {
             // Reads both maps through the same helper that built the expected values, so the two
             // sides have the same JSON shape.
             return seasonMapsJSON(m.collection->namedSeasons, m.collection->seasonSummaries);
         },
         seasonMaps, newSeasonMaps, kept, noSeasonMaps},
        {"series cast", Key::seriesCast, Level::series,
         [](EpisodeAnswer& a) { a.series.aggregateCredits = std::nullopt; },
         [](const MediaMetadata& m) { return castJSON(m.collection->cast, m.collection->castArranged); },
         castJSON({sean}, true), castJSON({sean}, std::nullopt), kept, castJSON({}, std::nullopt)},

        // The season level.
        {"season title", Key::seasonTitle, Level::season, [](EpisodeAnswer& a) { a.season.name = std::nullopt; },
         season(&SeasonMetadata::title), becomes("Season One"), becomes("Season One"), kept, becomes("Season 1")},
        {"season summary", Key::seasonSummary, Level::season, [](EpisodeAnswer& a) { a.season.overview = "\n"; },
         season(&SeasonMetadata::summary), becomes("The first season."), becomes("The first season."), kept,
         becomesNull()},
        {"season episodes", Key::seasonTotalEpisodes, Level::season,
         [](EpisodeAnswer& a) { a.season.episodes = std::nullopt; }, season(&SeasonMetadata::totalEpisodes),
         becomes(2), becomes(2), kept, becomesNull()},
        {"season release date", Key::seasonReleaseDate, Level::season,
         [](EpisodeAnswer& a) { a.season.airDate = std::nullopt; }, season(&SeasonMetadata::releaseDate),
         becomes(PartialDate{2011, 4, 17}), becomes(PartialDate{2011, 4, 17}), kept, becomesNull()},

        // The item level and the file's own identifiers.
        {"kind", std::nullopt, Level::item, [](EpisodeAnswer&) {},
         reading([](const MediaMetadata& m) { return m.kind; }), kept, kept, kept, kept},
        {"fields no write touches", std::nullopt, Level::item, [](EpisodeAnswer&) {},
         [](const MediaMetadata& m) {
             // Six fields for which the write has no source, packed together: one row shows that
             // they survive even a match change.
             return Json{{"originalTitle", KeyedCoding::encode(m.item.originalTitle)},
                         {"sortTitle", KeyedCoding::encode(m.item.sortTitle)},
                         {"tagline", KeyedCoding::encode(m.item.tagline)},
                         {"detailedSynopsis", KeyedCoding::encode(m.item.detailedSynopsis)},
                         {"countries", KeyedCoding::encode(m.item.countries)},
                         {"versionNote", KeyedCoding::encode(m.item.versionNote)}};
         },
         kept, kept, kept, kept},
        {"title", Key::title, Level::item, [](EpisodeAnswer& a) { a.episode.name = " "; }, item(&ItemMetadata::title),
         becomes("Winter Is Coming"), becomes("Winter Is Coming"), kept, becomes("Episode 1")},
        {"episode number", Key::episodeNumber, Level::item, [](EpisodeAnswer&) {}, item(&ItemMetadata::episodeNumber),
         becomes(1), becomes(1), becomes(1), becomes(1)},
        {"release date", Key::releaseDate, Level::item, [](EpisodeAnswer& a) { a.episode.airDate = ""; },
         item(&ItemMetadata::releaseDate), becomes(PartialDate{2011, 4, 17}), becomes(PartialDate{2011, 4, 17}), kept,
         becomesNull()},
        {"summary", Key::summary, Level::item, [](EpisodeAnswer& a) { a.episode.overview = std::nullopt; },
         item(&ItemMetadata::summary), becomes("Lord Stark is troubled."), becomes("Lord Stark is troubled."), kept,
         becomesNull()},
        {"directors", Key::directors, Level::item, [](EpisodeAnswer& a) { a.episode.crew = std::nullopt; },
         item(&ItemMetadata::directors), becomes(std::vector<std::string>{"Tim Van Patten"}),
         becomes(std::vector<std::string>{"Tim Van Patten"}), kept, becomesEmptyList()},
        {"writers", Key::writers, Level::item, [](EpisodeAnswer& a) { a.episode.crew->at(1).job = std::nullopt; },
         item(&ItemMetadata::writers), becomes(std::vector<std::string>{"David Benioff"}),
         becomes(std::vector<std::string>{"David Benioff"}), kept, becomesEmptyList()},
        {"producers", Key::producers, Level::item,
         [](EpisodeAnswer& a) { a.episode.crew = std::vector<TMDBCrewItem>{}; }, item(&ItemMetadata::producers),
         becomes(std::vector<std::string>{"Frank Doelger"}), becomes(std::vector<std::string>{"Frank Doelger"}), kept,
         becomesEmptyList()},
        {"cast", Key::cast, Level::item,
         [](EpisodeAnswer& a) {
             // The episode cast draws on two lists, so both must be emptied before the cast counts
             // as missing from the answer.
             a.season.credits = std::nullopt;
             a.episode.guestStars = std::vector<TMDBCastItem>{};
         },
         [](const MediaMetadata& m) { return castJSON(m.item.cast, m.item.castArranged); },
         castJSON(episodeCast, true), castJSON(episodeCast, std::nullopt), kept, castJSON({}, std::nullopt)},
        // The file's IMDb and TVDB identifiers go with every write; others only on a change.
        {"file identifiers", Key::externalIDs, Level::item, [](EpisodeAnswer&) {},
         reading([](const MediaMetadata& m) { return m.externalIDs; }),
         becomes(ExternalIDs{.tmdb = "63056", .other = {{"bbc", "b002"}}}), becomes(ExternalIDs{.tmdb = "63056"}),
         becomes(ExternalIDs{.tmdb = "63056", .other = {{"bbc", "b002"}}}), becomes(ExternalIDs{.tmdb = "63056"})},
        {"ratings", std::nullopt, Level::item, [](EpisodeAnswer& a) { a.episode.voteCount = 0; },
         item(&ItemMetadata::ratings), becomes(std::vector<MediaRating>{{"tmdb", 8.0, 10, 100, true}}),
         becomes(std::vector<MediaRating>{{"tmdb", 8.0, 10, 100, true}}), kept, becomesEmptyList()},
    };
    // start is the function itself, not a record, so the table can build a fresh record for a
    // given change. The wrapper around applyEpisode leaves out the file name titles, which would
    // otherwise compete with the expected ones.
    check(Write<EpisodeAnswer>{
              .answer = answer(),
              .start = filledEpisode,
              .apply = [](const EpisodeAnswer& a, MediaMetadata& m,
                          const std::set<Key>& edited) { applyEpisode(a, m, edited); },
              .changes = {Change::none, Change::episode, Change::series},
          },
          rows);
}

// Identifiers are compared after trimming, and "tv/1399" counts as 1399. A blank or absent
// identifier is no change, since nothing says that the record belonged to something else. A
// different series makes the episode different as well: with series 1400 stored, even the matching
// episode 63056 reports a change.
TEST(TMDBEpisodeWrite, TheMatchChangeTests) {
    const struct {
        std::optional<std::string> seriesID;
        bool hasCollection;
        std::optional<std::string> episodeID;
        bool seriesChange;
        bool episodeChange;
    } cases[] = {
        {"1399", true, "63056", false, false},
        {"tv/1399", true, "63056", false, false},
        {" 1399\n", true, " ", false, false},
        {"1400", true, "63056", true, true},
        {"1399", true, "63057", false, true},
        {"", true, std::nullopt, false, false},
        {std::nullopt, false, "63057", false, true},
        {"1400", false, "63056", false, false}, // no collection level, no series change
    };
    for (const auto& c : cases) {
        MediaMetadata metadata{.kind = MediaKind::episode()};
        // Without a collection the case's seriesID is never stored, which is why the last case
        // reports no change although it says 1400.
        if (c.hasCollection) {
            metadata.collection = CollectionMetadata{.isFilmCollection = true, .title = "S",
                                                     .externalIDs = {.tmdb = c.seriesID}};
        }
        metadata.externalIDs.tmdb = c.episodeID;
        EXPECT_EQ(M::isSeriesMatchChange(1399, metadata), c.seriesChange) << c.seriesID.value_or("-");
        EXPECT_EQ(M::isEpisodeMatchChange(1399, 63056, metadata), c.episodeChange) << c.episodeID.value_or("-");
    }
}

// A film or an extra turns into an episode when episode data is written to it. An alternate cut
// keeps its kind and its label, because replacing them would lose which cut the file holds.
TEST(TMDBEpisodeWrite, TheKindBecomesAnEpisodeUnlessItIsAnAlternateCut) {
    const struct {
        MediaKind before;
        MediaKind after;
    } cases[] = {
        {MediaKind::film("Extended"), MediaKind::episode()},
        {MediaKind::extra(ExtraScope::episode, ExtraCategory::scene), MediaKind::episode()},
        {MediaKind::tvAlternateCut("Director's Cut"), MediaKind::tvAlternateCut("Director's Cut")},
    };
    for (const auto& c : cases) {
        MediaMetadata metadata = filledEpisode(Change::none);
        metadata.kind = c.before;
        applyEpisode(answer(), metadata, {});
        EXPECT_EQ(metadata.kind, c.after);
        // Keeping the kind doesn't stop the rest of the write: the title is replaced in each case.
        EXPECT_EQ(metadata.item.title, "Winter Is Coming");
    }
}

// The name from the file is trimmed and compared with TMDB's without regard to letter case. Since
// " game of thrones " is the same name, the file's spelling wins over "Game of Thrones". The
// item's existing title is treated likewise and stays in lower case.
TEST(TMDBEpisodeWrite, AFirstLookupMakesTheSeriesLevelFromTheSeriesName) {
    EpisodeAnswer a = answer();
    a.series.status = std::nullopt;
    a.series.originalName = "game of thrones"; // differs in letter case only: kept
    // Starts without a collection or a season, so the write has to create both levels.
    MediaMetadata metadata{.kind = MediaKind::episode(), .item = {.title = "winter is coming"}};
    applyEpisode(a, metadata, {}, " game of thrones ", std::nullopt);
    ASSERT_TRUE(metadata.collection);
    EXPECT_FALSE(metadata.collection->isFilmCollection);
    EXPECT_EQ(metadata.collection->title, "game of thrones");
    EXPECT_EQ(metadata.collection->originalTitle, "game of thrones");
    EXPECT_EQ(metadata.collection->status, std::nullopt);
    EXPECT_EQ(metadata.collection->externalIDs.tmdb, "1399");
    EXPECT_EQ(metadata.item.title, "winter is coming");
    // The new season comes wholly from the season record: number, title, summary, a count of 2
    // listed episodes, and the air date.
    EXPECT_EQ(metadata.season, (SeasonMetadata{1, "Season One", "The first season.", 2, PartialDate{2011, 4, 17}}));

    // A collection that holds "tv/1399" is the same series: its title is compared, not replaced.
    MediaMetadata again = metadata;
    again.collection->externalIDs.tmdb = "tv/1399";
    // Set wrongly on purpose: an episode write has to turn the flag back to false even when the
    // series is the same.
    again.collection->isFilmCollection = true;
    applyEpisode(answer(), again, {});
    EXPECT_EQ(again.collection->title, "game of thrones");
    EXPECT_FALSE(again.collection->isFilmCollection);
    // The prefixed form is accepted for comparing but not kept; the write stores the bare number.
    EXPECT_EQ(again.collection->externalIDs.tmdb, "1399");
}

// A trimmed name that begins with the broadcaster's letters, in either case, gives the short
// studio name; "CBBC" doesn't, since the match is at the start. Such a network wins from any
// position in the list, as the second entry after "HBO" shows. Otherwise only the first network
// counts: with " " in front, "HBO" isn't used and the old studio stays.
TEST(TMDBEpisodeWrite, TheStudioIsBBCForAnyBBCNetworkElseTheFirstNetwork) {
    const struct {
        std::vector<std::string> networks;
        const char* studio;
    } cases[] = {
        {{"BBC One"}, "BBC"},   {{" bbc three"}, "BBC"}, {{"CBBC"}, "CBBC"}, {{"HBO", "BBC Two"}, "BBC"},
        {{" ", "HBO"}, "Old network"}, // a blank first network is no studio
    };
    for (const auto& c : cases) {
        EpisodeAnswer a = answer();
        a.series.networks = std::vector<TMDBNetwork>{};
        for (const auto& name : c.networks) a.series.networks->push_back({.id = 1, .name = name});
        MediaMetadata metadata = filledEpisode(Change::none);
        applyEpisode(a, metadata, {});
        EXPECT_EQ(metadata.collection->studio, c.studio) << c.networks.front();
        EXPECT_EQ(metadata.item.studio, c.studio); // the episode follows its series
    }
    EXPECT_TRUE(M::isBBCNetworkName("\tBbC Scotland"));
    EXPECT_FALSE(M::isBBCNetworkName("CBBC"));
    EXPECT_FALSE(M::isBBCSeries(TMDBSeriesDetail{.id = 1, .name = "S"}));
}

// The answer has no networks, genres or age ratings, so the episode can get these only from the
// series level. The item starts with "Old studio" and "Old genre", and both must give way to the
// collection's values.
TEST(TMDBEpisodeWrite, TheEpisodeFollowsTheSeriesLevelAlsoWhereItWasSetByHand) {
    EpisodeAnswer a = answer();
    a.series.networks = std::vector<TMDBNetwork>{};
    a.series.genres = std::nullopt;
    a.series.contentRatings = std::nullopt;
    for (const Change change : {Change::none, Change::episode, Change::series}) {
        MediaMetadata metadata = filledEpisode(change);
        metadata.collection->studio = "Hand studio";
        // The studio is protected and survives a series change. Genres and age rating aren't, so
        // that change clears them on the series, and the episode then ends up without them too.
        applyEpisode(a, metadata, {Key::seriesStudio});
        // The series' values without a change (kept), cleared with the series on a series change.
        const bool cleared = change == Change::series;
        EXPECT_EQ(metadata.item.studio, "Hand studio") << name(change);
        std::vector<std::string> genres{"Old series genre"};
        if (cleared) genres.clear();
        EXPECT_EQ(metadata.item.genres, genres);
        EXPECT_EQ(metadata.item.contentRating,
                  cleared ? std::nullopt : std::optional(ContentRating{"12", "GB"}));
    }
}

// Country codes are trimmed and compared without regard to case, and the result carries the
// upper-case code. For "gb" the first entry is skipped because its rating is blank, and " 15 "
// from the second becomes "15". A country without a rating falls back to the US entry, so "DE"
// gives "TV-MA". There is no fallback the other way: asking for "US" with only a GB rating gives
// nothing.
TEST(TMDBEpisodeWrite, TheSeriesAgeRatingByCountry) {
    const TMDBContentRatingsBlock ratings{{{"GB", ""}, {"gb", " 15 "}, {"US", "TV-MA"}}};
    EXPECT_EQ(M::extractSeriesContentRating(ratings, "gb"), (ContentRating{"15", "GB"}));
    EXPECT_EQ(M::extractSeriesContentRating(ratings, " US\n"), (ContentRating{"TV-MA", "US"}));
    EXPECT_EQ(M::extractSeriesContentRating(ratings, "DE"), (ContentRating{"TV-MA", "US"}));
    EXPECT_EQ(M::extractSeriesContentRating(TMDBContentRatingsBlock{{{"US", "TV-MA"}}}, "GB"),
              (ContentRating{"TV-MA", "US"}));
    EXPECT_EQ(M::extractSeriesContentRating(TMDBContentRatingsBlock{{{"GB", "15"}}}, "US"), std::nullopt);
    EXPECT_EQ(M::extractSeriesContentRating(TMDBContentRatingsBlock{}, "GB"), std::nullopt);
    EXPECT_EQ(M::extractSeriesContentRating(std::nullopt, "GB"), std::nullopt);
}

// One member with a single role. episodes is the role's own count and total the member's; they are
// separate because seriesCast uses them for different decisions. The id is the same for each
// member, so these tests also show that members aren't merged by id.
TMDBAggregateCastItem regular(std::string name, std::optional<std::int64_t> episodes,
                              std::optional<std::int64_t> total = std::nullopt,
                              std::optional<std::int64_t> order = std::nullopt) {
    return TMDBAggregateCastItem{
        .id = 1,
        .name = std::move(name),
        .roles = std::vector<TMDBAggregateCastItem::Role>{{.character = "Role", .episodeCount = episodes}},
        .totalEpisodeCount = total,
        .order = order,
    };
}

std::vector<std::string> actors(const std::vector<CastMember>& cast) {
    std::vector<std::string> names;
    for (const auto& member : cast) names.push_back(member.actor);
    return names;
}

// A regular needs as many episodes as the series has, but at least 1 and at most 3. Length 2 keeps
// Three and Two, length 70 needs just 3, and -4 or 0 act like 1. An unknown length asks for 3. The
// member None is left out despite a total of 9, because the threshold looks at the role counts.
TEST(TMDBEpisodeWrite, TheSeriesCastKeepsTheRegularsOfItsLength) {
    const std::vector<TMDBAggregateCastItem> cast{regular("One", 1, 1), regular("Two", 2, 2), regular("Three", 3, 3),
                                                  regular("None", std::nullopt, 9)};
    const struct {
        std::optional<std::int64_t> numberOfEpisodes;
        std::vector<std::string> regulars;
    } cases[] = {
        {std::nullopt, {"Three"}}, {-4, {"Three", "Two", "One"}}, {0, {"Three", "Two", "One"}},
        {1, {"Three", "Two", "One"}}, {2, {"Three", "Two"}}, {3, {"Three"}}, {70, {"Three"}},
    };
    for (const auto& c : cases) {
        TMDBSeriesDetail series{.id = 1, .name = "S", .numberOfEpisodes = c.numberOfEpisodes};
        series.aggregateCredits = TMDBAggregateCredits{.cast = cast};
        EXPECT_EQ(actors(M::seriesCast(series)), c.regulars) << c.numberOfEpisodes.value_or(-1);
    }

    // Nobody reaches the threshold: everyone, most episodes first, then billing order.
    TMDBSeriesDetail guests{.id = 1, .name = "S"};
    guests.aggregateCredits = TMDBAggregateCredits{.cast = std::vector<TMDBAggregateCastItem>{
                                                       regular("A", 1, 1), regular("B", 2, 2, 5), regular("C", 1, 2, 1),
                                                       regular("D", std::nullopt), regular("E", 1, std::nullopt, 0)}};
    // The order here goes by total count, not role count. C and B both have 2, and C's billing
    // order 1 beats B's 5. A follows with 1. E has a role count of 1 but no total, so it ranks
    // below A in spite of order 0, and D comes last with neither a total nor an order.
    EXPECT_EQ(actors(M::seriesCast(guests)), (std::vector<std::string>{"C", "B", "A", "E", "D"}));

    // Eighty regulars give fifty.
    std::vector<TMDBAggregateCastItem> many;
    // The counts are equal, so the billing order 79 - i decides, and the last member added gets
    // order 0. The list must be sorted before it is cut: cutting first would drop Actor 79, who is
    // expected in front.
    for (int i = 0; i < 80; ++i) many.push_back(regular("Actor " + std::to_string(i), 10, 10, 79 - i));
    TMDBSeriesDetail big{.id = 1, .name = "S"};
    big.aggregateCredits = TMDBAggregateCredits{.cast = many};
    const auto bigCast = M::seriesCast(big);
    // ASSERT rather than EXPECT, because front() on an empty list would be undefined.
    ASSERT_EQ(bigCast.size(), M::seriesCastLimit);
    EXPECT_EQ(bigCast.front().actor, "Actor 79");
}

// Roles are taken by falling episode count, split at slashes, and repeated names dropped without
// regard to case. "jim" with 10 comes before "Jim / James" with 5, so its spelling stays and only
// "James" is added. Equal counts keep the given order, which leaves D out as the fourth name. A
// role without a count goes last, and blank or absent names leave no character at all.
TEST(TMDBEpisodeWrite, ASeriesCastMemberJoinsUpToThreeRoleNames) {
    using Role = TMDBAggregateCastItem::Role;
    const struct {
        std::vector<Role> roles;
        std::optional<std::string> character;
    } cases[] = {
        {{{"Jim / James", 5}, {"jim", 10}}, "jim / James"},
        {{{"A / B", 3}, {"C/D", 3}}, "A / B / C"},
        {{{" ", 4}, {std::nullopt, 9}}, std::nullopt},
        {{{"Self", std::nullopt}, {"Host", 2}}, "Host / Self"},
    };
    for (const auto& c : cases) {
        TMDBSeriesDetail series{.id = 1, .name = "S"};
        series.aggregateCredits = TMDBAggregateCredits{.cast = std::vector<TMDBAggregateCastItem>{
                                                           {.id = 1, .name = " Ann ", .profilePath = " /a.jpg ",
                                                            .roles = c.roles}}};
        // The actor's name is stored with its spaces, unlike the profile path, which is trimmed
        // before it is joined to the picture address.
        EXPECT_EQ(M::seriesCast(series),
                  (std::vector<CastMember>{{.actor = " Ann ", .character = c.character,
                                            .thumbURL = "https://image.tmdb.org/t/p/w185/a.jpg"}}));
    }
}

// An aggregate cast that is present but empty counts as none, so the plain credits are used. The
// limit for regulars doesn't apply on this path: 4 named members and 60 extras give 64.
TEST(TMDBEpisodeWrite, WithoutAggregateCreditsTheSeriesCastIsTheWholeCreditedCast) {
    TMDBSeriesDetail series{.id = 1, .name = "S"};
    series.aggregateCredits = TMDBAggregateCredits{.cast = std::vector<TMDBAggregateCastItem>{}};
    std::vector<TMDBCastItem> cast{{.id = 1, .name = "A", .order = 5}, {.id = 2, .name = "B"},
                                   {.id = 3, .name = "C", .order = 0}, {.id = 4, .name = "D", .order = 1}};
    // Order 100 puts the extras behind the four members whose order is checked.
    for (int i = 0; i < 60; ++i) cast.push_back({.id = 10, .name = "Extra " + std::to_string(i), .order = 100});
    series.credits = TMDBCredits{.cast = cast};
    const auto members = M::seriesCast(series);
    ASSERT_EQ(members.size(), 64u);
    // B has no order and takes its own place, 1, after D (order 1, but later in the list).
    const auto names = actors(members);
    EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 4)),
              (std::vector<std::string>{"C", "B", "D", "A"}));
    // With neither kind of credits the result is an empty list, not an error.
    EXPECT_TRUE(M::seriesCast(TMDBSeriesDetail{.id = 1, .name = "S"}).empty());
}

// The season cast and the guests are ordered separately, then joined, so G1 with order 0 still
// follows B with order 1. Guest "a" is dropped because "A" is already listed: names are compared
// without regard to case, the differing ids don't matter, and the season's entry is the one that
// stays.
TEST(TMDBEpisodeWrite, TheEpisodeCastListsTheSeasonCastThenTheGuestsOnce) {
    EpisodeAnswer a = answer();
    a.season.credits->cast = std::vector<TMDBCastItem>{{.id = 1, .name = "B", .order = 1},
                                                        {.id = 2, .name = "A", .order = 0}};
    a.episode.guestStars = std::vector<TMDBCastItem>{{.id = 3, .name = "G2"},
                                                     {.id = 4, .name = "a", .character = "Guest A"},
                                                     {.id = 5, .name = "G1", .order = 0}};
    MediaMetadata metadata = filledEpisode(Change::none);
    applyEpisode(a, metadata, {});
    EXPECT_EQ(actors(metadata.item.cast), (std::vector<std::string>{"A", "B", "G1", "G2"}));
}

// Season 0 is titled "Specials"; other untitled seasons and episodes get their number. The season
// number is read from the season record: the episode record here still says 1, yet 0 is expected.
TEST(TMDBEpisodeWrite, UntitledSeasonsAndEpisodes) {
    EpisodeAnswer specials = answer();
    specials.season.seasonNumber = 0;
    specials.season.name = " ";
    specials.episode.name = "";
    specials.episode.episodeNumber = 7;
    MediaMetadata changed = filledEpisode(Change::series);
    applyEpisode(specials, changed, {});
    EXPECT_EQ(changed.season->title, "Specials");
    EXPECT_EQ(changed.season->number, 0);
    EXPECT_EQ(changed.item.title, "Episode 7");

    MediaMetadata named = filledEpisode(Change::episode);
    // The title from the file name ranks above the numbered fallback "Episode 7", and it is
    // trimmed before it is stored.
    applyEpisode(specials, named, {}, std::nullopt, " The File's Own Title ");
    EXPECT_EQ(named.item.title, "The File's Own Title");
    EXPECT_EQ(named.season->title, "Specials"); // the season number changed with the episode

    EpisodeAnswer third = answer();
    third.season.seasonNumber = 3;
    third.season.name = std::nullopt;
    MediaMetadata kept = filledEpisode(Change::none);
    // The stored number now equals the answer's, so there is no season change and the old title
    // outlasts the missing one.
    kept.season->number = 3;
    applyEpisode(third, kept, {});
    EXPECT_EQ(kept.season->title, "Old season title");

    // On an episode change, a season whose number differs from TMDB's is a season
    // change, even when its number is protected.
    MediaMetadata protectedNumber = filledEpisode(Change::episode);
    applyEpisode(third, protectedNumber, {Key::seasonNumber});
    // The two expectations differ on purpose: the protected number stays 1, while the fallback
    // title is built from TMDB's number 3.
    EXPECT_EQ(protectedNumber.season->number, 1);
    EXPECT_EQ(protectedNumber.season->title, "Season 3");
}

// " Pilot (Part 2) " is tidied to "Pilot, Episode Two" before it is compared. Only then does it
// equal the stored title apart from letter case, so the stored spelling is kept. Comparing first
// would see two different titles and overwrite it.
TEST(TMDBEpisodeWrite, APartNumberInTheEpisodeTitleIsTidiedBeforeTheFileTitleIsCompared) {
    EpisodeAnswer a = answer();
    a.episode.name = " Pilot (Part 2) ";
    MediaMetadata metadata = filledEpisode(Change::none);
    metadata.item.title = "pilot, episode two";
    applyEpisode(a, metadata, {});
    EXPECT_EQ(metadata.item.title, "pilot, episode two");

    MediaMetadata other = filledEpisode(Change::none);
    // Here the stored title is unrelated, so the tidied form is written, not TMDB's raw text.
    applyEpisode(a, other, {});
    EXPECT_EQ(other.item.title, "Pilot, Episode Two");
}

// An empty list is a known count of 0 and replaces the old 5. It differs from an absent list,
// which says nothing about the count and leaves the old value when the match is the same.
TEST(TMDBEpisodeWrite, ASeasonAnswerWithAnEmptyEpisodeListCountsNone) {
    EpisodeAnswer a = answer();
    a.season.episodes = std::vector<TMDBEpisodeDetail>{};
    MediaMetadata metadata = filledEpisode(Change::none);
    applyEpisode(a, metadata, {});
    EXPECT_EQ(metadata.season->totalEpisodes, 0);
}

} // namespace
} // namespace tessary

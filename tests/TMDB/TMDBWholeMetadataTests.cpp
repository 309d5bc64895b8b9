/*
 * Checks that applyFilm and applyEpisode, given answers decoded from recorded files, leave a
 * metadata value that equals a fully spelled-out one. Each test builds a starting value, passes it
 * by reference through writeFilm or writeEpisode with a set of hand-edited keys, and compares the
 * whole result. The lookup tests write twice into the same value, so the second pass starts from
 * the first one's output. The match-change tests start from data of another title and take the
 * lookup tests' expected value as their base, overriding just what should differ. A change to
 * expectedFilm or expectedEpisode therefore moves two tests at once.
 */
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

// Whole metadata written from the recorded answers of tests/data/tmdb: a first
// lookup, the same lookup again, and a change of match over hand edits.
namespace tessary {
namespace {

namespace M = TMDBMetadataMapper;
using Key = MetadataFieldKey;

// Reads and decodes the file anew on each call, so no decoded answer is shared between writes. The
// caller has to name the answer type, since it cannot be deduced from the file name.
template <typename Answer>
Answer recorded(const std::string& name) {
    return TMDBClient::decode<Answer>(TestData::read("tmdb/" + name));
}

// Expected in two places, the item's summary and the text of the "tmdb" synopsis candidate, so
// both are held to the same words.
const std::string filmOverview =
    "A programmer learns that the world around him is a simulation and joins the few who fight it.";

// What the file name gave before any lookup.
MediaMetadata filmFromFileName() {
    // The date holds just the year. The lookup is expected to fill it out to 1999-03-30, while the
    // lower-case title stays as it is.
    return MediaMetadata{.kind = MediaKind::film(), .item = {.title = "the matrix", .releaseDate = PartialDate{1999}}};
}

// Stands for one complete lookup of the film. "GB" selects the certificate expected below, "15",
// and the last argument is the same title that filmFromFileName() starts with.
void writeFilm(MediaMetadata& metadata, const std::set<Key>& edited) {
    M::applyFilm(recorded<TMDBMovieDetail>("movie_603.json"), recorded<TMDBCollectionDetail>("collection_2344.json"),
                 "GB", metadata, edited, "the matrix");
}

// Built anew on each call, so a test can alter its copy freely. Members not named here keep their
// defaults, which makes them part of the expectation too: a lookup that filled in producers, for
// instance, would break the comparison.
MediaMetadata expectedFilm() {
    return MediaMetadata{
        .kind = MediaKind::film(),
        .collection =
            CollectionMetadata{
                .isFilmCollection = true,
                .title = "The Matrix Collection",
                .summary = "Three films about a simulated world and the people who leave it.",
                .totalParts = 3,
                .externalIDs = ExternalIDs{.tmdb = "2344"},
            },
        .item =
            ItemMetadata{
                .title = "the matrix",
                .tagline = "Nothing is what it seems.",
                .releaseDate = PartialDate{1999, 3, 30},
                .summary = filmOverview,
                .genres = {"Action", "Science Fiction"},
                .countries = {"United States of America"},
                .studio = "Sample Pictures",
                .contentRating = ContentRating{"15", "GB"},
                .ratings = {MediaRating{.source = "tmdb", .value = 8.2, .max = 10, .votes = 25104, .isDefault = true}},
                .directors = {"Robin Vale"},
                .writers = {"Kit Ashdown"},
                .cast =
                    {
                        {.actor = "Avery Stone", .character = "Neo",
                         .thumbURL = "https://image.tmdb.org/t/p/w185/fxPersonA.jpg"},
                        {.actor = "Zo\u00EB Marin"}, // the answer's decomposed name, in NFC
                    },
            },
        .synopsisState = SynopsisState{.candidates = {{"tmdb", "TMDB", filmOverview, std::nullopt}},
                                       .activeSelection = SynopsisChoice::source("tmdb")},
        .externalIDs = ExternalIDs{.tmdb = "603", .imdb = "tt0133093"},
    };
}

// The second write must change nothing. Lists are where a repeat would show: there must still be
// one "tmdb" rating, one synopsis candidate and two cast rows, not twice as many.
TEST(TMDBWholeMetadata, AFilmLookedUpOnceAndAgain) {
    MediaMetadata metadata = filmFromFileName();
    writeFilm(metadata, {});
    EXPECT_EQ(metadata, expectedFilm());

    // The edited set is empty again, so what the first pass wrote is not protected as a hand edit.
    // The value has to come out equal because the same answers are written over it.
    writeFilm(metadata, {});
    EXPECT_EQ(metadata, expectedFilm());
}

// Nearly every member of the starting value differs from the new film's, so a field that is
// wrongly left alone shows up in the comparison. Some are values the new film does not supply,
// such as the original title, the producers and the tvdb number, and these have to be cleared, not
// just overwritten.
TEST(TMDBWholeMetadata, AFilmMatchChangeReplacesTheOldTitleButNotTheHandEdits) {
    // Written earlier from another film, then edited by hand.
    MediaMetadata metadata{
        .kind = MediaKind::film("Director's Cut"),
        .collection = CollectionMetadata{.isFilmCollection = true, .title = "Another Collection",
                                         .sortTitle = "Another", .summary = "Old.", .totalParts = 2,
                                         .externalIDs = {.tmdb = "99"}},
        .item =
            ItemMetadata{
                .title = "My Own Title",
                .originalTitle = "Otro",
                .tagline = "My own tagline",
                .episodeNumber = 3,
                .releaseDate = PartialDate{2003, 5, 15},
                .summary = "Another overview.",
                .genres = {"Comedy"},
                .countries = {"France"},
                .studio = "Another Studio",
                .contentRating = ContentRating{"12", "GB"},
                .ratings = {MediaRating{.source = "tmdb", .value = 6.1, .max = 10, .votes = 10, .isDefault = true}},
                .directors = {"Another Director"},
                .writers = {"Another Writer"},
                .producers = {"Another Producer"},
                .cast = {{.actor = "Avery Stone", .character = "Hand-written role"}, {.actor = "Someone Else"}},
                .castArranged = true,
            },
        .synopsisState =
            SynopsisState{
                .candidates = {{"tmdb", "TMDB", "Another overview.", std::nullopt},
                               {"nfo", "NFO", "Local", std::nullopt}},
                .composed = ComposedSynopsis{.text = "Composed from the other film", .modelID = "m"},
                .activeSelection = SynopsisChoice::composed(),
            },
        .externalIDs = ExternalIDs{.tmdb = "604", .imdb = "tt0234215", .tvdb = "5", .other = {{"bbc", "b1"}}},
    };
    // Only these three fields count as edited by hand. The rest of the starting value, the
    // collection's sort title included, is open to replacement.
    const std::set<Key> edited{Key::title, Key::tagline, Key::cast};
    writeFilm(metadata, edited);

    // Starting from the plain lookup's result means that whatever is not overridden below must be
    // exactly as if the old film had never been there.
    MediaMetadata expected = expectedFilm();
    // The cut's name survives although no key in the edited set stands for it.
    expected.kind = MediaKind::film("Director's Cut");
    expected.item.title = "My Own Title";
    expected.item.tagline = "My own tagline";
    // An edited cast keeps its rows, names and roles, but can still gain a picture. Avery Stone is
    // also in the new answer and gets its thumbURL, Someone Else is not and stays bare, and the
    // new film's second actor is not added.
    expected.item.cast = {{.actor = "Avery Stone", .character = "Hand-written role",
                           .thumbURL = "https://image.tmdb.org/t/p/w185/fxPersonA.jpg"},
                          {.actor = "Someone Else"}};
    // Has to be set here because expectedFilm() leaves it at its default. The flag stays along
    // with the edited cast.
    expected.item.castArranged = true;
    // The old "tmdb" candidate stood before "nfo", and the new one comes after it, so the order
    // matters in this comparison. The text composed from the other film is gone, and the selection
    // that pointed at it moves to the "tmdb" source.
    expected.synopsisState = SynopsisState{
        .candidates = {{"nfo", "NFO", "Local", std::nullopt}, {"tmdb", "TMDB", filmOverview, std::nullopt}},
        .activeSelection = SynopsisChoice::source("tmdb"),
    };
    EXPECT_EQ(metadata, expected);
}

// Holds both answers an episode write needs. The episode is passed as an element inside season, so
// the object has to live until the call returns.
struct Show {
    TMDBSeriesDetail series = recorded<TMDBSeriesDetail>("tv_1399.json");
    TMDBSeasonDetail season = recorded<TMDBSeasonDetail>("tv_1399_season_1.json");
};

void writeEpisode(MediaMetadata& metadata, const std::set<Key>& edited) {
    const Show show;
    // Takes the first recorded episode, which requires the season answer to have an episode list
    // with at least one entry. The show title is passed in, but the last argument is left empty.
    M::applyEpisode(show.series, show.season, show.season.episodes->front(), "GB", metadata, edited,
                    "game of thrones", std::nullopt);
}

// Season 1 and episode 1 agree with the recorded episode that writeEpisode() picks, so the numbers
// should come through unchanged.
MediaMetadata episodeFromFileName() {
    return MediaMetadata{
        .kind = MediaKind::episode(),
        .collection = CollectionMetadata{.isFilmCollection = false, .title = "game of thrones"},
        .season = SeasonMetadata{.number = 1, .title = "Season 1"},
        .item = ItemMetadata{.title = "winter is coming", .episodeNumber = 1},
    };
}

const std::string episodeOverview = "A lord is asked to serve the king far from home.";

// Genres, studio and certificate appear on both the collection and the item with equal values. The
// certificate is the "US" one although the call asks for "GB". Morgan Hale is in both casts, while
// the guest is expected on the item alone. The season has two different texts: the short one in
// seasonSummaries and the longer one in its own summary.
MediaMetadata expectedEpisode() {
    return MediaMetadata{
        .kind = MediaKind::episode(),
        .collection =
            CollectionMetadata{
                .isFilmCollection = false,
                .title = "game of thrones",
                .summary = "Noble houses fight for a throne while an old threat wakes in the north.",
                .genres = {"Sci-Fi & Fantasy", "Drama"},
                .releaseDate = PartialDate{2011, 4, 17},
                .studio = "Sample Network",
                .status = "Ended",
                .totalParts = 8,
                .contentRating = ContentRating{"TV-MA", "US"},
                .namedSeasons = {{0, "Specials"}, {1, "Season 1"}},
                .seasonSummaries = {{1, "The first season."}},
                .cast =
                    {
                        {.actor = "Sasha Beaumont", .character = "The Queen"},
                        {.actor = "Morgan Hale", .character = "Lord Stark",
                         .thumbURL = "https://image.tmdb.org/t/p/w185/fxSeriesPersonA.jpg"},
                    },
                .externalIDs = ExternalIDs{.tmdb = "1399", .imdb = "tt0944947", .tvdb = "121361"},
            },
        .season =
            SeasonMetadata{
                .number = 1,
                .title = "Season 1",
                .summary = "The first season of the series.",
                .totalEpisodes = 2,
                .releaseDate = PartialDate{2011, 4, 17},
            },
        .item =
            ItemMetadata{
                .title = "winter is coming",
                .episodeNumber = 1,
                .releaseDate = PartialDate{2011, 4, 17},
                .summary = episodeOverview,
                .genres = {"Sci-Fi & Fantasy", "Drama"},
                .studio = "Sample Network",
                .contentRating = ContentRating{"TV-MA", "US"},
                .ratings = {MediaRating{.source = "tmdb", .value = 7.9, .max = 10, .votes = 300, .isDefault = true}},
                .directors = {"Ellis Harrow"},
                .writers = {"Dana Whitlock"},
                .cast =
                    {
                        {.actor = "Morgan Hale", .character = "Lord Stark",
                         .thumbURL = "https://image.tmdb.org/t/p/w185/fxSeriesPersonA.jpg"},
                        {.actor = "Jude Penrose", .character = "Ser Guard",
                         .thumbURL = "https://image.tmdb.org/t/p/w185/fxGuest.jpg"},
                    },
            },
        .synopsisState = SynopsisState{.candidates = {{"tmdb", "TMDB", episodeOverview, std::nullopt}},
                                       .activeSelection = SynopsisChoice::source("tmdb")},
        .externalIDs = ExternalIDs{.tmdb = "63056"},
    };
}

// As with the film, the second write must not add a second rating, candidate, named season or cast
// row.
TEST(TMDBWholeMetadata, AnEpisodeLookedUpOnceAndAgain) {
    MediaMetadata metadata = episodeFromFileName();
    writeEpisode(metadata, {});
    EXPECT_EQ(metadata, expectedEpisode());

    writeEpisode(metadata, {});
    EXPECT_EQ(metadata, expectedEpisode());
}

// Covers three levels at once: the show, the season and the episode each hold old values. Neither
// cast is among the edited keys, so both are replaced and their castArranged flags return to the
// default, unlike in the film's match change.
TEST(TMDBWholeMetadata, AnEpisodeMatchChangeReplacesTheOldShowButNotTheHandEdits) {
    // Written earlier from another show, then edited by hand.
    MediaMetadata metadata{
        .kind = MediaKind::tvAlternateCut("Extended"),
        .collection =
            CollectionMetadata{
                .isFilmCollection = false,
                .title = "Another Show",
                .sortTitle = "Show, Another",
                .summary = "Another show.",
                .genres = {"Comedy"},
                .releaseDate = PartialDate{2005},
                .studio = "Hand Network",
                .status = "Returning Series",
                .totalParts = 2,
                .contentRating = ContentRating{"12", "GB"},
                .namedSeasons = {{1, "Another season"}, {2, "Two"}},
                .seasonSummaries = {{2, "Two."}},
                .cast = {{.actor = "Another Regular"}},
                .castArranged = true,
                .externalIDs = ExternalIDs{.tmdb = "tv/2000", .imdb = "tt1", .tvdb = "2", .other = {{"bbc", "b1"}}},
            },
        .season = SeasonMetadata{.number = 3, .title = "My Season", .summary = "Another season.", .totalEpisodes = 9},
        .item =
            ItemMetadata{
                .title = "Another Episode",
                .episodeNumber = 4,
                .releaseDate = PartialDate{2006},
                .summary = "My own summary.",
                .studio = "Hand Network",
                .ratings = {MediaRating{.source = "tmdb", .value = 6.0, .max = 10, .votes = 3, .isDefault = true}},
                .directors = {"Another Director"},
                .cast = {{.actor = "Another Guest"}},
                .castArranged = true,
            },
        .synopsisState = SynopsisState{.candidates = {{"tmdb", "TMDB", "Another episode.", std::nullopt}},
                                       .activeSelection = SynopsisChoice::manualEdit()},
        .externalIDs = ExternalIDs{.tmdb = "2001", .imdb = "tt2", .other = {{"bbc", "b2"}}},
    };
    // The one studio key protects the name in two places, on the collection and on the item, as
    // the expectations below show.
    const std::set<Key> edited{Key::seriesStudio, Key::seasonTitle, Key::summary};
    writeEpisode(metadata, edited);

    MediaMetadata expected = expectedEpisode();
    expected.kind = MediaKind::tvAlternateCut("Extended");
    expected.collection->title = "game of thrones";
    // Kept without a key in the edited set. This differs from the film's match change, where the
    // old collection's sort title is cleared.
    expected.collection->sortTitle = "Show, Another";
    expected.collection->studio = "Hand Network";
    expected.item.studio = "Hand Network";
    // Only the title is protected: the season's number still goes from 3 to 1, and its summary and
    // episode count are replaced.
    expected.season->title = "My Season";
    // The old title belongs to another episode and is not marked as edited, so the answer's own
    // spelling takes its place. In the lookup test the lower-case title from the file name is
    // kept.
    expected.item.title = "Winter Is Coming";
    expected.item.summary = "My own summary.";
    // The manual choice stays with the edited summary, while the "tmdb" candidate beneath it is
    // still renewed with the new episode's overview.
    expected.synopsisState.activeSelection = SynopsisChoice::manualEdit();
    EXPECT_EQ(metadata, expected);
}

} // namespace
} // namespace tessary

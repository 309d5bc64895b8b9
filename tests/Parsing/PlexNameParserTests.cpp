/*
 * Checks how whole paths become MediaMetadata: which kind a file is, and what its name, its folder
 * and the folders above add. Small builders put together the expected records, and expectParses
 * compares them with what parse gives with and without a shared folder cache. The
 * PlexNameParserOnDisk fixture writes real folders where a listing has to decide between film and
 * show, and counts those listings. The last tests cover smaller questions about a path and how a
 * season read from tags is reconciled with the one in the name.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "ParsingTestSupport.hpp"
#include "support/CountingFileGateway.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace PlexNameParser;
using std::nullopt;
using testing::CountingFileGateway;
using testing::ScratchFolder;

using Seasons = std::map<std::int64_t, std::string>;

using testing::ids;

// Episode and year are both optional integers in that order, so a film passes nullopt first:
// item("Film", nullopt, 2019). Swapping them would compile and expect the wrong field.
ItemMetadata item(std::string title, std::optional<std::int64_t> episode = nullopt,
                  std::optional<std::int64_t> year = nullopt, std::optional<std::string> versionNote = nullopt) {
    ItemMetadata result;
    result.title = std::move(title);
    result.episodeNumber = episode;
    if (year) result.releaseDate = PartialDate{.year = *year};
    result.versionNote = std::move(versionNote);
    return result;
}

// namedSeasons maps a season number to its name. Episode rows expect the one season of the file
// there; extras in a season's extras folder expect it empty.
CollectionMetadata show(std::string title, std::optional<std::int64_t> year = nullopt, Seasons namedSeasons = {},
                        ExternalIDs externalIDs = {}) {
    CollectionMetadata result{.isFilmCollection = false, .title = std::move(title)};
    if (year) result.releaseDate = PartialDate{.year = *year};
    result.namedSeasons = std::move(namedSeasons);
    result.externalIDs = std::move(externalIDs);
    return result;
}

SeasonMetadata season(std::int64_t number, std::string title) {
    return SeasonMetadata{.number = number, .title = std::move(title)};
}

// Identifiers have two places. For an episode they belong to the series and sit in the collection,
// with externalIDs left empty; a film has no collection and keeps them here; extras of a season or
// series carry the same set in both.
MediaMetadata md(MediaKind kind, std::optional<CollectionMetadata> collection, std::optional<SeasonMetadata> season,
                 ItemMetadata item, ExternalIDs externalIDs = {}) {
    MediaMetadata result;
    result.kind = std::move(kind);
    result.collection = std::move(collection);
    result.season = std::move(season);
    result.item = std::move(item);
    result.externalIDs = std::move(externalIDs);
    return result;
}

// How much is filled tells the parent's level: an episode has season and episode numbers, a season
// only its own, a film or series neither.
ParentRef parent(std::string title, std::optional<std::int64_t> year = nullopt,
                 std::optional<std::int64_t> seasonNumber = nullopt, std::optional<std::int64_t> episode = nullopt) {
    return ParentRef{.title = std::move(title), .year = year, .seasonNumber = seasonNumber, .episodeNumber = episode};
}

struct Case {
    std::string path;
    MediaMetadata expected;
};

void expectParses(const std::vector<Case>& cases) {
    // One cache for the whole table, as for a drop: what it remembers of one name
    // must not answer for another.
    LocalFolderCache folders(std::make_shared<LocalFileAccessGateway>());
    for (const auto& c : cases) {
        // The first parse has no memory of earlier rows, the second shares one with them. If only
        // the second fails, something remembered for another path was used.
        EXPECT_EQ(parse(c.path), c.expected) << c.path;
        EXPECT_EQ(parse(c.path, &folders), c.expected) << c.path << " (with a shared cache)";
    }
}

TEST(PlexNameParser, ReadsEpisodesFromCodesAndShowFolders) {
    const Seasons one{{1, "Season 1"}};
    const auto s1 = season(1, "Season 1");
    const auto episode = MediaKind::episode();
    // Folder and file are merged field by field. Identifiers of the file win over the folder's, so
    // {tmdb-77} {tvdb-9} over {tvdb-121} gives 77 and 9, while the year goes the other way: Show
    // (2010) above Show (2011) gives 2010. With nothing after the code the title comes from the
    // number, as in Episode 2. In S01E01-trailer the hyphen belongs to the code, which leaves
    // trailer as a plain title and no extras suffix to split.
    expectParses({
        {"/Media/Show Name/Season 1/Show Name - S01E02 - Title.mkv",
         md(episode, show("Show Name", nullopt, one), s1, item("Title", 2))},
        // An empty show part: the show folder above the season folder names the show.
        {"/Media/Show Name (2010) {tvdb-121}/Season 1/S01E02.mkv",
         md(episode, show("Show Name", 2010, one, ids(nullopt, nullopt, "121")), s1, item("Episode 2", 2))},
        // Identifiers in the episode part belong to the series and win over the folder's.
        {"/Media/Show (2010) {tvdb-121}/Season 1/Show - S01E02 - Title {tmdb-77} {tvdb-9}.mkv",
         md(episode, show("Show", 2010, one, ids("77", nullopt, "9")), s1, item("Title", 2))},
        {"/Media/TV Shows/show.name.s01e05.mkv", md(episode, show("show.name", nullopt, one), s1, item("Episode 5", 5))},
        {"/Media/Shows/Show.Name.S01E02.Title.Here.mkv",
         md(episode, show("Show.Name", nullopt, one), s1, item("Title.Here", 2))},
        // A generic folder above a season folder names no show.
        {"/Media/TV/Season 1/Show - S01E01.mkv", md(episode, show("Show", nullopt, one), s1, item("Episode 1", 1))},
        {"/Media/test-work/Season 1/Show - S01E01.mkv",
         md(episode, show("Show", nullopt, one), s1, item("Episode 1", 1))},
        // Any Unicode white space separates the code.
        {"/Media/Show/Show\u2003S01E02\u2003Title.mkv", md(episode, show("Show", nullopt, one), s1, item("Title", 2))},
        // Without a season folder the parent wins only when it names the same show.
        {"/Media/Other Name/Show - S02E03.mkv",
         md(episode, show("Show", nullopt, {{2, "Season 2"}}), season(2, "Season 2"), item("Episode 3", 3))},
        {"/Media/Show (2019)/Show - S02E03.mkv",
         md(episode, show("Show", 2019, {{2, "Season 2"}}), season(2, "Season 2"), item("Episode 3", 3))},
        {"/Media/Show: The Beginning/show the beginning - S01E01.mkv",
         md(episode, show("Show: The Beginning", nullopt, one), s1, item("Episode 1", 1))},
        {"/Media/Show (2010) {tvdb-121}/Show (2011) {tvdb-555} - S01E01.mkv",
         md(episode, show("Show", 2010, one, ids(nullopt, nullopt, "555")), s1, item("Episode 1", 1))},
        // A folder without a year takes the file's; the file's identifiers join the folder's.
        {"/Media/Show {tvdb-121}/Show (2011) {tmdb-5} - S01E01.mkv",
         md(episode, show("Show", 2011, one, ids("5", nullopt, "121")), s1, item("Episode 1", 1))},
        // Below a season folder the show folder wins whatever the file says.
        {"/Media/Show/Season 1/Other - S01E01.mkv", md(episode, show("Show", nullopt, one), s1, item("Episode 1", 1))},
        {"/Media/Show/Specials/Show - S00E01.mkv",
         md(episode, show("Show", nullopt, {{0, "Specials"}}), season(0, "Specials"), item("Episode 1", 1))},
        // The file's code decides the season, not the folder.
        {"/Media/Show/Season 2/Show - S01E03.mkv", md(episode, show("Show", nullopt, one), s1, item("Episode 3", 3))},
        {"/Media/Show/Show - S2019E105.mkv",
         md(episode, show("Show", nullopt, {{2019, "Season 2019"}}), season(2019, "Season 2019"),
            item("Episode 105", 105))},
        // Digits of another script match the pattern but do not read: season 1.
        {"/Media/Show/Show - S\u0662E04.mkv", md(episode, show("Show", nullopt, one), s1, item("Episode 4", 4))},
        {"/Media/Show/Show - S01E01-trailer.mkv", md(episode, show("Show", nullopt, one), s1, item("trailer", 1))},
    });
}

TEST(PlexNameParser, ReadsEpisodeExtrasAndAlternateCuts) {
    const auto collection = show("Show", nullopt, {{1, "Season 1"}});
    const auto s1 = season(1, "Season 1");
    // The extra's name decides what -other means. Extended Cut and Unaired Pilot are the episode
    // itself in another cut: title and number stay, and the label becomes the version note.
    // Special Feature is an extra: it takes the item title, and the episode's title and numbers
    // move to the parent. With no name the title comes from the category, such as Trailer or
    // Deleted Scene. The parent's year is the show's, so Pilot gets 2010 from Show (2010).
    expectParses({
        {"/Media/Show/Show - S01E01 - Pilot - Extended Cut-other.mkv",
         md(MediaKind::tvAlternateCut("Extended Cut"), collection, s1, item("Pilot", 1, nullopt, "Extended Cut"))},
        {"/Media/Show/Show - S01E01 - Title - Unaired Pilot-other.mkv",
         md(MediaKind::tvAlternateCut("Unaired Pilot"), collection, s1, item("Title", 1, nullopt, "Unaired Pilot"))},
        {"/Media/Show/Show - S01E01 - Title - Special Feature-other.mkv",
         md(MediaKind::extra(ExtraScope::episode, ExtraCategory::other, parent("Title", nullopt, 1, 1)), collection,
            s1, item("Special Feature"))},
        {"/Media/Show/Show - S01E01 - Pilot - Gag Reel-featurette.mkv",
         md(MediaKind::extra(ExtraScope::episode, ExtraCategory::featurette, parent("Pilot", nullopt, 1, 1)),
            collection, s1, item("Gag Reel"))},
        {"/Media/Show/Show - S01E01 - Pilot-trailer.mkv",
         md(MediaKind::extra(ExtraScope::episode, ExtraCategory::trailer, parent("Pilot", nullopt, 1, 1)), collection,
            s1, item("Trailer"))},
        // An empty label is no alternate cut.
        {"/Media/Show/Show - S01E01 - Pilot-other.mkv",
         md(MediaKind::extra(ExtraScope::episode, ExtraCategory::other, parent("Pilot", nullopt, 1, 1)), collection,
            s1, item("Extra"))},
        {"/Media/Show (2010)/Show - S01E02 - Pilot-deleted.mkv",
         md(MediaKind::extra(ExtraScope::episode, ExtraCategory::deletedScene, parent("Pilot", 2010, 1, 2)),
            show("Show", 2010, {{1, "Season 1"}}), s1, item("Deleted Scene"))},
        // The separators after the code all belong to it, hyphens included.
        {"/Media/Show/Show - S01E02 - -deleted.mkv", md(MediaKind::episode(), collection, s1, item("deleted", 2))},
    });
}

TEST(PlexNameParser, ReadsFilmsVersionsAndFilmExtras) {
    const auto film = MediaKind::film();
    const auto tmdb603 = ids("603");
    const auto filmTrailer = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, parent("Film", 2019));
    // The file's own fields come first and the folder fills the gaps: {tmdb-603} below {tmdb-999}
    // {imdb-tt1} gives 603 and tt1, and Film below Film (2019) gets its year. When there are both
    // an edition and a version label the kind keeps both, but the version note takes the edition.
    // A suffix needs a parent: -trailer alone has nothing before the hyphen and reads as a film
    // titled trailer. Teaser-trailer names Teaser as its parent, not the folder's film, and
    // borrows only the year.
    expectParses({
        {"/Media/Movies/Film (2019) {tmdb-603}.mkv", md(film, nullopt, nullopt, item("Film", nullopt, 2019), tmdb603)},
        {"/Media/Movies/Film (2019) - Director's Cut.mkv",
         md(MediaKind::film(nullopt, "Director's Cut"), nullopt, nullopt,
            item("Film", nullopt, 2019, "Director's Cut"))},
        {"/Media/Movies/Film (2019) {edition-Final Cut} - Remaster.mkv",
         md(MediaKind::film("Final Cut", "Remaster"), nullopt, nullopt, item("Film", nullopt, 2019, "Final Cut"))},
        // Everything from the folder.
        {"/Media/Film (2019) {edition-Extended} {tmdb-603}/Film.mkv",
         md(MediaKind::film("Extended"), nullopt, nullopt, item("Film", nullopt, 2019, "Extended"), tmdb603)},
        // The file wins over its folder; a folder's version label is not the file's.
        {"/Media/Film (2018) {tmdb-999} {imdb-tt1}/Film (2019) {tmdb-603}.mkv",
         md(film, nullopt, nullopt, item("Film", nullopt, 2019), ids("603", "tt1"))},
        {"/Media/Film (2019) - Remaster/Film.mkv", md(film, nullopt, nullopt, item("Film", nullopt, 2019))},
        {"/Media/Film (2019)/{tmdb-603}.mkv", md(film, nullopt, nullopt, item("Film", nullopt, 2019), tmdb603)},
        {"/Media/Movies/Film (2019) - Making Of-featurette.mkv",
         md(MediaKind::extra(ExtraScope::film, ExtraCategory::featurette, parent("Film", 2019)), nullopt, nullopt,
            item("Making Of", nullopt, 2019))},
        {"/Media/Movies/Film (2019)-trailer.mkv", md(filmTrailer, nullopt, nullopt, item("Trailer", nullopt, 2019))},
        {"/Media/Film (2019)/Film-trailer.mkv", md(filmTrailer, nullopt, nullopt, item("Trailer", nullopt, 2019))},
        {"/Media/Film (2019)/Teaser-trailer.mkv",
         md(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, parent("Teaser", 2019)), nullopt, nullopt,
            item("Trailer", nullopt, 2019))},
        {"/Media/Movies/-trailer.mkv", md(film, nullopt, nullopt, item("trailer"))},
        // No episode code: the film path.
        {"/Media/Movies/Film (2019).mkv", md(film, nullopt, nullopt, item("Film", nullopt, 2019))},
        {"/Media/Show/Show - Part 2.mkv", md(film, nullopt, nullopt, item("Show - Part 2"))},
        // Names enter in NFC.
        {"/Media/Ame\u0301lie (2001)/Ame\u0301lie.mkv", md(film, nullopt, nullopt, item("Am\u00E9lie", nullopt, 2001))},
    });
}

TEST(PlexNameParser, ReadsExtrasFoldersOfSeasonsWithoutTheDisk) {
    // A season folder above the extras folder settles the scope, so these rows need no such folder
    // on the disk. The season number comes from that folder, and a code in the file's name is left
    // in the title, as in S01E01 - Making Of. The file's {tmdb-5} joins the show folder's
    // {tvdb-121}. In the last row there is no season folder; the TV library folder above the show
    // decides, and the show's year also becomes the item's.
    expectParses({
        // The extras folder is tested first: no episode here, an extra of season 1.
        {"/Media/Show/Season 1/Featurettes/Show - S01E01 - Making Of.mkv",
         md(MediaKind::extra(ExtraScope::season, ExtraCategory::featurette, parent("Show", nullopt, 1)),
            show("Show"), season(1, "Season 1"), item("Show - S01E01 - Making Of"))},
        {"/Media/Show (2010) {tvdb-121}/Season 1/Behind The Scenes/Cast Interview {tmdb-5}.mkv",
         md(MediaKind::extra(ExtraScope::season, ExtraCategory::behindTheScenes, parent("Show", 2010, 1)),
            show("Show", 2010, {}, ids("5", nullopt, "121")), season(1, "Season 1"), item("Cast Interview"),
            ids("5", nullopt, "121"))},
        // The show folder's name is taken as it stands, even a generic one.
        {"/Media/TV/Specials/Extras/Gag Reel.mkv",
         md(MediaKind::extra(ExtraScope::season, ExtraCategory::other, parent("TV", nullopt, 0)), show("TV"),
            season(0, "Specials"), item("Gag Reel"))},
        // A show folder inside a TV library folder needs no listing.
        {"/Media/TV Programmes /Show (2010)/Extras/Blooper Reel.mkv",
         md(MediaKind::extra(ExtraScope::series, ExtraCategory::other, parent("Show", 2010)), show("Show", 2010),
            nullopt, item("Blooper Reel", nullopt, 2010))},
    });
}

class PlexNameParserOnDisk : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // Passes calls on to the real gateway and counts the listings. Only a cache built on it is
    // counted; a parse without a cache does not touch these numbers.
    std::shared_ptr<CountingFileGateway> gateway =
        std::make_shared<CountingFileGateway>(std::make_shared<LocalFileAccessGateway>());
};

TEST_F(PlexNameParserOnDisk, TellsFilmExtrasFromSeriesExtrasByTheOwnerFolder) {
    // write only creates the file; the parse waits until movie.nfo is there too, as the scope
    // depends on what the owner folder holds.
    const auto featurette = scratch.write("Film (2019)/Featurettes/Making Of.mkv");
    scratch.write("Film (2019)/movie.nfo");
    EXPECT_EQ(parse(featurette),
              md(MediaKind::extra(ExtraScope::film, ExtraCategory::featurette, parent("Film", 2019)), nullopt,
                 nullopt, item("Making Of", nullopt, 2019)));
    EXPECT_EQ(parse(scratch.write("Film (2019)/Trailers/{tmdb-603}.mkv")),
              md(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, parent("Film", 2019)), nullopt, nullopt,
                 item("", nullopt, 2019), ids("603")));

    // The title names both the parent and the show, and the identifiers go to collection and item
    // alike. No year appears because folders A, B and C have none.
    const auto seriesExtra = [](const std::string& title, ExternalIDs externalIDs = {}) {
        return md(MediaKind::extra(ExtraScope::series, ExtraCategory::other, parent(title)),
                  show(title, nullopt, {}, externalIDs), nullopt, item("Blooper Reel"), externalIDs);
    };
    // The three folders carry one sign of a show apiece: a tvshow.nfo in any letter case, a season
    // folder, or an entry called Specials. They are set up before the parses, which look at the
    // disk.
    scratch.write("A/TVSHOW.NFO");
    scratch.folder("B {tvdb-7}/Season 1");
    scratch.write("C/Specials");  // a file of that name counts too
    EXPECT_EQ(parse(scratch.write("A/Extras/Blooper Reel.mkv")), seriesExtra("A"));
    EXPECT_EQ(parse(scratch.write("B {tvdb-7}/Extras/Blooper Reel.mkv")), seriesExtra("B", ids(nullopt, nullopt, "7")));
    EXPECT_EQ(parse(scratch.write("C/Other/Blooper Reel.mkv")), seriesExtra("C"));

    // Only the exact folder names count.
    EXPECT_EQ(parse(scratch.write("Film (2019)/Featurettes /Making Of.mkv")).kind, MediaKind::film());
    EXPECT_EQ(parse(scratch.write("Film (2019)/Featurette/Making Of.mkv")).kind, MediaKind::film());
    EXPECT_TRUE(parse(scratch.write("Film (2019)/FEATURETTES/Making Of.mkv")).kind.isExtra());
}

TEST_F(PlexNameParserOnDisk, RecognisesShowFoldersOncePerCache) {
    scratch.write("Media/Show/Season 1/Show - S01E01.mkv");
    scratch.write("Media/Upper/TVSHOW.NFO");
    scratch.write("Media/Film/Film.mkv");
    scratch.write("Media/Film/movie.nfo");
    scratch.folder("Media/Empty");
    scratch.folder("Media/Other");
    LocalFolderCache cache(gateway);

    // A trailing slash and a detour through Other lead to the same entry, so the three questions
    // cost one listing.
    EXPECT_TRUE(isShowFolder(scratch / "Media/Show", &cache));
    EXPECT_TRUE(isShowFolder(scratch / "Media/Show/", &cache));
    EXPECT_TRUE(isShowFolder(scratch / "Media/Other/../Show", &cache));
    EXPECT_EQ(gateway->totalListings(), 1u);

    EXPECT_TRUE(isShowFolder(scratch / "Media/Upper", &cache));
    EXPECT_FALSE(isShowFolder(scratch / "Media/Film", &cache));
    EXPECT_FALSE(isShowFolder(scratch / "Media/Empty", &cache));
    EXPECT_FALSE(isShowFolder(scratch / "Media/Missing", &cache));
    // The second question about a folder that does not exist is answered from the remembered
    // failure. Show, Upper, Film, Empty and Missing make five listings.
    EXPECT_FALSE(isShowFolder(scratch / "Media/Missing", &cache));
    EXPECT_EQ(gateway->totalListings(), 5u);

    // In a TV library folder nothing is listed; without a cache nothing is kept.
    EXPECT_TRUE(isShowFolder("/nowhere/TV/Show", &cache));
    EXPECT_TRUE(isShowFolder("/nowhere/TV Programmes /Show", &cache));
    EXPECT_EQ(gateway->totalListings(), 5u);
    EXPECT_TRUE(isShowFolder(scratch / "Media/Show"));
}

TEST_F(PlexNameParserOnDisk, ListsAFilmFolderOncePerBatch) {
    LocalFolderCache cache(gateway);
    // Four files in three extras folders have one owner. B, C and D are written after the first
    // parse has listed that owner, and the kept listing still answers for them.
    for (const char* name : {"Featurettes/A.mkv", "Featurettes/B.mkv", "Trailers/C.mkv", "Extras/D.mkv"}) {
        const auto metadata = parse(scratch.write(fs::path("Film (2019)") / name), &cache);
        EXPECT_EQ(metadata.kind.asExtra()->scope, ExtraScope::film) << name;
    }
    EXPECT_EQ(gateway->listings(scratch / "Film (2019)"), 1u);
    EXPECT_EQ(gateway->totalListings(), 1u);
}

TEST(PlexNameParser, FindsSeriesFolders) {
    // Given a season folder, the answer is the folder above it and the title is not consulted, so
    // even an empty one does.
    EXPECT_EQ(seriesFolder("/Media/Show (2010)/Season 1", "anything"), fs::path("/Media/Show (2010)"));
    EXPECT_EQ(seriesFolder("/Media/Show (2010)/Specials/", ""), fs::path("/Media/Show (2010)"));
    // A generic name such as TV Shows or fixtures is no show, so a season folder directly below it
    // has no series folder.
    EXPECT_EQ(seriesFolder("/Media/TV Shows/Season 1", "Show"), nullopt);
    EXPECT_EQ(seriesFolder("/Media/fixtures/Season 1", "Show"), nullopt);
    // Elsewhere the folder itself must name the show. Its year and identifiers are set aside for
    // the comparison, but the returned path keeps them.
    EXPECT_EQ(seriesFolder("/Media/Show (2010) {tvdb-121}", "show"), fs::path("/Media/Show (2010) {tvdb-121}"));
    EXPECT_EQ(seriesFolder("/Media/Show (2010) {tvdb-121}", "Other Show"), nullopt);
    EXPECT_EQ(seriesFolder("/Media/!!!", "???"), nullopt);
}

TEST(PlexNameParser, AnswersEpisodePlacesAndFilmExtraParents) {
    EXPECT_EQ(episodePlace("/Media/Show/Show - S2019E105.mkv"), (EpisodePlace{2019, 105}));
    // An alternate cut is still the episode and has its place; a trailer of the episode has none.
    EXPECT_EQ(episodePlace("/Media/Show/Show - S01E03 - Pilot - Extended-other.mkv"), (EpisodePlace{1, 3}));
    EXPECT_EQ(episodePlace("/Media/Show/Show - S01E03 - Pilot-trailer.mkv"), nullopt);
    EXPECT_EQ(episodePlace("/Media/Movies/Film (2019).mkv"), nullopt);

    // The parent is the folder above the extras folder, or the part of the file's name before the
    // suffix. Extras of episodes and plain films give nullopt.
    EXPECT_EQ(filmExtraParentRef("/Media/Film (2019)/Trailers/Teaser.mkv"), parent("Film", 2019));
    EXPECT_EQ(filmExtraParentRef("/Media/Movies/Film (2019) - Teaser-trailer.mkv"), parent("Film", 2019));
    // The owner of an extras folder is not examined further.
    EXPECT_EQ(filmExtraParentRef("/Media/Show (2010)/Season 1/Trailers/Teaser.mkv"), parent("Season 1"));
    EXPECT_EQ(filmExtraParentRef("/Media/Show/Show - S01E01 - Pilot-trailer.mkv"), nullopt);
    EXPECT_EQ(filmExtraParentRef("/Media/Movies/Film (2019).mkv"), nullopt);
}

// Stands in for the Matroska tag reader: sets the season a file's tags would name.
struct TaggedSeason {
    std::optional<SeasonMetadata> season;
    SavedFileMetadata saved;
    // Runs on metadata already filled from the name and overwrites its season, even with nullopt.
    // The return value says which fields the tags held.
    SavedFileMetadata operator()(MediaMetadata& metadata) const {
        metadata.season = season;
        metadata.item.summary = "From the tags";
        return saved;
    }
};

TEST(PlexNameParser, KeepsTheFileNamesSeasonOverTaggedOnes) {
    const SavedFileMetadata tagged{
        .fields = {MetadataFieldKey::summary, MetadataFieldKey::seasonNumber, MetadataFieldKey::seasonTitle,
                   MetadataFieldKey::seasonSummary, MetadataFieldKey::seasonTotalEpisodes,
                   MetadataFieldKey::seasonReleaseDate},
        .artworkSlots = {ArtworkSlotKind::poster}};
    // What remains of tagged when the name's season is put back: title, summary, episode count and
    // release date of the season go, while its number stays.
    const SavedFileMetadata withoutSeasonFields{.fields = {MetadataFieldKey::summary, MetadataFieldKey::seasonNumber},
                                                .artworkSlots = {ArtworkSlotKind::poster}};
    const fs::path episode = "/Media/Show/Show - S02E05.mkv";
    const auto otherSeason = SeasonMetadata{.number = 1, .title = "Season One", .summary = "Old", .totalEpisodes = 8};

    // The name says season 2 and the tags season 1. The name wins whole: Season One, its summary
    // and its 8 episodes are dropped rather than attached to season 2.
    auto [metadata, saved] = parseWithSaved(episode, TaggedSeason{otherSeason, tagged});
    EXPECT_EQ(metadata.season, season(2, "Season 2"));
    EXPECT_EQ(metadata.item.summary, "From the tags");
    EXPECT_EQ(saved, withoutSeasonFields);

    // With the same number the tags only add to what the name knows, so their title and summary
    // stay, and so do the saved fields.
    const auto sameSeason = SeasonMetadata{.number = 2, .title = "The Return", .summary = "Back"};
    std::tie(metadata, saved) = parseWithSaved(episode, TaggedSeason{sameSeason, tagged});
    EXPECT_EQ(metadata.season, sameSeason);
    EXPECT_EQ(saved, tagged);

    // Tags that drop the season give the name's season back.
    std::tie(metadata, saved) = parseWithSaved(episode, TaggedSeason{nullopt, tagged});
    EXPECT_EQ(metadata.season, season(2, "Season 2"));

    // Extras of an episode keep their season the same way.
    std::tie(metadata, saved) = parseWithSaved("/Media/Show/Show - S02E05 - Pilot-trailer.mkv",
                                               TaggedSeason{otherSeason, tagged});
    EXPECT_EQ(metadata.season, season(2, "Season 2"));
    // Films, and extras of a whole series, have no season in their names: the tags' season stays.
    for (const char* unseasoned : {"/Media/Movies/Film (2019).mkv", "/Media/TV/Show/Extras/Blooper Reel.mkv"}) {
        std::tie(metadata, saved) = parseWithSaved(unseasoned, TaggedSeason{otherSeason, tagged});
        // With no season in the name there is nothing to contradict, so season 1 of the tags and
        // the full saved set come through.
        EXPECT_EQ(metadata.season, otherSeason) << unseasoned;
        EXPECT_EQ(saved, tagged) << unseasoned;
    }
    EXPECT_TRUE((SavedFileMetadata{}).isEmpty());
}

} // namespace
} // namespace tessary

/*
 * Checks how a TMDB film answer is merged into metadata that already holds values. Two things
 * steer a write: the set of edited keys, which protects fields, and whether the stored TMDB
 * identifier names another film, which turns completing into clearing. film() gives a full answer
 * and filledFilm() a full old state; a test varies them, calls the mapper and compares the result.
 * The first test sends a table with a row per field through a shared check. The others cover what
 * depends on several inputs, such as letter case, synopsis choice, billing order, the collection
 * level and the parent film of an extra.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "support/Printers.hpp"
#include "support/TMDBWriteTable.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessary {
namespace {

namespace M = TMDBMetadataMapper;
using Key = MetadataFieldKey;
using namespace TMDBWriteTable;

// The padding of the overview and of one genre has to be trimmed. One person holds two jobs and
// has to appear among both the directors and the writers. The certificates differ by country, 15
// for GB and R for US, so the content rating shows which region was read. The IMDb identifier is
// present twice, at the top and among the external identifiers.
TMDBMovieDetail film() {
    return TMDBMovieDetail{
        .id = 603,
        .title = "The Matrix",
        .originalTitle = "The Matrix (Original)",
        .overview = " A hacker learns the truth. ",
        .tagline = "Free your mind.",
        .releaseDate = "1999-03-31",
        .imdbID = "tt0133093",
        .voteAverage = 8.25,
        .voteCount = 25000,
        .genres = std::vector<TMDBGenre>{{28, "Action"}, {878, " Science Fiction "}},
        .productionCompanies = std::vector<TMDBProductionCompany>{{79, "Village Roadshow"}, {80, "Silver Pictures"}},
        .productionCountries = std::vector<TMDBProductionCountry>{{"US", "United States of America"}},
        .belongsToCollection = TMDBCollectionRef{.id = 2344, .name = "The Matrix Collection"},
        .credits =
            TMDBCredits{
                .cast = std::vector<TMDBCastItem>{{.id = 1, .name = "Keanu Reeves", .character = "Neo",
                                                   .profilePath = "/keanu.jpg", .order = 0}},
                .crew =
                    std::vector<TMDBCrewItem>{
                        {.id = 9, .name = "Lana Wachowski", .job = "Director"},
                        {.id = 9, .name = "Lana Wachowski", .job = "Screenplay"},
                        {.id = 10, .name = "Joel Silver", .job = "Producer"},
                    },
            },
        .releaseDates =
            TMDBReleaseDatesBlock{{
                {.iso3166_1 = "GB", .releaseDates = {{.certification = "15", .type = 3}}},
                {.iso3166_1 = "US", .releaseDates = {{.certification = "R", .type = 3}}},
            }},
        .externalIDs = TMDBExternalIDs{.imdbID = "tt0133093", .tvdbID = 169},
    };
}

// A film that an earlier write (or the user) filled; its TMDB identifier names
// the film written next, or another one for a match change.
MediaMetadata filledFilm(Change change) {
    // The old values differ from those of film(), so keeping, replacing and clearing can be told
    // apart. The answer has the id 603: a stored 603 means the same film, a stored 604 a match
    // change. A season level is present although the kind is a film, and the next write has to
    // remove it.
    return MediaMetadata{
        .kind = MediaKind::film("Director's Cut"),
        .collection =
            CollectionMetadata{
                .isFilmCollection = true,
                .title = "Old Collection",
                .sortTitle = "Collection, Old",
                .summary = "Old collection summary",
                .genres = {"Old collection genre"},
                .totalParts = 9,
                .externalIDs = ExternalIDs{.tmdb = "2000"},
            },
        .season = SeasonMetadata{.number = 2, .title = "Season 2"},
        .item =
            ItemMetadata{
                .title = "Old Title",
                .originalTitle = "Old Original",
                .sortTitle = "Title, Old",
                .tagline = "Old tagline",
                .episodeNumber = 4,
                .releaseDate = PartialDate{.year = 1990},
                .summary = "Old summary",
                .detailedSynopsis = "Old detailed synopsis",
                .genres = {"Old genre"},
                .countries = {"Old country"},
                .studio = "Old studio",
                .contentRating = ContentRating{.code = "PG", .country = "GB"},
                .ratings = {MediaRating{.source = "imdb", .value = 5.5, .max = 10, .votes = 3, .isDefault = true}},
                .versionNote = "Old note",
                .directors = {"Old Director"},
                .writers = {"Old Writer"},
                .producers = {"Old Producer"},
                .cast = {CastMember{.actor = "Old Actor", .character = "Old Role"}},
                .castArranged = true,
            },
        .synopsisState =
            SynopsisState{
                .candidates = {{"nfo", "NFO", "Local text", std::nullopt},
                               {"tmdb", "TMDB", "Old overview", std::nullopt}},
                .activeSelection = SynopsisChoice::source("tmdb"),
            },
        .externalIDs =
            ExternalIDs{
                .tmdb = change == Change::none ? "603" : "604",
                .imdb = "tt0000001",
                .tvdb = "1",
                .other = {{"bbc", "b000"}},
            },
    };
}

// The start is handed over as a function and not as a value, because the old state depends on the
// kind of change being tested.
Write<TMDBMovieDetail> filmWrite() {
    return Write<TMDBMovieDetail>{
        .answer = film(),
        .start = filledFilm,
        .apply =
            [](const TMDBMovieDetail& movie, MediaMetadata& metadata, const std::set<Key>& edited) {
                // The region is given in lower case while the expected rating reads GB, so its
                // case must not matter. No collection detail and no file title take part in the
                // table.
                M::applyFilm(movie, std::nullopt, "gb", metadata, edited, std::nullopt);
            },
        .changes = {Change::none, Change::series},
    };
}

CastMember keanu() {
    // The picture address is the image base with the profile path appended, so the slash between
    // them comes from /keanu.jpg itself.
    return CastMember{
        .actor = "Keanu Reeves",
        .character = "Neo",
        .thumbURL = "https://image.tmdb.org/t/p/w185/keanu.jpg",
    };
}

// Some rows blank a field by giving it an unusable value. An original title equal to the title
// counts as none and clears the old one even without a match change. A vote count of 0 means no
// rating, although the average is still 8.25. The job screenplay in lower case yields no writer,
// so the case of a job name matters. The cast row also reads the arranged flag: it stays true for
// the same film and is dropped on a match change.
TEST(TMDBFilmWrite, EachFieldIsFilledKeptOrClearedByTheEditedSetAndTheMatchChange) {
    using Row = TMDBWriteTable::Row<TMDBMovieDetail>;
    // Turns a pointer to a member of ItemMetadata into a reader for a row. The inner lambda
    // captures the pointer by value, since it runs after this one has returned.
    const auto item = [](auto member) {
        return reading([member](const MediaMetadata& m) { return m.item.*member; });
    };
    // The lambda in a row blanks the field in the answer. Four expectations end the row, in this
    // order: filled answer without a match change, filled with one, blank without, blank with. The
    // common pattern is becomes, becomes, kept, cleared. The title breaks it, as it is kept in
    // both blank cases: an empty answer does not take the title away. The season breaks it the
    // other way and goes in all four.
    const std::vector<Row> rows{
        {"kind", std::nullopt, Level::item, [](TMDBMovieDetail&) {},
         reading([](const MediaMetadata& m) { return m.kind; }), kept, kept, kept, kept},
        {"season", std::nullopt, Level::item, [](TMDBMovieDetail&) {},
         reading([](const MediaMetadata& m) { return m.season; }), becomesNull(), becomesNull(), becomesNull(),
         becomesNull()},
        {"episodeNumber", Key::episodeNumber, Level::item, [](TMDBMovieDetail&) {}, item(&ItemMetadata::episodeNumber),
         kept, becomesNull(), kept, becomesNull()},
        {"title", Key::title, Level::item, [](TMDBMovieDetail& f) { f.title = " \n"; }, item(&ItemMetadata::title),
         becomes("The Matrix"), becomes("The Matrix"), kept, kept},
        {"originalTitle", Key::originalTitle, Level::item, [](TMDBMovieDetail& f) { f.originalTitle = f.title; },
         item(&ItemMetadata::originalTitle), becomes("The Matrix (Original)"), becomes("The Matrix (Original)"),
         becomesNull(), becomesNull()},
        {"releaseDate", Key::releaseDate, Level::item, [](TMDBMovieDetail& f) { f.releaseDate = "soon"; },
         item(&ItemMetadata::releaseDate), becomes(PartialDate{1999, 3, 31}), becomes(PartialDate{1999, 3, 31}), kept,
         becomesNull()},
        {"summary", Key::summary, Level::item, [](TMDBMovieDetail& f) { f.overview = std::nullopt; },
         item(&ItemMetadata::summary), becomes("A hacker learns the truth."), becomes("A hacker learns the truth."),
         kept, becomesNull()},
        {"tagline", Key::tagline, Level::item, [](TMDBMovieDetail& f) { f.tagline = " "; },
         item(&ItemMetadata::tagline), becomes("Free your mind."), becomes("Free your mind."), kept, becomesNull()},
        {"genres", Key::genres, Level::item, [](TMDBMovieDetail& f) { f.genres = std::vector<TMDBGenre>{{1, " "}}; },
         item(&ItemMetadata::genres), becomes(std::vector<std::string>{"Action", "Science Fiction"}),
         becomes(std::vector<std::string>{"Action", "Science Fiction"}), kept, becomesEmptyList()},
        {"countries", Key::countries, Level::item, [](TMDBMovieDetail& f) { f.productionCountries = std::nullopt; },
         item(&ItemMetadata::countries), becomes(std::vector<std::string>{"United States of America"}),
         becomes(std::vector<std::string>{"United States of America"}), kept, becomesEmptyList()},
        // A blank first company is no studio, whatever the later ones are called.
        {"studio", Key::studio, Level::item,
         [](TMDBMovieDetail& f) { f.productionCompanies->front().name = " "; }, item(&ItemMetadata::studio),
         becomes("Village Roadshow"), becomes("Village Roadshow"), kept, becomesNull()},
        // 8.25 rounds half away from zero; no key protects the rating.
        {"ratings", std::nullopt, Level::item, [](TMDBMovieDetail& f) { f.voteCount = 0; },
         item(&ItemMetadata::ratings),
         becomes(std::vector<MediaRating>{{"tmdb", 8.3, 10, 25000, true}}),
         becomes(std::vector<MediaRating>{{"tmdb", 8.3, 10, 25000, true}}), kept, becomesEmptyList()},
        {"contentRating", Key::contentRating, Level::item, [](TMDBMovieDetail& f) { f.releaseDates = std::nullopt; },
         item(&ItemMetadata::contentRating), becomes(ContentRating{"15", "GB"}), becomes(ContentRating{"15", "GB"}),
         kept, becomesNull()},
        {"directors", Key::directors, Level::item, [](TMDBMovieDetail& f) { f.credits->crew = std::nullopt; },
         item(&ItemMetadata::directors), becomes(std::vector<std::string>{"Lana Wachowski"}),
         becomes(std::vector<std::string>{"Lana Wachowski"}), kept, becomesEmptyList()},
        {"writers", Key::writers, Level::item, [](TMDBMovieDetail& f) { f.credits->crew->at(1).job = "screenplay"; },
         item(&ItemMetadata::writers), becomes(std::vector<std::string>{"Lana Wachowski"}),
         becomes(std::vector<std::string>{"Lana Wachowski"}), kept, becomesEmptyList()},
        {"producers", Key::producers, Level::item, [](TMDBMovieDetail& f) { f.credits = std::nullopt; },
         item(&ItemMetadata::producers), becomes(std::vector<std::string>{"Joel Silver"}),
         becomes(std::vector<std::string>{"Joel Silver"}), kept, becomesEmptyList()},
        {"cast", Key::cast, Level::item, [](TMDBMovieDetail& f) { f.credits->cast = std::vector<TMDBCastItem>{}; },
         [](const MediaMetadata& m) { return castJSON(m.item.cast, m.item.castArranged); },
         castJSON({keanu()}, true), castJSON({keanu()}, std::nullopt), kept, castJSON({}, std::nullopt)},
        // The stored identifiers: kept where TMDB has none, replaced whole on a match change.
        {"externalIDs", Key::externalIDs, Level::item,
         [](TMDBMovieDetail& f) {
             // The answer holds the IMDb identifier in two places, so both have to be emptied for
             // a truly blank case. The id 603 remains and is still written.
             f.externalIDs = std::nullopt;
             f.imdbID = " ";
         },
         reading([](const MediaMetadata& m) { return m.externalIDs; }),
         becomes(ExternalIDs{"603", "tt0133093", "169", {{"bbc", "b000"}}}),
         becomes(ExternalIDs{"603", "tt0133093", "169", {}}),
         becomes(ExternalIDs{"603", "tt0000001", "1", {{"bbc", "b000"}}}), becomes(ExternalIDs{.tmdb = "603"})},
    };
    check(filmWrite(), rows);
}


TEST(TMDBFilmWrite, AnyOtherKindBecomesAFilmWithoutItsSeasonLevel) {
    for (const MediaKind& kind : {MediaKind::episode(), MediaKind::tvAlternateCut("Extended"),
                                  MediaKind::extra(ExtraScope::film, ExtraCategory::trailer)}) {
        for (const Change change : {Change::none, Change::series}) {
            MediaMetadata metadata = filledFilm(change);
            // Replaces the film kind of the fixture. The result has to be a plain film, so neither
            // the Extended label nor the scope and category of the extra survive.
            metadata.kind = kind;
            M::applyFilm(film(), std::nullopt, "GB", metadata, {}, std::nullopt);
            EXPECT_EQ(metadata.kind, MediaKind::film());
            EXPECT_EQ(metadata.season, std::nullopt);
            // The old state has episode number 4. Unlike the season level, it is cleared only on a
            // match change.
            std::optional<std::int64_t> episodeNumber = 4;
            if (change == Change::series) episodeNumber = std::nullopt;
            EXPECT_EQ(metadata.item.episodeNumber, episodeNumber);
        }
    }
}

TEST(TMDBFilmWrite, TheFileTitleKeepsItsLetterCaseAgainstTheTMDBTitle) {
    // The file title wins if it differs from the TMDB title in letter case alone, after trimming.
    // The stored title takes that role only when no file title is given and the film is the same:
    // THE LONG ROAD then stays, but becomes The Long Road on a match change. A longer title such
    // as The Long Road Home is not equal, so TMDB wins.
    const struct {
        const char* current;
        std::optional<std::string> fileNameTitle;
        Change change;
        const char* stored;
    } cases[] = {
        {"Old Title", "the long road", Change::none, "the long road"},
        {"Old Title", " the long road ", Change::series, "the long road"}, // the file name counts on a match change
        {"THE LONG ROAD", std::nullopt, Change::none, "THE LONG ROAD"},
        {"THE LONG ROAD", std::nullopt, Change::series, "The Long Road"},
        {"the long road", "Another Name", Change::none, "The Long Road"}, // the current title plays no part then
        {"The Long Road Home", std::nullopt, Change::none, "The Long Road"},
    };
    for (const auto& c : cases) {
        TMDBMovieDetail movie = film();
        // The padding has to be removed before both the comparison and the storing; compared as it
        // is, the long road would not match.
        movie.title = " The Long Road ";
        MediaMetadata metadata = filledFilm(c.change);
        metadata.item.title = c.current;
        M::applyFilm(movie, std::nullopt, "GB", metadata, {}, c.fileNameTitle);
        EXPECT_EQ(metadata.item.title, c.stored) << c.current << " / " << c.fileNameTitle.value_or("-");
    }
}

TEST(TMDBFilmWrite, TheTMDBSynopsisIsACandidateEvenWhenTheSummaryIsProtected) {
    const SourceSynopsis fresh{"tmdb", "TMDB", "A hacker learns the truth.", std::nullopt};
    const SourceSynopsis local{"nfo", "NFO", "Local text", std::nullopt};

    MediaMetadata open = filledFilm(Change::none);
    // The choice starts on the local text. As the summary is not protected, the write moves the
    // choice to TMDB together with the summary, so both refer to the same text.
    open.synopsisState.activeSelection = SynopsisChoice::source("nfo");
    M::applyFilm(film(), std::nullopt, "GB", open, {}, std::nullopt);
    EXPECT_EQ(open.synopsisState.candidates, (std::vector<SourceSynopsis>{local, fresh})); // in place of the old one
    EXPECT_EQ(open.synopsisState.activeSelection, SynopsisChoice::source("tmdb"));
    EXPECT_EQ(open.item.summary, "A hacker learns the truth.");

    MediaMetadata handEdited = filledFilm(Change::series);
    // Protecting the summary holds back the text and the choice, but not the candidate list, so
    // the fresh overview can still be picked later. This is so even on a match change, and the
    // local candidate stays too.
    handEdited.synopsisState.activeSelection = SynopsisChoice::manualEdit();
    M::applyFilm(film(), std::nullopt, "GB", handEdited, {Key::summary}, std::nullopt);
    EXPECT_EQ(handEdited.synopsisState.candidates, (std::vector<SourceSynopsis>{local, fresh}));
    EXPECT_EQ(handEdited.synopsisState.activeSelection, SynopsisChoice::manualEdit());
    EXPECT_EQ(handEdited.item.summary, "Old summary");
}

TEST(TMDBFilmWrite, AMatchChangeToAFilmWithoutOverviewLeavesNoTMDBSynopsis) {
    TMDBMovieDetail movie = film();
    movie.overview = "";
    MediaMetadata metadata = filledFilm(Change::series);
    // Text about the previous film must not remain, whether as a candidate, as the summary or in
    // composed form. The local candidate does not come from TMDB and survives. With the composed
    // text gone, its selection would point at nothing, so the choice falls back to a manual edit
    // and not to the candidate that is left.
    metadata.synopsisState.composed = ComposedSynopsis{.text = "Composed", .modelID = "m"};
    metadata.synopsisState.activeSelection = SynopsisChoice::composed();
    M::applyFilm(movie, std::nullopt, "GB", metadata, {}, std::nullopt);
    EXPECT_EQ(metadata.synopsisState.candidates,
              (std::vector<SourceSynopsis>{{"nfo", "NFO", "Local text", std::nullopt}}));
    EXPECT_EQ(metadata.synopsisState.composed, std::nullopt);
    EXPECT_EQ(metadata.synopsisState.activeSelection, SynopsisChoice::manualEdit());
    EXPECT_EQ(metadata.item.summary, std::nullopt);
}

TEST(TMDBFilmWrite, TheCastIsTheFirstTwentyByBillingOrder) {
    TMDBMovieDetail movie = film();
    std::vector<TMDBCastItem> cast;
    for (int i = 0; i < 35; ++i) {
        // Billing runs against the list order: index 34 has order 0 and index 0 has order 34.
        // Orders 0 to 19 are therefore indices 34 down to 15. Cutting the list before sorting it
        // would keep actors 0 to 19.
        cast.push_back(TMDBCastItem{.id = i, .name = "Actor " + std::to_string(i), .order = 34 - i});
    }
    movie.credits->cast = cast;
    MediaMetadata metadata = filledFilm(Change::none);
    M::applyFilm(movie, std::nullopt, "GB", metadata, {}, std::nullopt);
    // A fatal check, since front and back on an empty vector are undefined.
    ASSERT_EQ(metadata.item.cast.size(), 20u);
    EXPECT_EQ(metadata.item.cast.front().actor, "Actor 34");
    EXPECT_EQ(metadata.item.cast.back().actor, "Actor 15");

    // A protected cast only takes missing picture addresses, from those twenty.
    MediaMetadata edited = filledFilm(Change::none);
    // ACTOR 20 matches despite its letter case and gets a picture. Actor 3 has order 31, outside
    // the first twenty, and gets none. Actor 21 has an address of its own, which is not replaced.
    // The spelling, the role and the order of the entries stay as they were edited.
    edited.item.cast = {{.actor = "ACTOR 20", .character = "Mine"}, {.actor = "Actor 3"},
                        {.actor = "Actor 21", .thumbURL = "https://example.com/own.jpg"}};
    // The film got a copy of the list without pictures above, so the list has to be assigned again
    // after this loop. The path is built from the id, which equals the index: actor 20 gets
    // /p20.jpg.
    for (auto& entry : cast) entry.profilePath = "/p" + std::to_string(entry.id) + ".jpg";
    movie.credits->cast = cast;
    M::applyFilm(movie, std::nullopt, "GB", edited, {Key::cast}, std::nullopt);
    EXPECT_EQ(edited.item.cast,
              (std::vector<CastMember>{
                  {.actor = "ACTOR 20", .character = "Mine", .thumbURL = "https://image.tmdb.org/t/p/w185/p20.jpg"},
                  {.actor = "Actor 3"},
                  {.actor = "Actor 21", .thumbURL = "https://example.com/own.jpg"},
              }));
    EXPECT_EQ(edited.item.castArranged, true);
}

TEST(TMDBFilmWrite, AProtectedExternalIDsKeepsEvenTheTMDBIdentifier) {
    MediaMetadata metadata = filledFilm(Change::series);
    // The protected key holds back the whole set of identifiers, while unprotected fields are
    // still open to values from film 603. The stored 604 is what the later match test compares
    // with.
    M::applyFilm(film(), std::nullopt, "GB", metadata, {Key::externalIDs}, std::nullopt);
    EXPECT_EQ(metadata.externalIDs.tmdb, "604");
    EXPECT_TRUE(M::isFilmMatchChange(603, metadata)); // the next write is still a match change
}

// The id is that of the collection film() belongs to. The name differs from the one in the film
// answer by its ending, which shows the source a title came from, and its padding has to be
// trimmed. The number of parts is the length of the list, here 3.
TMDBCollectionDetail collectionDetail() {
    return TMDBCollectionDetail{
        .id = 2344,
        .name = " The Matrix Collection (Detail) ",
        .overview = "The Matrix films.",
        .parts = std::vector<TMDBCollectionPart>{{.id = 603}, {.id = 604}, {.id = 605}},
    };
}

TEST(TMDBFilmWrite, TheCollectionLevelIsRebuiltCompletedOrLeftByItsKeys) {
    // A missing parts list leaves the count unknown, so a stored 9 may stay for the same film. The
    // blank overview does the same for the summary.
    const auto withoutParts = [] {
        TMDBCollectionDetail d = collectionDetail();
        d.parts = std::nullopt;
        d.overview = " ";
        return d;
    }();
    // An empty list is a known count of 0, unlike a missing one. The blank name makes the title
    // fall back to the collection name in the film answer.
    const auto emptyParts = [] {
        TMDBCollectionDetail d = collectionDetail();
        d.parts = std::vector<TMDBCollectionPart>{};
        d.name = " ";
        return d;
    }();
    // One copy serves both kinds of change, since filledFilm varies only the identifier of the
    // film and not its collection level.
    const CollectionMetadata old = *filledFilm(Change::none).collection;
    // The parameters are the parts that differ between cases. What is not set here has to be gone,
    // such as the old collection genre, even without a match change. The identifier moves from
    // 2000 to 2344.
    const auto rebuilt = [](std::string title, std::optional<std::string> sortTitle, std::optional<std::string> summary,
                            std::optional<std::int64_t> parts) {
        return CollectionMetadata{
            .isFilmCollection = true,
            .title = std::move(title),
            .sortTitle = std::move(sortTitle),
            .summary = std::move(summary),
            .totalParts = parts,
            .externalIDs = ExternalIDs{.tmdb = "2344"},
        };
    };
    // For the same film, a missing detail leaves the old summary and the 9 parts. On a match
    // change they are cleared unless their own keys protect them, and the sort title goes. A film
    // outside a collection keeps the old level for the same film and loses it on a match change. A
    // protected title guards the level as a whole: it is not rebuilt, not removed, and not created
    // where there was none.
    const struct {
        const char* name;
        bool inCollection;
        std::optional<TMDBCollectionDetail> detail;
        bool hasCollectionLevel;
        std::set<Key> edited;
        Change change;
        std::optional<CollectionMetadata> expected;
    } cases[] = {
        {"detail, no change", true, collectionDetail(), true, {}, Change::none,
         rebuilt("The Matrix Collection (Detail)", "Collection, Old", "The Matrix films.", 3)},
        {"detail, match change", true, collectionDetail(), true, {}, Change::series,
         rebuilt("The Matrix Collection (Detail)", std::nullopt, "The Matrix films.", 3)},
        {"no detail keeps summary and parts", true, std::nullopt, true, {}, Change::none,
         rebuilt("The Matrix Collection", "Collection, Old", "Old collection summary", 9)},
        {"no detail on a match change", true, std::nullopt, true, {}, Change::series,
         rebuilt("The Matrix Collection", std::nullopt, std::nullopt, std::nullopt)},
        {"no parts list, no change", true, withoutParts, true, {}, Change::none,
         rebuilt("The Matrix Collection (Detail)", "Collection, Old", "Old collection summary", 9)},
        {"no parts list, match change", true, withoutParts, true, {}, Change::series,
         rebuilt("The Matrix Collection (Detail)", std::nullopt, std::nullopt, std::nullopt)},
        {"empty parts list, blank name", true, emptyParts, false, {}, Change::none,
         rebuilt("The Matrix Collection", std::nullopt, "The Matrix films.", 0)},
        {"protected summary and parts", true, collectionDetail(), true,
         {Key::seriesSummary, Key::seriesTotalParts}, Change::series,
         rebuilt("The Matrix Collection (Detail)", std::nullopt, "Old collection summary", 9)},
        {"film without collection", false, collectionDetail(), true, {}, Change::none, old},
        {"film without collection, match change", false, collectionDetail(), true, {}, Change::series, std::nullopt},
        {"film without collection, title protected", false, std::nullopt, true, {Key::collectionTitle},
         Change::series, old},
        {"title protected, no collection level", true, collectionDetail(), false, {Key::collectionTitle},
         Change::none, std::nullopt},
        {"title protected, match change", true, collectionDetail(), true, {Key::collectionTitle}, Change::series,
         old},
    };
    for (const auto& c : cases) {
        TMDBMovieDetail movie = film();
        // Some of these cases still pass a detail, which must then have no effect: whether the
        // film is in a collection is read from the film answer.
        if (!c.inCollection) movie.belongsToCollection = std::nullopt;
        MediaMetadata metadata = filledFilm(c.change);
        if (!c.hasCollectionLevel) metadata.collection = std::nullopt;
        M::applyFilm(movie, c.detail, "GB", metadata, c.edited, std::nullopt);
        EXPECT_EQ(metadata.collection, c.expected) << c.name;
    }

    // With the title protected, only what the collection level lacks is filled in;
    // an empty summary counts as present.
    MediaMetadata metadata = filledFilm(Change::none);
    metadata.collection->summary = "";
    metadata.collection->totalParts = std::nullopt;
    metadata.collection->externalIDs.tmdb = std::nullopt;
    M::applyFilm(film(), collectionDetail(), "GB", metadata, {Key::collectionTitle}, std::nullopt);
    // Built on the old level, so the title, sort title and genres are expected unchanged. The two
    // real gaps are filled with 3 parts and the identifier 2344.
    CollectionMetadata completed = old;
    completed.summary = "";
    completed.totalParts = 3;
    completed.externalIDs.tmdb = "2344";
    EXPECT_EQ(metadata.collection, completed);
}

TEST(TMDBFilmWrite, AFilmExtraTakesItsParentFilm) {
    // The old reference has season and episode numbers, which have no place under a film and must
    // be gone after the write. The date is emptied so that the extra can take one from its parent.
    const auto extra = [](Change change) {
        MediaMetadata metadata = filledFilm(change);
        const ParentRef old{.title = "Old", .year = 1990, .seasonNumber = 1, .episodeNumber = 2};
        metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::featurette, old);
        metadata.item.releaseDate = std::nullopt;
        return metadata;
    };
    TMDBMovieDetail movie = film();
    // The year differs from the 1999 of film() and the 1990 of the old state, so a 2004 in the
    // result can only come from this answer.
    movie.releaseDate = "2004-05-14";

    MediaMetadata first = extra(Change::none);
    // No key protects what an extra takes from its parent but the collection title and the date.
    std::set<Key> edited;
    // The summary and the part count of the collection are in this set, and the level is still
    // rebuilt from the detail. The same two keys hold their values back in applyFilm.
    for (const Key key : allCases<Key>()) {
        if (key != Key::releaseDate && key != Key::collectionTitle) edited.insert(key);
    }
    M::applyExtraParentFilm(movie, collectionDetail(), first, edited);
    EXPECT_EQ(first.kind, MediaKind::extra(ExtraScope::film, ExtraCategory::featurette,
                                           ParentRef{.title = "The Matrix", .year = 2004}));
    // The extra takes the year alone, not the month and day of the film.
    EXPECT_EQ(first.item.releaseDate, PartialDate{.year = 2004});
    // The IMDb and TVDB identifiers of the film are not copied, as they would name the film and
    // not the extra. For the same film the extra keeps its own.
    EXPECT_EQ(first.externalIDs, (ExternalIDs{"603", "tt0000001", "1", {{"bbc", "b000"}}}));
    // The sort title is gone although the film is the same; applyFilm keeps it in that case.
    EXPECT_EQ(first.collection, (CollectionMetadata{
                                    .isFilmCollection = true,
                                    .title = "The Matrix Collection (Detail)",
                                    .summary = "The Matrix films.",
                                    .totalParts = 3,
                                    .externalIDs = ExternalIDs{.tmdb = "2344"},
                                }));
    // Title and cast describe the extra itself, so the parent film does not replace them.
    EXPECT_EQ(first.item.title, "Old Title");
    EXPECT_EQ(first.item.cast, filledFilm(Change::none).item.cast);

    MediaMetadata dated = extra(Change::none);
    // While the parent film stays the same, a date the extra already has is kept, even though the
    // film answer offers 2004. The protected collection title again guards the whole level.
    dated.item.releaseDate = PartialDate{2010, 1, 2};
    M::applyExtraParentFilm(movie, std::nullopt, dated, {Key::collectionTitle});
    EXPECT_EQ(dated.item.releaseDate, (PartialDate{2010, 1, 2}));
    EXPECT_EQ(dated.collection, filledFilm(Change::none).collection);

    MediaMetadata changed = extra(Change::series);
    // On a match change the date of the extra is cleared as well. The film date is unreadable
    // here, so no year takes its place, neither in the date nor in the parent reference.
    changed.item.releaseDate = PartialDate{2010, 1, 2};
    movie.releaseDate = "unknown";
    movie.belongsToCollection = std::nullopt;
    // Protecting the identifiers has no effect on this call, unlike on applyFilm. They are
    // replaced whole, so the bbc entry goes and only 603 is left.
    M::applyExtraParentFilm(movie, std::nullopt, changed, {Key::externalIDs});
    // Reading the reference through asExtra relies on the kind still being an extra after the
    // write.
    EXPECT_EQ(changed.kind.asExtra()->parentRef, (ParentRef{.title = "The Matrix"}));
    EXPECT_EQ(changed.item.releaseDate, std::nullopt);
    EXPECT_EQ(changed.externalIDs, ExternalIDs{.tmdb = "603"});
    EXPECT_EQ(changed.collection, std::nullopt);

    MediaMetadata notAnExtra = filledFilm(Change::series);
    // The stored 604 makes this a match change, and no key is protected, so the film kind alone
    // keeps the metadata as it was.
    M::applyExtraParentFilm(movie, collectionDetail(), notAnExtra, {});
    EXPECT_EQ(notAnExtra, filledFilm(Change::series));
}

} // namespace
} // namespace tessary

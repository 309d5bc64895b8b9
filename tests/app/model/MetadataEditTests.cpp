/*
 * Applies edits from tables of cases and compares the complete metadata afterwards, so a change to
 * a field the edit should leave alone fails as well. Many cases go through a TessaryModel holding
 * a failed or finished file, by updateMetadata or setKind, and also check the recorded field keys,
 * the status and the error texts. Season numbers and ratings are tested on plain values, without a
 * model. Expected metadata is mostly the start with a small change applied, so a row states just
 * the difference. Setting new items replaces the queue, which is why the tests take the file's ID
 * from the fixture again after it.
 */
#include "EditingTestSupport.hpp"

#include "model/InspectorFieldEditing.hpp"
#include "model/MetadataEdit.hpp"

#include <gtest/gtest.h>

// The one edit rule of a queued file's details and the edits the inspector hands it.
namespace tessary {
namespace {

using namespace EditingTestSupport;
using Key = MetadataFieldKey;
namespace Edits = MetadataEdits;

// Lets a table row state a film's starting point inline, as the one difference from a plain film.
MediaMetadata filmWith(const std::function<void(MediaMetadata&)>& change) {
    MediaMetadata metadata = film("Heat");
    change(metadata);
    return metadata;
}

// Season 2 episode 5 of a series that also keeps a name and a summary for season 2 in its own
// maps. Season edits have to change both places, and these entries make a forgotten one visible.
MediaMetadata seriesEpisode() {
    MediaMetadata metadata = episode(series("Show", "tv/42"), 2, 5);
    metadata.collection->namedSeasons[2] = "Season 2";
    metadata.collection->seasonSummaries[2] = "Old season text";
    return metadata;
}

// The expected result is a change to the start, not a finished value, so fields a row does not
// mention are expected to stay as they were.
struct EditRow {
    std::string name;
    MediaMetadata start;
    MetadataEdit edit;
    std::function<void(MediaMetadata&)> expected; // applied to start
    // Empty for an edit that records no key, as with an extra's category.
    std::optional<Key> key;
};

// Each row on a failed file: the change, the key recorded, and the file ready
// again with its error title and message cleared but its technical details kept.
TEST(MetadataEdits, EachEditChangesItsFieldRecordsItsKeyAndReadiesTheFile) {
    const MediaMetadata plain = film("Heat");
    // Has an ID and a cast beside its title, so a rename that rebuilt the collection would lose
    // them and fail.
    const MediaMetadata filmInCollection = filmWith([](MediaMetadata& m) {
        m.collection = CollectionMetadata{.isFilmCollection = true, .title = "Saga"};
        m.collection->externalIDs.tmdb = "collection/10";
        m.collection->cast = {CastMember{.actor = "A"}};
    });
    // Has both an edition and a version label, so editing one shows whether the other survives.
    const MediaMetadata labelledFilm = filmWith([](MediaMetadata& m) { m.kind = MediaKind::film("Extended", "4K"); });
    MediaMetadata alternateCut = seriesEpisode();
    alternateCut.kind = MediaKind::tvAlternateCut("Broadcast");
    // An extra with the scope of a season and a parent, both of which a change of category must
    // keep.
    MediaMetadata seasonExtra = plain;
    seasonExtra.kind = MediaKind::extra(ExtraScope::season, ExtraCategory::other, ParentRef{.title = "Show"});
    // B stands before A, so an edit that sorted the cast would show.
    const std::vector<CastMember> cast{CastMember{.actor = "B", .character = "Bee"}, CastMember{.actor = "A"}};
    // Has a year and a month but no day, and must be stored that way.
    const PartialDate date{.year = 1995, .month = 12};

    // Blank text means spaces, tabs or a no-break space, and it removes an optional field: two
    // spaces clear the original title. Other text is stored untrimmed, so \" A tale \" keeps its
    // spaces, and a line break counts as text. The title and the series name are kept even when
    // blank. Some rows, such as the empty list of producers, change nothing and still expect their
    // key.
    const std::vector<EditRow> rows{
        {"empty title", plain, Edits::title(""), [](MediaMetadata& m) { m.item.title = ""; }, Key::title},
        {"title kept as typed", plain, Edits::title(" Heat \t"), [](MediaMetadata& m) { m.item.title = " Heat \t"; },
         Key::title},
        {"original title of two spaces", filmWith([](MediaMetadata& m) { m.item.originalTitle = "Chaleur"; }),
         Edits::originalTitle("  "), [](MediaMetadata& m) { m.item.originalTitle.reset(); }, Key::originalTitle},
        {"a line break is not white space", plain, Edits::originalTitle("\n"),
         [](MediaMetadata& m) { m.item.originalTitle = "\n"; }, Key::originalTitle},
        {"sort title of a tab", filmWith([](MediaMetadata& m) { m.item.sortTitle = "Heat"; }), Edits::sortTitle("\t"),
         [](MediaMetadata& m) { m.item.sortTitle.reset(); }, Key::sortTitle},
        {"tagline untrimmed", plain, Edits::tagline(" A tale "), [](MediaMetadata& m) { m.item.tagline = " A tale "; },
         Key::tagline},
        {"synopsis typed", plain, Edits::summary("Typed."),
         [](MediaMetadata& m) {
             // Typed text also moves the active synopsis to the manual one; otherwise the state
             // would go on naming a source for text that is not the source's.
             m.item.summary = "Typed.";
             m.synopsisState.activeSelection = SynopsisChoice::manualEdit();
         },
         Key::summary},
        {"studio of a no-break space", filmWith([](MediaMetadata& m) { m.item.studio = "Warner"; }),
         Edits::studio("\u00A0"), [](MediaMetadata& m) { m.item.studio.reset(); }, Key::studio},
        {"file's IMDb id", plain, Edits::identifier(Edits::Identifier::imdb, "tt0113277"),
         [](MediaMetadata& m) { m.externalIDs.imdb = "tt0113277"; }, Key::externalIDs},
        {"file's blank TMDB id", filmWith([](MediaMetadata& m) { m.externalIDs.tmdb = "movie/949"; }),
         Edits::identifier(Edits::Identifier::tmdb, " "), [](MediaMetadata& m) { m.externalIDs.tmdb.reset(); },
         Key::externalIDs},
        {"collection id makes a film collection", plain,
         Edits::collectionIdentifier(Edits::Identifier::tmdb, "collection/10"),
         [](MediaMetadata& m) {
             // An ID needs a collection to sit in, so one with an empty title is made. The file's
             // kind decides which sort: a film gets a film collection.
             m.collection = CollectionMetadata{.isFilmCollection = true, .title = ""};
             m.collection->externalIDs.tmdb = "collection/10";
         },
         Key::externalIDs},
        {"series id makes a series", episode(std::nullopt, 1),
         Edits::collectionIdentifier(Edits::Identifier::tvdb, "81189"),
         [](MediaMetadata& m) {
             // The same edit on an episode makes a series instead of a film collection.
             m.collection = CollectionMetadata{.isFilmCollection = false, .title = ""};
             m.collection->externalIDs.tvdb = "81189";
         },
         Key::externalIDs},
        {"collection id taken as passed", filmInCollection,
         Edits::collectionIdentifier(Edits::Identifier::tmdb, std::nullopt),
         [](MediaMetadata& m) { m.collection->externalIDs.tmdb.reset(); }, Key::externalIDs},
        {"genres", plain, Edits::genres({"Crime", "Drama"}),
         [](MediaMetadata& m) { m.item.genres = {"Crime", "Drama"}; }, Key::genres},
        {"directors", plain, Edits::directors({"Michael Mann"}),
         [](MediaMetadata& m) { m.item.directors = {"Michael Mann"}; }, Key::directors},
        {"writers", plain, Edits::writers({"W"}), [](MediaMetadata& m) { m.item.writers = {"W"}; }, Key::writers},
        {"producers", plain, Edits::producers({}), [](MediaMetadata&) {}, Key::producers},
        {"release date", plain, Edits::releaseDate(date), [&](MediaMetadata& m) { m.item.releaseDate = date; },
         Key::releaseDate},
        {"episode number removed", seriesEpisode(), Edits::episodeNumber(std::nullopt),
         [](MediaMetadata& m) { m.item.episodeNumber.reset(); }, Key::episodeNumber},
        {"season number", seriesEpisode(), Edits::seasonNumber(0),
         [](MediaMetadata& m) { m.season->number = 0, m.season->title = "Specials"; }, Key::seasonNumber},
        {"edition keeps the version label", labelledFilm, Edits::edition("Theatrical"),
         [](MediaMetadata& m) { m.kind = MediaKind::film("Theatrical", "4K"); }, Key::edition},
        {"blank edition", labelledFilm, Edits::edition(" "),
         [](MediaMetadata& m) { m.kind = MediaKind::film(std::nullopt, "4K"); }, Key::edition},
        {"film's version label keeps the edition", labelledFilm, Edits::filmVersionLabel("IMAX"),
         [](MediaMetadata& m) { m.kind = MediaKind::film("Extended", "IMAX"); }, Key::versionLabel},
        {"alternate cut's label is its note too", alternateCut, Edits::alternateCutVersionLabel("Uncut "),
         [](MediaMetadata& m) {
             // An alternate cut holds its label twice, in the kind and as the version note, and
             // the two must stay equal. The trailing space is kept in both.
             m.kind = MediaKind::tvAlternateCut("Uncut ");
             m.item.versionNote = "Uncut ";
         },
         Key::versionLabel},
        {"blank collection name removes it whole", filmInCollection, Edits::filmCollectionName(" \t"),
         [](MediaMetadata& m) { m.collection.reset(); }, Key::collectionTitle},
        {"collection name makes one", plain, Edits::filmCollectionName("Saga "),
         [](MediaMetadata& m) { m.collection = CollectionMetadata{.isFilmCollection = true, .title = "Saga "}; },
         Key::collectionTitle},
        {"collection renamed", filmInCollection, Edits::filmCollectionName("Saga II"),
         [](MediaMetadata& m) { m.collection->title = "Saga II"; }, Key::collectionTitle},
        {"blank series name kept", seriesEpisode(), Edits::seriesName(" "),
         [](MediaMetadata& m) { m.collection->title = " "; }, Key::collectionTitle},
        {"series name makes a series", episode(std::nullopt, 1), Edits::seriesName("Show"),
         [](MediaMetadata& m) { m.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"}; },
         Key::collectionTitle},
        {"extra's category keeps scope and parent", seasonExtra, Edits::extraCategory(ExtraCategory::trailer),
         [](MediaMetadata& m) { m.kind.asExtra()->category = ExtraCategory::trailer; }, std::nullopt},
        {"cast", plain, Edits::cast(cast),
         [&](MediaMetadata& m) {
             // The list and its arranged mark are set together, here on the file and further down
             // on the series.
             m.item.cast = cast;
             m.item.castArranged = true;
         },
         Key::cast},
        {"series cast", seriesEpisode(), Edits::seriesCast(cast),
         [&](MediaMetadata& m) {
             m.collection->cast = cast;
             m.collection->castArranged = true;
         },
         Key::seriesCast},
        {"series cast without a series", plain, Edits::seriesCast(cast), [](MediaMetadata&) {}, Key::seriesCast},
        {"series synopsis", seriesEpisode(), Edits::seriesSummary("About"),
         [](MediaMetadata& m) { m.collection->summary = "About"; }, Key::seriesSummary},
        {"season synopsis, also the series' entry", seriesEpisode(), Edits::seasonSummary("Two"),
         [](MediaMetadata& m) {
             // The summary goes to the file's season and to the series' entry under that season's
             // number, here 2. Passing none clears the season's summary and erases the entry,
             // while a file without a season has no place for the text and is left as it was.
             m.season->summary = "Two";
             m.collection->seasonSummaries[2] = "Two";
         },
         Key::seasonSummary},
        {"no season synopsis removes the entry", seriesEpisode(), Edits::seasonSummary(std::nullopt),
         [](MediaMetadata& m) { m.collection->seasonSummaries.erase(2); }, Key::seasonSummary},
        {"season synopsis without a season", plain, Edits::seasonSummary("Two"), [](MediaMetadata&) {},
         Key::seasonSummary},
        {"season name", seriesEpisode(), Edits::seasonTitle("The Heist", 2),
         [](MediaMetadata& m) {
             // A season's name is held in two places as well, so both have to change. In the next
             // row the file has no season, and the name makes one with number 1.
             m.season->title = "The Heist";
             m.collection->namedSeasons[2] = "The Heist";
         },
         Key::seasonTitle},
        {"season name on a file without a season", episode(series("Show"), std::nullopt),
         Edits::seasonTitleOfNewSeason("Pilot"),
         [](MediaMetadata& m) { m.season = SeasonMetadata{.number = 1, .title = "Pilot"}; }, Key::seasonTitle},
    };
    // One model serves all rows; putting a new failed file in the queue for each keeps the keys
    // and status of one row out of the next.
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        model.setItems({failed("file", row.start)});
        model.updateMetadata(fixture.at(0).id, row.edit);
        MediaMetadata expected = row.start;
        row.expected(expected);
        const QueuedFileItem& file = fixture.at(0);
        EXPECT_EQ(file.metadata, expected);
        // The whole set is compared, so a key recorded by mistake beside the right one fails too.
        EXPECT_EQ(file.editedFields, row.key ? std::set{*row.key} : std::set<Key>{});
        EXPECT_EQ(file.status, QueuedFileStatus::ready);
        EXPECT_EQ(file.errorTitle, std::nullopt);
        EXPECT_EQ(file.errorMessage, std::nullopt);
        // The failed helper gives the file its error texts. The title and message go when the file
        // is ready again, while the technical details stay.
        EXPECT_EQ(file.errorTechnicalDetails, "ENOSPC");
    }
}

// A title that merely names the number follows the new number, and a title of its own stays.
// \"Season One\" at number 1 becomes \"Season 2\", \"The Heist\" is kept, and so is \"season 1\",
// since the comparison minds the case. Number 0 is titled \"Specials\", a missing season is made,
// and a summary survives the change.
TEST(MetadataEdits, SeasonNumberKeepsATitleOfItsOwn) {
    struct Row {
        std::optional<SeasonMetadata> season;
        std::int64_t number;
        std::optional<SeasonMetadata> expected;
    };
    const std::vector<Row> rows{
        {std::nullopt, 3, SeasonMetadata{.number = 3, .title = "Season 3"}},
        {std::nullopt, 0, SeasonMetadata{.number = 0, .title = "Specials"}},
        {SeasonMetadata{.number = 0, .title = "Specials", .summary = "S"}, 4,
         SeasonMetadata{.number = 4, .title = "Season 4", .summary = "S"}},
        {SeasonMetadata{.number = 1, .title = "Season One"}, 2, SeasonMetadata{.number = 2, .title = "Season 2"}},
        {SeasonMetadata{.number = 1, .title = "The Heist"}, 2, SeasonMetadata{.number = 2, .title = "The Heist"}},
        {SeasonMetadata{.number = 1, .title = "season 1"}, 2, SeasonMetadata{.number = 2, .title = "season 1"}},
    };
    for (const Row& row : rows) {
        // applySeasonNumber changes its argument in place, so it gets a copy of the row's season.
        std::optional<SeasonMetadata> season = row.season;
        InspectorFieldEditing::applySeasonNumber(row.number, season);
        EXPECT_EQ(season, row.expected);
    }
}

// An edit that changes nothing still records its key and readies the file;
// only a finished or failed file changes status. One signal per edit.
TEST(MetadataEdits, TheRuleHoldsWhateverTheEditChanged) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    model.setItems({
        failed("reading", film("Heat"), QueuedFileStatus::reading),
        failed("ready", film("Heat"), QueuedFileStatus::ready),
        failed("writing", film("Heat"), QueuedFileStatus::writing),
        failed("finished", film("Heat"), QueuedFileStatus::finished),
        failed("failed", film("Heat"), QueuedFileStatus::failed),
    });
    QSignalSpy changes(&model, &TessaryModel::itemsChanged);
    // Goes over a QueuedFiles made before the loop, because each edit changes the model's own
    // items.
    for (const QueuedFileItem& file : QueuedFiles(model.items())) {
        // The title is already Heat, so the metadata stays equal and what is left to see is the
        // rule itself: the key, the status and the signal.
        model.updateMetadata(file.id, Edits::title("Heat"));
    }
    // Five edits give five signals, though none of them changed a value.
    EXPECT_EQ(changes.count(), 5);
    // In queue order. The first three files keep their status and with it their error title; the
    // finished and the failed one become ready, which is why the check below splits at index 3.
    const std::vector<QueuedFileStatus> expected{QueuedFileStatus::reading, QueuedFileStatus::ready,
                                                 QueuedFileStatus::writing, QueuedFileStatus::ready,
                                                 QueuedFileStatus::ready};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const QueuedFileItem& file = fixture.at(index);
        SCOPED_TRACE(file.url.string());
        EXPECT_EQ(file.metadata, film("Heat"));
        EXPECT_EQ(file.editedFields, std::set{Key::title});
        EXPECT_EQ(file.status, expected[index]);
        // Only a file made ready again loses its error texts.
        EXPECT_EQ(file.errorTitle.has_value(), index < 3);
    }

    // A file that has left the queue: nothing, not even a signal.
    const UUID gone = UUID::random();
    // Drops the five signals counted above, so the zero below speaks for the calls that follow.
    changes.clear();
    model.updateMetadata(gone, Edits::title("Other"));
    model.selectSynopsisSource("tmdb", gone);
    model.setKind(MediaKind::PickerKind::episode, gone);
    model.setSharedSummary("Text", TessaryModel::SharedSummaryLevel::series, gone);
    model.setSharedSeasonTitle("Name", gone);
    EXPECT_EQ(changes.count(), 0);
}

// The active selection says where the summary comes from. Typing sets it to the manual edit, while
// picking a source copies that source's text into the summary and names the source.
TEST(MetadataEdits, TypingASynopsisOrChoosingASourceDecidesTheActiveOne) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    MediaMetadata metadata = film("Heat");
    metadata.synopsisState.candidates = {
        SourceSynopsis{.sourceID = "tmdb", .sourceName = "TMDB", .text = "From TMDB.", .detailLabel = std::nullopt},
        SourceSynopsis{.sourceID = "nfo", .sourceName = "NFO", .text = "From the NFO.", .detailLabel = std::nullopt},
    };
    // Starts on a source, so the switch to the manual edit after typing can be seen.
    metadata.synopsisState.activeSelection = SynopsisChoice::source("tmdb");
    model.setItems({failed("heat", metadata, QueuedFileStatus::finished)});
    const UUID id = fixture.at(0).id;

    // An unknown source changes nothing at all, status included.
    QSignalSpy changes(&model, &TessaryModel::itemsChanged);
    // Not among the two candidates. The file is finished, so an edit that got as far as the common
    // rule would make it ready and be noticed.
    model.selectSynopsisSource("plex", id);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(fixture.at(0).metadata, metadata);
    EXPECT_EQ(fixture.at(0).status, QueuedFileStatus::finished);
    EXPECT_TRUE(fixture.at(0).editedFields.empty());

    model.updateMetadata(id, Edits::summary("Typed."));
    EXPECT_EQ(fixture.at(0).metadata.synopsisState.activeSelection, SynopsisChoice::manualEdit());

    // Queues the edited metadata again as a failed file, with the manual edit still active. The
    // summary key found below therefore comes from picking the source, not from the typing before
    // it, and the error texts are there to be cleared.
    model.setItems({failed("heat", fixture.at(0).metadata, QueuedFileStatus::failed)});
    model.selectSynopsisSource("nfo", fixture.at(0).id);
    const QueuedFileItem& file = fixture.at(0);
    EXPECT_EQ(file.metadata.item.summary, "From the NFO.");
    EXPECT_EQ(file.metadata.synopsisState.activeSelection, SynopsisChoice::source("nfo"));
    // Picking a source counts as an edit of the summary and records the same key as typing one.
    EXPECT_EQ(file.editedFields, std::set{Key::summary});
    EXPECT_EQ(file.status, QueuedFileStatus::ready);
    EXPECT_EQ(file.errorTitle, std::nullopt);
    EXPECT_EQ(file.errorTechnicalDetails, "ENOSPC");
}

// Changing the country keeps a code that the new country's system has: PG stays from GB to US, 12A
// is dropped. A country without a system cannot rule a code out, so 12A stays with SE. A rating
// left with neither code nor country is removed altogether.
TEST(MetadataEdits, TheRatingsCountryAndCodeFollowTheRatingSystems) {
    using Rating = std::optional<ContentRating>;
    // An absent country and an empty one are different values here, so a row can require the
    // country to be gone and not just blank.
    const auto rated = [](std::string code, std::optional<std::string> country) -> Rating {
        return ContentRating{.code = std::move(code), .country = std::move(country)};
    };
    struct Row {
        std::string name;
        Rating current;
        MetadataEdit edit;
        Rating expected;
    };
    // ratingCountry takes the new country; rating takes a code and the country it was offered
    // under. The offered country counts when there is a code: \"15\" with GB on an unrated file
    // gives both. Without a code the current country is kept, so clearing R with no country of its
    // own leaves nothing, and the offered US is not taken.
    const std::vector<Row> rows{
        {"a code the new country lacks is dropped", rated("12A", "GB"), Edits::ratingCountry("US"), rated("", "US")},
        {"a code the new country has stays", rated("PG", "GB"), Edits::ratingCountry("US"), rated("PG", "US")},
        {"a country without a system keeps the code", rated("12A", "GB"), Edits::ratingCountry("SE"),
         rated("12A", "SE")},
        {"a country with no rating yet", std::nullopt, Edits::ratingCountry("DE"), rated("", "DE")},
        {"no country and no code", rated("", "GB"), Edits::ratingCountry(""), std::nullopt},
        {"no country keeps the code", rated("15", "GB"), Edits::ratingCountry(""), rated("15", std::nullopt)},
        {"a code in the offered country", std::nullopt, Edits::rating("15", "GB"), rated("15", "GB")},
        {"no code keeps the current country", rated("15", "GB"), Edits::rating("", "GB"), rated("", "GB")},
        {"no code and no current country", rated("R", std::nullopt), Edits::rating("", "US"), std::nullopt},
        {"no code and no rating", std::nullopt, Edits::rating("", "GB"), std::nullopt},
        {"an empty offered country is none, not an empty one", std::nullopt, Edits::rating("PG", ""),
         rated("PG", std::nullopt)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MediaMetadata metadata = film("Heat");
        metadata.item.contentRating = row.current;
        // Calls the edit's change function on the metadata directly, as status and error texts
        // play no part in these rules.
        row.edit.change(metadata);
        EXPECT_EQ(metadata.item.contentRating, row.expected);
        // Both ways of editing record the one key of the content rating.
        EXPECT_EQ(row.edit.key, Key::contentRating);
    }
}

// Every choice of the kind picker from every kind: the kind, and the
// collection, season and episode number that follow it; nothing else changes.
TEST(MetadataEdits, TheKindPickerRebuildsTheKind) {
    using Pick = MediaKind::PickerKind;
    // Carries an edition, a label, a collection with an ID, a summary and a cast, so a choice that
    // drops more than it should is caught.
    MediaMetadata filmInCollection = film("Heat");
    filmInCollection.kind = MediaKind::film("Extended", "4K");
    filmInCollection.collection = CollectionMetadata{.isFilmCollection = true, .title = "Saga"};
    filmInCollection.collection->externalIDs.tmdb = "collection/10";
    filmInCollection.item.summary = "Kept.";
    filmInCollection.item.cast = {CastMember{.actor = "A"}};
    const MediaMetadata anEpisode = seriesEpisode();
    // The label stands in the kind and in the version note, the state that editing the label
    // leaves behind.
    MediaMetadata alternateCut = seriesEpisode();
    alternateCut.kind = MediaKind::tvAlternateCut("Extended");
    alternateCut.item.versionNote = "Extended";
    // Has a parent but no collection, season or episode number, so turning it into an episode has
    // to supply all three.
    MediaMetadata filmExtra = film("Making of");
    filmExtra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, ParentRef{.title = "Heat"});
    // Belongs to season 2 of a series but has no episode number, so turning it into an episode
    // needs just the number.
    MediaMetadata seasonExtra = seriesEpisode();
    seasonExtra.kind = MediaKind::extra(ExtraScope::season, ExtraCategory::interview, std::nullopt);
    seasonExtra.item.episodeNumber.reset();

    // Takes the metadata by value, so the shared starting points stay unchanged from row to row.
    const auto with = [](MediaMetadata metadata, const std::function<void(MediaMetadata&)>& change) {
        change(metadata);
        return metadata;
    };
    // Built from the title alone, so the IDs of a former film collection are expected to be gone.
    const auto newSeries = [](std::string title) {
        return CollectionMetadata{.isFilmCollection = false, .title = std::move(title)};
    };
    // The season given to a file that has none. A file that already has season 2 keeps it.
    const SeasonMetadata seasonOne{.number = 1, .title = "Season 1"};
    struct Row {
        std::string name;
        MediaMetadata start;
        Pick choice;
        MediaMetadata expected;
    };
    // Picking a kind sets that kind's defaults even when the file already has the kind. Film to
    // film drops the edition \"Extended\" but keeps the label \"4K\".
    const std::vector<Row> rows{
        {"film to film", filmInCollection, Pick::film,
         with(filmInCollection, [](MediaMetadata& m) { m.kind = MediaKind::film(std::nullopt, "4K"); })},
        {"film to episode", filmInCollection, Pick::episode, with(filmInCollection, [&](MediaMetadata& m) {
             // The film collection turns into a series that keeps the name Saga and loses the ID
             // collection/10, which belonged to the collection. Season and episode start at 1.
             m.kind = MediaKind::episode();
             m.collection = newSeries("Saga");
             m.season = seasonOne;
             m.item.episodeNumber = 1;
         })},
        {"film to extra", filmInCollection, Pick::extra, with(filmInCollection, [](MediaMetadata& m) {
             // An extra made from a film gets the film scope and the default category featurette,
             // and the collection stays.
             m.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::featurette);
         })},
        {"film to alternative version", filmInCollection, Pick::alternativeVersion,
         with(filmInCollection, [](MediaMetadata& m) { m.kind = MediaKind::film("Director's Cut", "4K"); })},
        {"episode to film", anEpisode, Pick::film, with(anEpisode, [](MediaMetadata& m) {
             // A film has no place in a series, so the series and the season go. The episode
             // number 5 stays in the item.
             m.kind = MediaKind::film();
             m.collection.reset();
             m.season.reset();
         })},
        {"episode to episode", anEpisode, Pick::episode, anEpisode},
        {"episode to extra", anEpisode, Pick::extra, with(anEpisode, [](MediaMetadata& m) {
             // An extra made from an episode stays with its series, season and episode number; the
             // kind alone changes.
             m.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::featurette);
         })},
        {"episode to alternative version", anEpisode, Pick::alternativeVersion,
         with(anEpisode, [](MediaMetadata& m) { m.kind = MediaKind::tvAlternateCut("Original Broadcast"); })},
        {"alternate cut to film", alternateCut, Pick::film, with(alternateCut, [](MediaMetadata& m) {
             // The kind alone is reset along with series and season, so the version note
             // \"Extended\" is expected to stay.
             m.kind = MediaKind::film();
             m.collection.reset();
             m.season.reset();
         })},
        {"alternate cut to episode", alternateCut, Pick::episode,
         with(alternateCut, [](MediaMetadata& m) { m.kind = MediaKind::episode(); })},
        {"alternate cut to extra", alternateCut, Pick::extra, with(alternateCut, [](MediaMetadata& m) {
             m.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::featurette);
         })},
        {"alternate cut to alternative version", alternateCut, Pick::alternativeVersion,
         with(alternateCut, [](MediaMetadata& m) { m.kind = MediaKind::tvAlternateCut("Original Broadcast"); })},
        {"film extra to film", filmExtra, Pick::film,
         with(filmExtra, [](MediaMetadata& m) { m.kind = MediaKind::film(); })},
        {"film extra to episode", filmExtra, Pick::episode, with(filmExtra, [&](MediaMetadata& m) {
             m.kind = MediaKind::episode();
             // There is no collection to take a name from, so the series starts with an empty
             // title. The parent's title Heat is not used for it.
             m.collection = newSeries("");
             m.season = seasonOne;
             m.item.episodeNumber = 1;
         })},
        {"film extra to extra", filmExtra, Pick::extra, with(filmExtra, [](MediaMetadata& m) {
             // Picking extra again starts the extra over: the trailer becomes a featurette and the
             // parent is dropped.
             m.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::featurette);
         })},
        {"film extra to alternative version", filmExtra, Pick::alternativeVersion,
         with(filmExtra, [](MediaMetadata& m) { m.kind = MediaKind::film("Director's Cut"); })},
        {"season extra to film", seasonExtra, Pick::film, with(seasonExtra, [](MediaMetadata& m) {
             m.kind = MediaKind::film();
             m.collection.reset();
             m.season.reset();
         })},
        {"season extra to episode", seasonExtra, Pick::episode, with(seasonExtra, [](MediaMetadata& m) {
             // Series and season 2 are already there and stay; the missing episode number becomes
             // 1.
             m.kind = MediaKind::episode();
             m.item.episodeNumber = 1;
         })},
        {"season extra to extra", seasonExtra, Pick::extra, with(seasonExtra, [](MediaMetadata& m) {
             // The scope follows the series side and becomes the episode's, even though the extra
             // belonged to the season before, and the interview becomes a featurette.
             m.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::featurette);
         })},
        {"season extra to alternative version", seasonExtra, Pick::alternativeVersion,
         with(seasonExtra, [](MediaMetadata& m) { m.kind = MediaKind::tvAlternateCut("Original Broadcast"); })},
    };
    EditingModel fixture;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as finished, so the return to ready at the end can be seen in all rows, including
        // the one whose metadata does not change.
        fixture.model->setItems({failed("file", row.start, QueuedFileStatus::finished)});
        fixture.model->setKind(row.choice, fixture.at(0).id);
        EXPECT_EQ(fixture.at(0).metadata, row.expected);
        // Unlike the field edits, a change of kind records no key, though it readies the file in
        // the same way.
        EXPECT_TRUE(fixture.at(0).editedFields.empty());
        EXPECT_EQ(fixture.at(0).status, QueuedFileStatus::ready);
    }
}

} // namespace
} // namespace tessary

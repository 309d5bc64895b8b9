/*
 * Applies shared edits to a queue of near neighbours and checks which files change, how they
 * change, and that the rest stay as they were. The first test runs a table over mixedQueue: each
 * row makes one edit on a named file and turns each expected file into a short string of words,
 * while files not expected are compared with a snapshot. Later tests use the same queue to check
 * the number of change signals and the count given before a choice is made. The last two use small
 * queues of their own to follow a picture into the file's own slot and its series and season
 * bundles.
 */
#include "EditingTestSupport.hpp"

#include <gtest/gtest.h>

#include <map>

// Which queued files an edit of a series, a season or their pictures reaches.
namespace tessary {
namespace {

using namespace EditingTestSupport;
using Key = MetadataFieldKey;
using Scope = TessaryModel::ArtworkPickerTargetScope;
using Level = TessaryModel::SharedSummaryLevel;
using Slot = ArtworkSlotKind;

// Only the last byte varies. The tests use 0 for the picture a file had before and 1 for the one
// being chosen, so the two never compare equal.
ArtworkAsset picture(std::uint8_t mark) {
    return ArtworkAsset{.data = {0xFF, 0xD8, mark}, .mimeType = "image/jpeg", .width = 10, .height = 10,
                        .sourceLabel = std::nullopt};
}

// A queue of every kind of neighbour, by name: episodes of a series with the
// TMDB id "tv/4242" in seasons 1 and 2 and without a season, an episode whose
// series has the bare id "4242" and another title, one with the id behind
// another prefix, a TV alternate cut and an extra of that series, a film,
// episodes of series known only by titles differing in case or a trailing space,
// episodes with no series, and one of another series. All were saved before.
std::vector<QueuedFileItem> mixedQueue() {
    const auto withKind = [](MediaMetadata metadata, MediaKind kind) {
        metadata.kind = std::move(kind);
        return metadata;
    };
    const std::vector<std::pair<std::string, MediaMetadata>> files{
        {"E1", episode(series("Show", "tv/4242"), 2, 1)},
        {"E2", episode(series("Show (US)", "4242"), 2, 2)},
        {"E3", episode(series("Show", "tv/4242"), 1, 1)},
        {"A", withKind(episode(series("Show", "tv/4242"), 2, 1), MediaKind::tvAlternateCut("Extended"))},
        {"X", withKind(episode(series("Show", "tv/4242"), 2), MediaKind::extra(ExtraScope::season,
                                                                               ExtraCategory::featurette))},
        {"F", film("Heat")},
        {"T1", episode(series("Show"), 2, 3)},
        {"T2", episode(series("show"), 2, 4)},
        {"T3", episode(series("Show "), 2, 5)},
        {"N1", episode(std::nullopt, 2, 6)},
        {"N2", episode(std::nullopt, std::nullopt, 7)},
        {"N3", episode(std::nullopt, std::nullopt, 8)},
        {"S0", episode(series("Show", "tv/4242"), std::nullopt, 9)},
        {"P", episode(series("Show", "movie/4242"), 2, 10)},
        {"O", episode(series("Other Show", "tv/99"), 2, 11)},
    };
    std::vector<QueuedFileItem> queue;
    for (const auto& [name, metadata] : files) {
        // Starting as finished makes the step to ready visible, which the state functions below
        // report as proof that an edit took hold.
        QueuedFileItem file = failed(name, metadata, QueuedFileStatus::finished);
        // The old poster sits in all three places, so a replacement or a removal in one of them
        // can be told from the others.
        file.metadata.artwork.poster = picture(0);
        file.metadata.artwork.seriesArt = FolderArtworkBundle{.poster = picture(0)};
        file.metadata.artwork.seasonArt = FolderArtworkBundle{.poster = picture(0)};
        if (file.metadata.season) {
            // An old text is needed for the removal row: without it a season would count as
            // cleared before any edit was made.
            file.metadata.season->summary = "Old";
        }
        if (file.metadata.collection) {
            // The entry for season 2 goes into each series, also on files of season 1 or without a
            // season, so an edit that wrongly spread there would change or remove it.
            file.metadata.collection->seasonSummaries[2] = "Old";
        }
        queue.push_back(std::move(file));
    }
    return queue;
}

// Rows refer to files by this name, and it also serves as the projection when a test searches the
// queue.
std::string nameOf(const QueuedFileItem& file) { return file.url.stem().string(); }

// One edit and its expected reach. The state function is chosen to match the edit and looks only
// at the fields such an edit may touch.
struct ReachRow {
    std::string name;
    std::string on; // the file the edit is made on
    std::function<void(TessaryModel&, const UUID&)> run;
    std::function<std::string(const QueuedFileItem&)> state;
    std::map<std::string, std::string> expected; // the state of each file, "" when left out
};

// Joins the words whose condition holds, in the order given, with single spaces. For example
// {true, "key"}, {false, "text"}, {true, "ready"} gives "key ready", so an expected string has to
// keep the order of the state function.
std::string joined(std::initializer_list<std::pair<bool, const char*>> parts) {
    std::string text;
    for (const auto& [present, word] : parts) {
        if (present) {
            text += text.empty() ? word : std::string(" ") + word;
        }
    }
    return text;
}

bool ready(const QueuedFileItem& file) { return file.status == QueuedFileStatus::ready; }
bool keyed(const QueuedFileItem& file, Key key) { return file.editedFields.contains(key); }

// A file without a series can still get the key: with no collection to hold the text, N1 ends as
// "key ready".
std::string seriesSummaryState(const QueuedFileItem& file) {
    const auto& collection = file.metadata.collection;
    return joined({{keyed(file, Key::seriesSummary), "key"},
                   {collection && collection->summary == "About the show", "text"},
                   {ready(file), "ready"}});
}

// The synopsis lives in two places, which get separate words: "text" for the file's own season and
// "entry" for the series' map under season 2. Removal is reported for each place only if its
// holder exists, so a file without a season never says "removed". An old value that is still there
// gives no word at all.
std::string seasonSummaryState(const QueuedFileItem& file) {
    const auto& collection = file.metadata.collection;
    const auto& season = file.metadata.season;
    return joined({{keyed(file, Key::seasonSummary), "key"},
                   {season && season->summary == "Season two", "text"},
                   {collection && collection->seasonSummaries.contains(2) &&
                        collection->seasonSummaries.at(2) == "Season two",
                    "entry"},
                   {season && !season->summary, "removed"},
                   {collection && !collection->seasonSummaries.contains(2), "entry removed"},
                   {ready(file), "ready"}});
}

// "title" is the name on the file's own season, "named" the series' record of what season 2 is
// called. A file of another season can have the second without the first.
std::string seasonNameState(const QueuedFileItem& file) {
    const auto& collection = file.metadata.collection;
    return joined({{keyed(file, Key::seasonTitle), "key"},
                   {file.metadata.season && file.metadata.season->title == "The Heist", "title"},
                   {collection && collection->namedSeasons.contains(2) &&
                        collection->namedSeasons.at(2) == "The Heist",
                    "named"},
                   {ready(file), "ready"}});
}

const std::vector<CastMember> newCast{CastMember{.actor = "Ann", .character = "Lead"}};

// The cast counts only if it equals the new list and is marked as arranged; one without the other
// gives no word.
std::string seriesCastState(const QueuedFileItem& file) {
    const auto& collection = file.metadata.collection;
    return joined({{keyed(file, Key::seriesCast), "key"},
                   {collection && collection->cast == newCast && collection->castArranged == true, "cast"},
                   {ready(file), "ready"}});
}

// Reports the new poster in each of its three places, and its absence in each. An old poster that
// stayed gives no word, and neither does a bundle that does not exist. The closing "key" is in no
// expected string, so a picture edit that marked a text field would fail the row.
std::string posterState(const QueuedFileItem& file) {
    const ArtworkSet& art = file.metadata.artwork;
    return joined({{file.editedArtworkSlots.contains(Slot::poster), "slot"},
                   {art.poster == picture(1), "own"},
                   {art.seriesArt && art.seriesArt->poster == picture(1), "series"},
                   {art.seasonArt && art.seasonArt->poster == picture(1), "season"},
                   {!art.poster, "own removed"},
                   {art.seriesArt && !art.seriesArt->poster, "series removed"},
                   {art.seasonArt && !art.seasonArt->poster, "season removed"},
                   {ready(file), "ready"},
                   {!file.editedFields.empty(), "key"}});
}

// Runs each row on a fresh queue, and checks the files the edit must not reach as strictly as
// those it must.
TEST(SharedEditReach, SeriesAndSeasonEditsReachTheirEpisodes) {
    // Only files that have a series can end in this state, since the text is kept in the
    // collection.
    const std::string all = "key text ready";
    // A series poster is also copied to the file's own slot, while a season poster goes to the
    // season bundle alone; hence "own" here and not in the next string.
    const std::string bySeries = "slot own series ready";
    const std::string bySeason = "slot season ready";
    // Reach depends on the file edited and is not symmetric. From E1 the identifier decides:
    // "4242" and "movie/4242" match "tv/4242", so E2 and P are reached, but T1, which has only the
    // title, is not. From T1 the exact title "Show" decides: E1, E3, S0 and P are reached, but not
    // E2 with its other title. Texts skip the alternate cut A and pictures include it, except when
    // a season picture is removed. Removing a series poster changes only the file it is done on,
    // while removing a season poster reaches the season's episodes.
    const std::vector<ReachRow> rows{
        {"series synopsis by TMDB id, whatever its prefix", "E1",
         [](TessaryModel& m, const UUID& id) { m.setSharedSummary("About the show", Level::series, id); },
         seriesSummaryState, {{"E1", all}, {"E2", all}, {"E3", all}, {"S0", all}, {"P", all}}},
        {"series synopsis by exact title", "T1",
         [](TessaryModel& m, const UUID& id) { m.setSharedSummary("About the show", Level::series, id); },
         seriesSummaryState, {{"T1", all}, {"E1", all}, {"E3", all}, {"S0", all}, {"P", all}}},
        {"series synopsis without a series", "N1",
         [](TessaryModel& m, const UUID& id) { m.setSharedSummary("About the show", Level::series, id); },
         seriesSummaryState, {{"N1", "key ready"}}},
        {"season synopsis", "E1",
         [](TessaryModel& m, const UUID& id) { m.setSharedSummary("Season two", Level::season, id); },
         seasonSummaryState,
         {{"E1", "key text entry ready"}, {"E2", "key text entry ready"}, {"P", "key text entry ready"}}},
        {"season synopsis of only white space and line breaks", "E1",
         [](TessaryModel& m, const UUID& id) { m.setSharedSummary(" \n\t\u2028", Level::season, id); },
         seasonSummaryState,
         {{"E1", "key removed entry removed ready"},
          {"E2", "key removed entry removed ready"},
          {"P", "key removed entry removed ready"}}},
        {"season synopsis of episodes without a season", "S0",
         [](TessaryModel& m, const UUID& id) { m.setSharedSummary("Season two", Level::season, id); },
         seasonSummaryState, {{"S0", "key ready"}}},
        {"season name", "E1", [](TessaryModel& m, const UUID& id) { m.setSharedSeasonTitle("The Heist", id); },
         seasonNameState,
         {{"E1", "key title named ready"},
          {"E2", "key title named ready"},
          {"P", "key title named ready"},
          // Other seasons' episodes learn the name for their series, nothing more.
          {"E3", "named"},
          {"S0", "named"}}},
        {"season name of a file without a season", "N2",
         [](TessaryModel& m, const UUID& id) { m.setSharedSeasonTitle("The Heist", id); }, seasonNameState,
         {{"N2", "key title ready"}}},
        {"series cast", "E1", [](TessaryModel& m, const UUID& id) { m.setSeriesCast(newCast, id); }, seriesCastState,
         {{"E1", "key cast ready"}, {"E2", "key cast ready"}, {"E3", "key cast ready"}, {"S0", "key cast ready"},
          {"P", "key cast ready"}}},
        {"series cast on a file without a series", "N1",
         [](TessaryModel& m, const UUID& id) { m.setSeriesCast(newCast, id); }, seriesCastState, {}},
        // Picture choices dress alternate cuts too, and files without a series
        // reach each other; like every edit, they make a saved file ready again.
        {"series poster", "E1",
         [](TessaryModel& m, const UUID& id) { m.applyArtworkAsset(picture(1), Scope::series(Slot::poster), id); },
         posterState,
         {{"E1", bySeries}, {"E2", bySeries}, {"E3", bySeries}, {"A", bySeries}, {"S0", bySeries}, {"P", bySeries}}},
        {"series poster by exact title", "T1",
         [](TessaryModel& m, const UUID& id) { m.applyArtworkAsset(picture(1), Scope::series(Slot::poster), id); },
         posterState,
         {{"T1", bySeries}, {"E1", bySeries}, {"E3", bySeries}, {"A", bySeries}, {"S0", bySeries}, {"P", bySeries}}},
        {"series poster without a series", "N1",
         [](TessaryModel& m, const UUID& id) { m.applyArtworkAsset(picture(1), Scope::series(Slot::poster), id); },
         posterState, {{"N1", bySeries}, {"N2", bySeries}, {"N3", bySeries}}},
        {"season poster", "E1",
         [](TessaryModel& m, const UUID& id) { m.applyArtworkAsset(picture(1), Scope::season(Slot::poster), id); },
         posterState, {{"E1", bySeason}, {"E2", bySeason}, {"A", bySeason}, {"P", bySeason}}},
        {"season poster without a season", "N2",
         [](TessaryModel& m, const UUID& id) { m.applyArtworkAsset(picture(1), Scope::season(Slot::poster), id); },
         posterState, {{"N2", bySeason}, {"N3", bySeason}}},
        {"series poster chosen on an extra reaches the extra too", "X",
         [](TessaryModel& m, const UUID& id) { m.applyArtworkAsset(picture(1), Scope::series(Slot::poster), id); },
         posterState,
         {{"X", bySeries}, {"E1", bySeries}, {"E2", bySeries}, {"E3", bySeries}, {"A", bySeries}, {"S0", bySeries},
          {"P", bySeries}}},
        {"item poster", "E1",
         [](TessaryModel& m, const UUID& id) { m.applyArtworkAsset(picture(1), Scope::item(Slot::poster), id); },
         posterState, {{"E1", "slot own ready"}}},
        // Removals go through the edit rule: no key, but the file is ready again.
        {"removing a series poster", "E1",
         [](TessaryModel& m, const UUID& id) { m.clearArtwork(Scope::series(Slot::poster), id); }, posterState,
         {{"E1", "slot own removed series removed ready"}}},
        {"removing a season poster", "E1",
         [](TessaryModel& m, const UUID& id) { m.clearArtwork(Scope::season(Slot::poster), id); }, posterState,
         {{"E1", "slot season removed ready"}, {"E2", "slot season removed ready"},
          {"P", "slot season removed ready"}}},
        {"removing a season poster without a series", "N1",
         [](TessaryModel& m, const UUID& id) { m.clearArtwork(Scope::season(Slot::poster), id); }, posterState,
         {{"N1", "slot season removed ready"}}},
    };
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    for (const ReachRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Replacing the queue undoes the previous row's edit, so the rows can share one model and
        // stand in any order.
        model.setItems(mixedQueue());
        const auto on = std::ranges::find(model.items(), row.on, nameOf);
        ASSERT_NE(on, model.items().end());
        // The snapshot has to be taken before the edit runs, as it is what unreached files are
        // compared with.
        const QueuedFiles before = model.items();
        row.run(model, on->id);
        // Files are paired by index, which also relies on an edit neither reordering the queue nor
        // changing its length.
        for (std::size_t index = 0; index < before.size(); ++index) {
            const QueuedFileItem& file = model.items()[index];
            const auto expected = row.expected.find(nameOf(file));
            // A file the row does not name must be wholly unchanged: metadata, status, edited
            // slots and edited keys, not just the fields its state function reads.
            if (expected == row.expected.end()) {
                EXPECT_EQ(file.metadata, before[index].metadata) << nameOf(file);
                EXPECT_EQ(file.status, before[index].status) << nameOf(file);
                EXPECT_EQ(file.editedArtworkSlots, before[index].editedArtworkSlots) << nameOf(file);
                EXPECT_TRUE(file.editedFields.empty()) << nameOf(file);
            } else {
                EXPECT_EQ(row.state(file), expected->second) << nameOf(file);
            }
            // Checked for reached and unreached files alike: going back to ready does not wipe the
            // technical details of an earlier failure.
            EXPECT_EQ(file.errorTechnicalDetails, "ENOSPC");
        }
    }
}

// One change signal for every file reached, and none for the rest.
TEST(SharedEditReach, EachReachedFileIsOneChange) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    model.setItems(mixedQueue());
    // E1 has to stay first in mixedQueue, or both counts below would belong to another file.
    const UUID e1 = model.items().front().id;
    QSignalSpy changes(&model, &TessaryModel::itemsChanged);
    model.setSharedSummary("About the show", Level::series, e1);
    // The five are E1, E2, E3, S0 and P, the same files as in the series synopsis row above.
    EXPECT_EQ(changes.count(), 5);
    // Without this the second count would include the first five signals.
    changes.clear();
    model.applyArtworkAsset(picture(1), Scope::season(Slot::poster), e1);
    // The four are E1, E2, P and the alternate cut A, which pictures reach and texts do not.
    EXPECT_EQ(changes.count(), 4);
}

// Compares the count the model gives for a file and scope with the reach seen in the first test.
// They agree for episodes, but for an extra the count leaves out the extra itself, though a choice
// made there does change it.
TEST(SharedEditReach, TheCountThePickerShowsFirst) {
    struct Row {
        std::string on;
        Scope scope;
        std::int64_t count;
    };
    // For E1 the series count of 6 is E1, E2, E3, A, S0 and P, and the season count of 4 is E1,
    // E2, A and P. For T1 the 6 are T1, E1, E3, A, S0 and P. N1 has a season and N2 and N3 have
    // none, so N1 counts alone in season scope while the other two count each other.
    const std::vector<Row> rows{
        {"E1", Scope::item(Slot::poster), 1},
        {"E1", Scope::series(Slot::poster), 6},
        {"E1", Scope::season(Slot::fanart), 4},
        {"A", Scope::series(Slot::poster), 6},   // an alternate cut counts with the episodes
        {"X", Scope::series(Slot::poster), 6},   // an extra does not count itself
        {"T1", Scope::series(Slot::banner), 6},  // by exact title: not "show" nor "Show "
        {"T2", Scope::series(Slot::banner), 1},
        {"N1", Scope::series(Slot::poster), 3},  // files without a series count each other
        {"N1", Scope::season(Slot::poster), 1},
        {"N2", Scope::season(Slot::poster), 2},  // and without a season too
        {"S0", Scope::season(Slot::poster), 1},
    };
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    // One queue serves all the rows, because they only ask for counts and make no edit.
    model.setItems(mixedQueue());
    for (const Row& row : rows) {
        const auto on = std::ranges::find(model.items(), row.on, nameOf);
        EXPECT_EQ(model.sharedEpisodeCount(*on, row.scope), row.count) << row.on;
    }
}

// Where each slot's picture goes, by scope, on a file reached by the choice;
// and what the removal of each slot takes away.
TEST(SharedEditReach, EachSlotGoesWhereItsScopeSays) {
    // One line of the table per slot. The flags are independent, since where a choice is written
    // and what a removal takes away do not follow the same rule for each slot.
    struct Row {
        Slot slot;
        bool seriesMirrorsOwn; // a series choice also sets the file's own slot
        bool seriesBundle;     // the series bundle has the slot
        bool seasonBundle;     // a season choice sets the season bundle's slot
        bool removalTakesSeries;
    };
    // Landscape and square are the ones to watch. A series landscape goes to the bundle but not to
    // the file's own slot, and removing the own one leaves the bundle alone. A series square is
    // not copied to the own slot either, yet removing the own square does take the series one.
    // Disc art and episode backdrop have no place in a bundle.
    const std::vector<Row> rows{
        {Slot::poster, true, true, true, true},       {Slot::fanart, true, true, true, true},
        {Slot::landscape, false, true, true, false},  {Slot::clearlogo, true, true, true, true},
        {Slot::banner, true, true, true, true},       {Slot::discArt, false, false, false, false},
        {Slot::square, false, true, false, true},     {Slot::episodeBackdrop, false, false, false, false},
    };
    // Gives an empty result for a missing bundle, an empty slot and a slot bundles do not have, so
    // the expectations below need not tell these apart.
    const auto bundleField = [](const std::optional<FolderArtworkBundle>& bundle, Slot slot) {
        if (!bundle) return std::optional<ArtworkAsset>{};
        switch (slot) {
        case Slot::poster: return bundle->poster;
        case Slot::fanart: return bundle->fanart;
        case Slot::landscape: return bundle->landscape;
        case Slot::clearlogo: return bundle->clearlogo;
        case Slot::banner: return bundle->banner;
        case Slot::square: return bundle->square;
        case Slot::discArt:
        case Slot::episodeBackdrop: return std::optional<ArtworkAsset>{};
        }
        // Reached only by a value outside the enumeration. The switch has no default label, so a
        // compiler can point out a slot added later.
        return std::optional<ArtworkAsset>{};
    };
    const auto ownField = [](const ArtworkSet& art, Slot slot) {
        switch (slot) {
        case Slot::poster: return art.poster;
        case Slot::fanart: return art.fanart;
        case Slot::landscape: return art.landscape;
        case Slot::clearlogo: return art.clearlogo;
        case Slot::banner: return art.banner;
        case Slot::discArt: return art.discArt;
        case Slot::square: return art.square;
        case Slot::episodeBackdrop: return art.episodeBackdrop;
        }
        return std::optional<ArtworkAsset>{};
    };
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    // Two episodes of one series and season: the edit is made on the first and its reach is read
    // on the second. They begin without pictures, so whatever is found afterwards was put there by
    // the edit.
    const auto pair = [] {
        return std::vector{queued("E1", episode(series("Show", "tv/1"), 1, 1)),
                           queued("E2", episode(series("Show", "tv/1"), 1, 2))};
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.slot)));
        const std::optional<ArtworkAsset> chosen = picture(1);
        // Typed as optional so that both branches of the conditional expressions below have the
        // same type.
        const std::optional<ArtworkAsset> none;

        model.setItems(pair());
        model.applyArtworkAsset(*chosen, Scope::series(row.slot), model.items()[0].id);
        // This refers into the current queue and must not be used after the next setItems.
        const QueuedFileItem& sibling = model.items()[1];
        // The slot is marked even where the choice has nowhere to go: for disc art the sibling
        // gets the mark, but no picture in its own slot or the bundle.
        EXPECT_EQ(sibling.editedArtworkSlots, std::set{row.slot});
        EXPECT_EQ(ownField(sibling.metadata.artwork, row.slot), row.seriesMirrorsOwn ? chosen : none);
        EXPECT_EQ(bundleField(sibling.metadata.artwork.seriesArt, row.slot), row.seriesBundle ? chosen : none);
        // A series choice must not create a season bundle as a side effect.
        EXPECT_EQ(sibling.metadata.artwork.seasonArt, std::nullopt);

        model.setItems(pair());
        model.applyArtworkAsset(*chosen, Scope::season(row.slot), model.items()[0].id);
        // A season choice leaves the file's own slot empty for each slot in the table, including
        // poster, which a series choice would fill.
        EXPECT_EQ(ownField(model.items()[1].metadata.artwork, row.slot), none);
        EXPECT_EQ(bundleField(model.items()[1].metadata.artwork.seasonArt, row.slot),
                  row.seasonBundle ? chosen : none);

        model.setItems(pair());
        model.applyArtworkAsset(*chosen, Scope::item(row.slot), model.items()[0].id);
        EXPECT_EQ(ownField(model.items()[0].metadata.artwork, row.slot), chosen);
        // An item choice stays on its file: it makes no series bundle there, and the sibling's
        // artwork remains entirely empty.
        EXPECT_EQ(model.items()[0].metadata.artwork.seriesArt, std::nullopt);
        EXPECT_EQ(model.items()[1].metadata.artwork, ArtworkSet{});

        // Removal: the file's own slot, and the series slot it mirrors.
        QueuedFileItem full = queued("E1", episode(series("Show", "tv/1"), 1, 1));
        ArtworkSet& art = full.metadata.artwork;
        // Each place is filled, so a removal that took too much would show. The six positional
        // values fill the six slots that bundleField can read.
        art = ArtworkSet{.poster = chosen, .fanart = chosen, .landscape = chosen, .clearlogo = chosen,
                         .banner = chosen, .discArt = chosen, .square = chosen,
                         .seriesArt = FolderArtworkBundle{chosen, chosen, chosen, chosen, chosen, chosen},
                         .seasonArt = FolderArtworkBundle{chosen, chosen, chosen, chosen, chosen, chosen},
                         .episodeBackdrop = chosen, .episodeBackdropRemoved = std::nullopt};
        // The braces copy the file into the queue, so art still refers to the untouched original
        // and can serve as the reference after the removal.
        model.setItems({full});
        // This overload takes a bare slot instead of a scope and is what the last column of the
        // table describes.
        model.clearArtwork(row.slot, model.items()[0].id);
        const ArtworkSet& after = model.items()[0].metadata.artwork;
        EXPECT_EQ(ownField(after, row.slot), none);
        // For landscape the series picture must equal the original; for disc art and episode
        // backdrop both sides are empty, as a bundle has no such slot.
        EXPECT_EQ(bundleField(after.seriesArt, row.slot),
                  row.removalTakesSeries ? none : bundleField(art.seriesArt, row.slot));
        EXPECT_EQ(after.seasonArt, art.seasonArt);
        // Only the backdrop keeps a record of its removal; for the other slots the flag stays
        // unset, not false.
        EXPECT_EQ(after.episodeBackdropRemoved, row.slot == Slot::episodeBackdrop ? std::optional(true) : std::nullopt);
        EXPECT_EQ(model.items()[0].editedArtworkSlots, std::set{row.slot});
    }
}

// Follows one backdrop through removal and a new choice, then tries a season removal with no
// bundle and edits on an unknown id.
TEST(SharedEditReach, AnEpisodeBackdropSetAgainIsNoLongerRemoved) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    model.setItems({queued("E1", episode(series("Show"), 1))});
    const UUID id = model.items()[0].id;
    model.clearArtwork(Scope::item(Slot::episodeBackdrop), id);
    EXPECT_EQ(model.items()[0].metadata.artwork.episodeBackdropRemoved, true);
    model.applyArtworkAsset(picture(1), Scope::item(Slot::episodeBackdrop), id);
    // The flag goes back to unset rather than to false, so the file no longer differs from one
    // whose backdrop was never removed.
    EXPECT_EQ(model.items()[0].metadata.artwork.episodeBackdropRemoved, std::nullopt);
    EXPECT_EQ(model.items()[0].metadata.artwork.episodeBackdrop, picture(1));

    // A season removal where there is no season bundle marks the slot and makes none.
    model.clearArtwork(Scope::season(Slot::banner), id);
    EXPECT_EQ(model.items()[0].metadata.artwork.seasonArt, std::nullopt);
    // The mark alone records the choice, since there was no picture to take away.
    EXPECT_TRUE(model.items()[0].editedArtworkSlots.contains(Slot::banner));

    // A file that has left the queue: nothing.
    QSignalSpy changes(&model, &TessaryModel::itemsChanged);
    // A random id matches no queued file. The calls cover the setter and both forms of
    // clearArtwork, and each must return without a change signal.
    const UUID gone = UUID::random();
    model.applyArtworkAsset(picture(2), Scope::series(Slot::poster), gone);
    model.clearArtwork(Slot::poster, gone);
    model.clearArtwork(Scope::season(Slot::poster), gone);
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
} // namespace tessary

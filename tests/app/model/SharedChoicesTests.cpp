/*
 * Checks what a freshly looked-up episode takes over from the other files in its queue. The
 * scripted engine returns the metadata it was given, so a difference between the target before and
 * after comes from the model's own merging. A test marks a peer's choice in editedFields or
 * editedArtworkSlots and puts the chosen value in the metadata beside it. It then passes the queue
 * to lookedUp, where the order of the files matters, because the first peer that chose something
 * decides.
 */
#include "ModelTestSupport.hpp"
#include "ScriptedLookupEngine.hpp"

#include "support/Printers.hpp"

#include <gtest/gtest.h>

// An episode looked up afresh takes over the show and season choices made by
// hand on its queued peers. The lookup's engine hands each file back as it came.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::ScratchFolder;

// The label serves as both the bytes and the source label, so pictures are equal exactly when
// their labels are, and a failed comparison names the picture.
ArtworkAsset picture(const std::string& label) {
    return ArtworkAsset{.data = Bytes(label.begin(), label.end()),
                        .mimeType = "image/jpeg",
                        .width = std::nullopt,
                        .height = std::nullopt,
                        .sourceLabel = label};
}

// A TV file of the show with the TMDB series identifier, in the season.
QueuedFileItem tvFile(const std::string& name, const std::string& show, std::optional<std::string> seriesID,
                      std::optional<std::int64_t> season, MediaKind kind = MediaKind::episode()) {
    MediaMetadata metadata{.kind = std::move(kind)};
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = show};
    // The identifier is stored as written, so a test can give "tv/1" to one file and "1" to
    // another to check that both spellings mean the same series.
    metadata.collection->externalIDs.tmdb = std::move(seriesID);
    // Without a season number the file gets no season metadata at all, which differs from a season
    // with an empty title.
    if (season) metadata.season = SeasonMetadata{.number = *season, .title = "Season " + std::to_string(*season)};
    auto item = QueuedFileItem::added("/tv/" + name + ".mkv", std::move(metadata));
    item.status = QueuedFileStatus::ready;
    return item;
}

class SharedChoices : public ::testing::Test {
protected:
    void SetUp() override {
        TessaryModelSetup setup = setupIn(folder);
        setup.builtInKey = TMDBKey::parse(validKey);
        // None of the engine's functions is set, so each file comes back matched with its own
        // metadata.
        setup.lookupEngine = std::make_shared<ScriptedLookupEngine>();
        model = std::make_unique<TessaryModel>(setup);
        // A fatal failure in SetUp keeps the test body from running on a model that has not
        // settled.
        ASSERT_TRUE(settled(*model));
    }

    // Queues the files, looks the target up and returns it.
    QueuedFileItem lookedUp(const QueuedFileItem& target, std::vector<QueuedFileItem> queue) {
        // The target has to be part of the queue, because the search below is dereferenced without
        // a check. The result is a copy, so it outlives the next call, which replaces the queue.
        model->setItems(std::move(queue));
        bool done = false;
        model->performLookup({target.id}, false, true, {}, {}, [&] { done = true; });
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return *std::ranges::find(model->items(), target.id, &QueuedFileItem::id);
    }

    // Declared before the model so that it is destroyed after it; the model's folder is still
    // there while the model shuts down.
    ScratchFolder folder;
    std::unique_ptr<TessaryModel> model;
};

TEST_F(SharedChoices, TextsComeFromEpisodesOfTheSameShow) {
    auto target = tvFile("T", "Show", "tv/1", 1);
    // The target has a synopsis but no edited key for it, so a peer's choice may replace it.
    target.metadata.collection->summary = "own series";
    // An alternative cut never passes on its texts.
    auto cut = tvFile("cut", "Show", "1", 1, MediaKind::tvAlternateCut("Extended"));
    // The cut stands first in the queue and has the key, so its text would win if alternative cuts
    // counted as peers for texts.
    cut.editedFields = {MetadataFieldKey::seriesSummary};
    cut.metadata.collection->summary = "cut series";
    auto first = tvFile("first", "Show", "1", 1);
    first.editedFields = {MetadataFieldKey::seriesSummary, MetadataFieldKey::seasonSummary,
                          MetadataFieldKey::seriesCast, MetadataFieldKey::seasonTitle};
    first.metadata.collection->summary = "first series";
    first.metadata.collection->cast = {CastMember{.actor = "A"}};
    first.metadata.season->summary = "first season";
    first.metadata.season->title = "Pilot Season";
    // This peer is in season 2: its synopsis loses to the earlier peer, and its season title can
    // only show up among the named seasons, not as the title of the target's season 1.
    auto second = tvFile("second", "Show", "1", 2);
    second.editedFields = {MetadataFieldKey::seriesSummary, MetadataFieldKey::seasonTitle};
    second.metadata.collection->summary = "second series";
    second.metadata.season->title = "Second";

    const auto result = lookedUp(target, {cut, target, first, second});
    const auto& series = *result.metadata.collection;
    EXPECT_EQ(series.summary, "first series"); // the first peer in queue order decides
    EXPECT_EQ(result.metadata.season->summary, "first season");
    // The season synopsis lands in two places, the file's own season and the series' map under
    // that season's number.
    EXPECT_EQ(series.seasonSummaries, (std::map<std::int64_t, std::string>{{1, "first season"}}));
    EXPECT_EQ(series.cast, std::vector<CastMember>{CastMember{.actor = "A"}});
    // The peer never set this flag itself; taking over an edited cast sets it on the target.
    EXPECT_EQ(series.castArranged, true);
    EXPECT_EQ(result.metadata.season->title, "Pilot Season");
    // Every season any peer named, this file's and others.
    EXPECT_EQ(series.namedSeasons, (std::map<std::int64_t, std::string>{{1, "Pilot Season"}, {2, "Second"}}));
    // The target receives the keys along with the values, so the inherited texts count as edited
    // on it too.
    EXPECT_EQ(result.editedFields,
              (std::set{MetadataFieldKey::seriesSummary, MetadataFieldKey::seasonSummary,
                        MetadataFieldKey::seriesCast, MetadataFieldKey::seasonTitle}));
}

TEST_F(SharedChoices, OnlyEpisodesOfTheSameShowInherit) {
    // A peer that chose both a synopsis and a poster for "Show" (series 1).
    auto peer = tvFile("peer", "Show", "1", 1);
    // The peer offers one text and one picture, so each case below checks both ways of inheriting
    // at once.
    peer.editedFields = {MetadataFieldKey::seriesSummary};
    peer.editedArtworkSlots = {ArtworkSlotKind::poster};
    peer.metadata.collection->summary = "peer series";
    peer.metadata.artwork.seriesArt = FolderArtworkBundle{.poster = picture("peer poster")};

    auto withoutCollection = tvFile("bare", "Show", std::nullopt, 1);
    withoutCollection.metadata.collection = std::nullopt;
    // The film keeps the collection title and identifier of the peer, which leaves its kind as the
    // only thing that shuts it out.
    auto film = tvFile("film", "Show", "1", 1, MediaKind::film());
    struct Case {
        std::string name;
        QueuedFileItem target;
    };
    const std::vector<Case> cases{
        {"same title, other TMDB series", tvFile("T", "Show", "2", 1)},
        {"no TMDB series and a title in another case", tvFile("T", "show", std::nullopt, 1)},
        {"an episode without a series", withoutCollection},
        {"a film", film},
        {"an alternative cut", tvFile("T", "Show", "1", 1, MediaKind::tvAlternateCut("Extended"))},
        {"an extra", tvFile("T", "Show", "1", 1, MediaKind::extra(ExtraScope::series, ExtraCategory::featurette))},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The peer stands ahead of the target in the queue, so position cannot be why nothing is
        // inherited.
        const auto result = lookedUp(testCase.target, {peer, testCase.target});
        EXPECT_EQ(result.metadata, testCase.target.metadata);
        EXPECT_TRUE(result.editedFields.empty());
        EXPECT_TRUE(result.editedArtworkSlots.empty());
    }
    // Without a TMDB series the exact title makes a peer.
    const auto byTitle = tvFile("T", "Show", std::nullopt, 1);
    // The peer has an identifier and the target has none, so the title decides. When both have
    // one, as in the first case above, different identifiers keep them apart in spite of the same
    // title.
    const auto result = lookedUp(byTitle, {peer, byTitle});
    EXPECT_EQ(result.metadata.collection->summary, "peer series");
    // The peer had the poster only in its series bundle; on the target it also fills the file's
    // own poster slot.
    EXPECT_EQ(result.metadata.artwork.poster, picture("peer poster"));
}

TEST_F(SharedChoices, PicturesComeSlotBySlotFromTheFirstPeerThatChoseThem) {
    auto target = tvFile("T", "Show", "1", 1);
    target.metadata.artwork.poster = picture("own poster");
    target.metadata.artwork.square = picture("own square");
    target.metadata.artwork.landscape = picture("own still");
    target.metadata.artwork.seasonArt =
        FolderArtworkBundle{.poster = picture("own season poster"), .fanart = picture("own season fanart")};

    // Another season: its show pictures pass on, its season pictures do not.
    auto cut = tvFile("cut", "Show", "1", 2, MediaKind::tvAlternateCut("Extended"));
    // Unlike texts, pictures do pass on from an alternative cut. It is in season 2 and the target
    // in season 1, so only the series fanart may arrive.
    cut.editedArtworkSlots = {ArtworkSlotKind::fanart};
    cut.metadata.artwork.seriesArt = FolderArtworkBundle{.fanart = picture("cut fanart")};
    cut.metadata.artwork.seasonArt = FolderArtworkBundle{.fanart = picture("cut season fanart")};
    // Chose a poster its show bundle lacks, a square and a landscape.
    auto first = tvFile("first", "Show", "1", 1);
    // The poster is marked as chosen but missing from the series bundle, which counts as a choice
    // of no poster. The season bundle does have one, and that is judged separately.
    first.editedArtworkSlots = {ArtworkSlotKind::poster, ArtworkSlotKind::square, ArtworkSlotKind::landscape};
    first.metadata.artwork.seriesArt =
        FolderArtworkBundle{.landscape = picture("first landscape"), .square = picture("first square")};
    first.metadata.artwork.seasonArt = FolderArtworkBundle{.poster = picture("first season poster")};
    auto second = tvFile("second", "Show", "1", 1);
    // The poster slot is already settled by the earlier peer, even though that choice was empty,
    // so only the logo can come from here.
    second.editedArtworkSlots = {ArtworkSlotKind::poster, ArtworkSlotKind::clearlogo};
    second.metadata.artwork.seriesArt =
        FolderArtworkBundle{.poster = picture("second poster"), .clearlogo = picture("second logo")};

    const auto result = lookedUp(target, {cut, first, second, target});
    const ArtworkSet& artwork = result.metadata.artwork;
    EXPECT_EQ(artwork.fanart, picture("cut fanart"));
    EXPECT_EQ(artwork.poster, std::nullopt); // cleared by the first peer's empty choice
    // Square and landscape choices for a series do not touch the file's own slots, unlike poster,
    // fanart and logo.
    EXPECT_EQ(artwork.square, picture("own square"));
    EXPECT_EQ(artwork.landscape, picture("own still"));
    EXPECT_EQ(artwork.clearlogo, picture("second logo"));
    // The series bundle did not exist on the target and is built from the peers: fanart from the
    // cut, logo from the second, square from the first. The first peer's landscape is not taken
    // over.
    EXPECT_EQ(artwork.seriesArt, (FolderArtworkBundle{.fanart = picture("cut fanart"),
                                                      .clearlogo = picture("second logo"),
                                                      .square = picture("first square")}));
    // The bundle is merged slot by slot: the poster is replaced by a same-season peer's, while the
    // fanart, which no such peer chose, stays.
    EXPECT_EQ(artwork.seasonArt, (FolderArtworkBundle{.poster = picture("first season poster"),
                                                      .fanart = picture("own season fanart")}));
    // Landscape is absent because it was not inherited, while poster is present because its
    // removal was.
    EXPECT_EQ(result.editedArtworkSlots, (std::set{ArtworkSlotKind::poster, ArtworkSlotKind::fanart,
                                                   ArtworkSlotKind::clearlogo, ArtworkSlotKind::square}));

    // A slot the file chose itself stays its own.
    auto chosen = target;
    chosen.editedArtworkSlots = {ArtworkSlotKind::poster};
    // The second peer alone would have supplied its own poster, so the unchanged one shows that
    // the target's edited slot shields it.
    EXPECT_EQ(lookedUp(chosen, {second, chosen}).metadata.artwork.poster, picture("own poster"));
}

TEST_F(SharedChoices, FilesWithoutASeasonShareTheirSeasonPictures) {
    auto peer = tvFile("peer", "Show", "1", std::nullopt);
    peer.editedArtworkSlots = {ArtworkSlotKind::fanart};
    peer.metadata.artwork.seasonArt = FolderArtworkBundle{.fanart = picture("peer season fanart")};
    const auto target = tvFile("T", "Show", "1", std::nullopt);
    // Two files that both lack a season count as being in the same one.
    EXPECT_EQ(lookedUp(target, {peer, target}).metadata.artwork.seasonArt,
              FolderArtworkBundle{.fanart = picture("peer season fanart")});

    const auto inSeason = tvFile("S", "Show", "1", 1);
    // A missing season does not match season 1, so not even an empty bundle is made.
    EXPECT_EQ(lookedUp(inSeason, {peer, inSeason}).metadata.artwork.seasonArt, std::nullopt);
}

} // namespace
} // namespace tessary

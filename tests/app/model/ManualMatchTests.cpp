/*
 * Checks which queued files a film or episode picked by hand reaches, what those files hold
 * afterwards and what the lookup banner then says. A test fills the model with items, starts one
 * manual match through runToEnd and reads back the calls the scripted engine recorded together
 * with the items found by ID. The engine's onFilm and onEpisode hooks answer for one file at a
 * time or throw a TMDBError, so a single file in a folder can be made to fail. The engine, the
 * fake server and the scratch folder are fixture members, and they have to exist before SetUp
 * builds the model on them.
 */
#include "ModelTestSupport.hpp"
#include "ScriptedLookupEngine.hpp"

#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBError.hpp"
#include "support/FakeServer.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

// Films and episodes chosen by hand, through a scripted engine; the parent
// film of an extra comes from a fake TMDB.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::FakeServer;
using testing::FakeServerOptions;
using testing::ScratchFolder;
using Call = ScriptedLookupEngine::EpisodeCall;

// The metadata comes from parsing the path, so the folder and file names written in a test decide
// the kind, season and episode it works with. Ready is the default because a file being read or
// written is left out of a manual match.
QueuedFileItem queuedFile(const std::string& path, QueuedFileStatus status = QueuedFileStatus::ready) {
    auto item = QueuedFileItem::added(path, PlexNameParser::parse(path));
    item.status = status;
    return item;
}

// A file at the path whose metadata reads as the other path's.
QueuedFileItem queuedAs(const std::string& path, const std::string& readsAs) {
    // The item sits at one path and carries metadata parsed from another, which lets a test put a
    // film among the episodes of a season folder.
    auto item = QueuedFileItem::added(path, PlexNameParser::parse(readsAs));
    item.status = QueuedFileStatus::ready;
    return item;
}

// An extra of an episode in a season's folder.
QueuedFileItem episodeExtra(const std::string& path) {
    // Kind and match status are set together with the same category, so the item is an episode's
    // extra whatever its name parses to.
    auto item = queuedFile(path);
    item.metadata.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::featurette);
    item.matchStatus = MatchStatus::extra(ExtraMatchInfo{.category = ExtraCategory::featurette});
    return item;
}

// GoogleTest builds this fixture anew for each test, so recorded engine calls and queued items do
// not carry over from one test to the next.
class ManualMatches : public ::testing::Test {
protected:
    // The setup has to be complete before the model is made from it. The wait that follows lets
    // the model's own start-up work end before a test puts items in the queue.
    void SetUp() override {
        TessaryModelSetup setup = setupIn(folder);
        setup.builtInKey = TMDBKey::parse(validKey);
        setup.lookupEngine = engine;
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")};
        model = std::make_unique<TessaryModel>(setup);
        ASSERT_TRUE(settled(*model));
        // Every run clears an earlier banner.
        model->setLookupProblem(LookupBannerProblem{.id = UUID::random(), .message = "earlier"});
    }

    // Hands start a completion callback, which start must pass on to the model's call, and then
    // waits until it has been called. The looking-up flag goes up and down again during a run, so
    // sawFlag latches it from the change signal; reading the flag at the end alone could not show
    // that it was ever up.
    template <class Start> void runToEnd(Start start) {
        bool done = false;
        bool sawFlag = false;
        // Connected before start is called, so a flag raised during that call is seen too.
        const auto watch = QObject::connect(model.get(), &TessaryModel::lookupStateChanged,
                                            [&] { sawFlag = sawFlag || model->isLookingUp(); });
        start([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The lambda holds a reference to the local sawFlag, and a test may run several matches on
        // the same model, so the connection must not outlive this call.
        QObject::disconnect(watch);
        EXPECT_TRUE(sawFlag);
        EXPECT_FALSE(model->isLookingUp());
    }
    // The ID must belong to a queued item, since the search result is dereferenced directly.
    const QueuedFileItem& byID(const UUID& id) const {
        return *std::ranges::find(model->items(), id, &QueuedFileItem::id);
    }

    // Members are destroyed in reverse order, so the model goes before the server and the folder
    // it was set up with.
    ScratchFolder folder;
    FakeServer server{FakeServerOptions{.fixtures = TestData::path("tmdb")}};
    // Shared with the model through the setup, so a test can change the script and read the calls
    // while the model goes on using the engine.
    std::shared_ptr<ScriptedLookupEngine> engine = std::make_shared<ScriptedLookupEngine>();
    std::unique_ptr<TessaryModel> model;
};

// Season 1 counts three: the file itself, its neighbour still being read and the failed extra, so
// neither status keeps a file out. The film folder counts two, because Ronin lies in the same
// folder but is another film.
TEST_F(ManualMatches, FolderPeersCountCoversTheFileAndItsNeighbours) {
    auto first = queuedFile("/tv/Show/Season 1/Show - S01E01.mkv");
    auto second = queuedFile("/tv/Show/Season 1/Show - S01E02.mkv", QueuedFileStatus::reading);
    auto extra = episodeExtra("/tv/Show/Season 1/Behind.mkv");
    extra.status = QueuedFileStatus::failed;
    auto elsewhere = queuedFile("/tv/Show/Season 2/Show - S02E01.mkv");
    auto film = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    auto filmExtra = queuedFile("/films/Heat (1995)/Heat (1995)-trailer.mkv");
    auto otherFilm = queuedFile("/films/Heat (1995)/Ronin (1998).mkv");
    model->setItems({first, second, extra, elsewhere, film, filmExtra, otherFilm});
    // An ID that is not in the queue counts as one, not zero.
    EXPECT_EQ(model->folderPeersCount(UUID::random()), 1u);
    EXPECT_EQ(model->folderPeersCount(first.id), 3u);
    EXPECT_EQ(model->folderPeersCount(extra.id), 3u);
    EXPECT_EQ(model->folderPeersCount(elsewhere.id), 1u);
    EXPECT_EQ(model->folderPeersCount(film.id), 2u); // the film and its trailer
}

// For an extra the choice names its parent film, so the details are fetched from the fake server
// and the engine gets no call. The folder-wide flag is set here, and the extra is still what gets
// the match.
TEST_F(ManualMatches, AFilmChosenForAnExtraWritesItsParentOverEdits) {
    auto extra = queuedFile("/films/The Matrix (1999)/Making of-featurette.mkv");
    extra.metadata.collection = CollectionMetadata{.isFilmCollection = true, .title = "Mine"};
    // Marks the title as edited by hand, to show that a manual choice replaces even a field the
    // user typed.
    extra.editedFields = {MetadataFieldKey::collectionTitle};
    // A marker that would be gone if the match replaced the artwork candidates.
    extra.artworkCandidates.originalLanguage = "xx";
    // Taken from the parsed item instead of spelled out, so the check below is that matching keeps
    // the category.
    const auto category = extra.metadata.kind.asExtra()->category;
    model->setItems({extra});
    runToEnd([&](auto done) { model->applyManualFilmMatch(603, extra.id, true, done); });

    const auto& matched = byID(extra.id);
    EXPECT_EQ(matched.matchStatus, MatchStatus::extra(ExtraMatchInfo{.parentTitle = "The Matrix",
                                                                     .parentYear = 1999,
                                                                     .parentTMDBID = 603,
                                                                     .category = category}));
    EXPECT_EQ(matched.metadata.kind.asExtra()->parentRef,
              (ParentRef{.title = "The Matrix", .year = 1999}));
    ASSERT_TRUE(matched.metadata.collection.has_value());
    EXPECT_EQ(matched.metadata.collection->title, "The Matrix Collection");
    EXPECT_EQ(matched.artworkCandidates.originalLanguage, "xx");
    EXPECT_TRUE(engine->filmCalls().empty());
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
}

// The episode lies outside the film's group and gets no call in the first run. The file that fails
// is the director's cut, not the film that was chosen, and its error reaches the banner all the
// same; in a folder-wide episode choice a neighbour's error does not.
TEST_F(ManualMatches, AFolderWideFilmChoiceCoversTheFilmsGroupAndReportsEveryFailure) {
    auto film = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    auto cut = queuedFile("/films/Heat (1995)/Heat (1995) - Director's Cut.mkv");
    auto episode = queuedFile("/tv/Show/Season 1/Show - S01E01.mkv");
    model->setItems({film, cut, episode});
    engine->onFilm = [&](std::int64_t, const LookupFileInput& input) -> LookupFileResult {
        if (input.id == cut.id) throw TMDBError::rateLimited();
        return ScriptedLookupEngine::matched(input, input.metadata);
    };
    runToEnd([&](auto done) { model->applyManualFilmMatch(949, film.id, true, done); });
    EXPECT_EQ(engine->filmCalls(), (std::vector<UUID>{film.id, cut.id}));
    EXPECT_TRUE(byID(film.id).matchStatus.isMatched());
    EXPECT_EQ(byID(cut.id).matchStatus, MatchStatus::notLookedUp());
    ASSERT_TRUE(model->lookupProblem().has_value());
    EXPECT_EQ(model->lookupProblem()->message, "TMDB is busy right now. Try again in a minute.");
    EXPECT_FALSE(model->lookupProblem()->showOpenSourcesButton);

    // For anything but a film, a folder-wide film choice covers the file alone.
    engine->onFilm = nullptr;
    runToEnd([&](auto done) { model->applyManualFilmMatch(949, episode.id, true, done); });
    EXPECT_EQ(engine->filmCalls().back(), episode.id);
    // The recorded calls add up over both runs: two from the first and one from this.
    EXPECT_EQ(engine->filmCalls().size(), 3u);
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
}

// A file with a season and episode of its own is looked up at that place in the chosen series, and
// one without them takes the picked place. The chosen file gets season 3 episode 7 although its
// name says S01E04. The extra and the file from the other season folder get no call, and the calls
// follow the order of the queue, not the choice.
TEST_F(ManualMatches, AFolderWideEpisodeChoiceKeepsEachFilesOwnPlace) {
    auto chosen = queuedFile("/tv/Show/Season 1/Show - S01E04.mkv");
    auto known = queuedFile("/tv/Show/Season 1/Show - S01E02.mkv");
    auto unknown = queuedFile("/tv/Show/Season 1/Bonus.mkv");
    // Both values are cleared by hand, so this file has to fall back to the picked season and
    // episode.
    unknown.metadata.season = std::nullopt;
    unknown.metadata.item.episodeNumber = std::nullopt;
    auto extra = episodeExtra("/tv/Show/Season 1/Behind.mkv");
    auto film = queuedAs("/tv/Show/Season 1/Heat (1995).mkv", "/films/Heat (1995)/Heat (1995).mkv");
    auto elsewhere = queuedFile("/tv/Show/Season 2/Show - S02E01.mkv");
    // Guards the dereference below. Without a number of its own, this file would be expected at 7
    // like the unknown one.
    ASSERT_TRUE(known.metadata.item.episodeNumber.has_value());
    model->setItems({known, chosen, unknown, extra, film, elsewhere});
    engine->onEpisode = [&](const Call& call, const LookupFileInput& input) -> LookupFileResult {
        if (call.file == unknown.id) throw TMDBError::offline();
        return ScriptedLookupEngine::matched(input, input.metadata);
    };
    runToEnd([&](auto done) { model->applyManualEpisodeMatch(1399, 3, 7, chosen.id, true, done); });
    const std::int64_t knownSeason = known.metadata.season->number;
    const std::int64_t knownEpisode = *known.metadata.item.episodeNumber;
    // Season and episode fall back separately: a missing season becomes the picked 3 and a missing
    // number the picked 7.
    const std::int64_t filmSeason = film.metadata.season ? film.metadata.season->number : 3;
    const std::int64_t filmEpisode = film.metadata.item.episodeNumber.value_or(7);
    EXPECT_EQ(engine->episodeCalls(), (std::vector<Call>{{1399, knownSeason, knownEpisode, known.id},
                                                        {1399, 3, 7, chosen.id},
                                                        {1399, 3, 7, unknown.id},
                                                        {1399, filmSeason, filmEpisode, film.id}}));
    // A neighbour's failure is not told; the banner cleared at the start stays cleared.
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
    EXPECT_TRUE(byID(film.id).matchStatus.isMatched());
    EXPECT_EQ(byID(extra.id).matchStatus, extra.matchStatus);

    // The chosen file's failure is.
    engine->onEpisode = [](const Call&, const LookupFileInput&) -> LookupFileResult {
        throw TMDBError::notFound("TMDB doesn't have Season 3 episode 7 of Show.");
    };
    // Without the folder-wide flag the run covers the chosen file alone, so the message can come
    // from no other.
    runToEnd([&](auto done) { model->applyManualEpisodeMatch(1399, 3, 7, chosen.id, false, done); });
    ASSERT_TRUE(model->lookupProblem().has_value());
    EXPECT_EQ(model->lookupProblem()->message, "TMDB doesn't have Season 3 episode 7 of Show.");
}

// The run still counts as one: the looking-up flag goes up, the callback comes and the earlier
// banner is cleared, though the engine is not asked.
TEST_F(ManualMatches, AnEpisodeChosenForAnExtraChangesNothing) {
    auto extra = episodeExtra("/tv/Show/Season 1/Behind.mkv");
    model->setItems({extra});
    runToEnd([&](auto done) { model->applyManualEpisodeMatch(1399, 1, 1, extra.id, true, done); });
    EXPECT_TRUE(engine->episodeCalls().empty());
    EXPECT_EQ(byID(extra.id).metadata, extra.metadata);
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
}

// A file being read would lose the match when its read ends, and a file being
// written would show a match its write lacks: both are left out.
TEST_F(ManualMatches, FilesBeingReadOrWrittenAreLeftOut) {
    auto chosen = queuedFile("/tv/Show/Season 1/Show - S01E01.mkv");
    auto reading = queuedFile("/tv/Show/Season 1/Show - S01E02.mkv", QueuedFileStatus::reading);
    auto writing = queuedFile("/tv/Show/Season 1/Show - S01E03.mkv", QueuedFileStatus::writing);
    auto film = queuedFile("/films/Heat (1995)/Heat (1995).mkv", QueuedFileStatus::writing);
    model->setItems({chosen, reading, writing, film});
    runToEnd([&](auto done) { model->applyManualEpisodeMatch(1399, 1, 1, chosen.id, true, done); });
    ASSERT_EQ(engine->episodeCalls().size(), 1u);
    EXPECT_EQ(engine->episodeCalls()[0].file, chosen.id);
    EXPECT_EQ(byID(reading.id).matchStatus, MatchStatus::notLookedUp());
    EXPECT_EQ(byID(writing.id).matchStatus, MatchStatus::notLookedUp());

    // Here the chosen file itself is being written, so the run ends without an engine call.
    runToEnd([&](auto done) { model->applyManualFilmMatch(949, film.id, false, done); });
    EXPECT_TRUE(engine->filmCalls().empty());
    EXPECT_EQ(byID(film.id).matchStatus, MatchStatus::notLookedUp());

    // A file whose write starts while its match is fetched keeps what it had.
    model->modifyItem(film.id, [](QueuedFileItem& item) { item.status = QueuedFileStatus::ready; });
    // The order matters. The engine is held first, so the match stalls inside it; once one call is
    // waiting, the file turns to writing, and the release then delivers a result that must be
    // dropped. runToEnd does not fit here, as it waits for the end before the status could be
    // changed.
    engine->hold();
    bool done = false;
    model->applyManualFilmMatch(949, film.id, false, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return engine->waiting() == 1; }));
    model->modifyItem(film.id, [](QueuedFileItem& item) { item.status = QueuedFileStatus::writing; });
    engine->release();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(byID(film.id).matchStatus, MatchStatus::notLookedUp());
}

// The director's cut shares the film's folder and is there to show that accepting does not spread
// to neighbours, unlike a folder-wide choice.
TEST_F(ManualMatches, AcceptingASuggestionAppliesItToTheFileAlone) {
    auto film = queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    film.matchStatus = MatchStatus::checkMatch(
        CheckMatchSuggestion{.reason = "check", .isFilm = true, .suggestedTMDBID = 949, .suggestedTitle = "Heat"});
    auto cut = queuedFile("/films/Heat (1995)/Heat (1995) - Director's Cut.mkv");
    auto ownPlace = queuedFile("/tv/Show/Season 2/Show - S02E05.mkv");
    ownPlace.matchStatus = MatchStatus::checkMatch(
        CheckMatchSuggestion{.reason = "check", .isFilm = false, .suggestedTMDBID = 1399, .suggestedTitle = "Show"});
    // Has neither season nor episode, so the place has to come from the suggestion and a default.
    auto noPlace = queuedFile("/tv/Show/Bonus.mkv");
    noPlace.metadata.season = std::nullopt;
    noPlace.metadata.item.episodeNumber = std::nullopt;
    noPlace.matchStatus = MatchStatus::checkMatch(CheckMatchSuggestion{.reason = "check",
                                                                       .isFilm = false,
                                                                       .suggestedTMDBID = 1399,
                                                                       .suggestedTitle = "Show",
                                                                       .suggestedEpisodeNumber = 9});
    auto plain = queuedFile("/tv/Show/Season 2/Show - S02E06.mkv");
    model->setItems({film, cut, ownPlace, noPlace, plain});

    runToEnd([&](auto done) { model->acceptSuggestedMatch(film.id, done); });
    EXPECT_EQ(engine->filmCalls(), std::vector<UUID>{film.id});
    runToEnd([&](auto done) { model->acceptSuggestedMatch(ownPlace.id, done); });
    runToEnd([&](auto done) { model->acceptSuggestedMatch(noPlace.id, done); });
    // The first file gives its own season 2 and episode 5. The second has no season, which becomes
    // 1, and takes episode 9 from the suggestion.
    EXPECT_EQ(engine->episodeCalls(),
              (std::vector<Call>{{1399, 2, 5, ownPlace.id}, {1399, 1, 9, noPlace.id}}));

    // Not a suggestion: nothing at all.
    bool done = false;
    // The callback is called before acceptSuggestedMatch returns, so it can be checked without
    // turning the event loop.
    model->acceptSuggestedMatch(plain.id, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(engine->episodeCalls().size(), 2u);
}

} // namespace
} // namespace tessary

/*
 * Exercises how the artwork picker fills, shows and drops its candidate lists: which requests a
 * tab sends, how stored and fetched candidates are ordered and merged, and what the dialog shows
 * meanwhile. A test registers answers with the fake server, queues an item, opens a picker and
 * compares candidate ids and the server's request log. Answers have to be in place before the
 * picker opens, because opening starts the load. Further tests cover badge layout, keyboard and
 * accessibility behaviour, and a transport that throws.
 */
#include "support/PickerTestWorld.hpp"

#include "app/model/ModelTestSupport.hpp"

#include "widgets/picker/ArtworkCandidateGrid.hpp"
#include "widgets/picker/ArtworkPickerDialog.hpp"

#include "support/TabChain.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include "Network/HTTPTransport.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace tessary {
namespace {

using ModelTestSupport::settled;
using ModelTestSupport::waitUntil;
using testing::episodeItem;
using testing::filmItem;
using testing::imageJSON;
using testing::jsonArray;
using testing::storedCandidate;

// Keeps the order, so comparing the result checks the sorting and the removal of duplicates along
// with the content.
std::vector<std::string> ids(const std::vector<ArtworkCandidate>& list) {
    std::vector<std::string> result;
    for (const auto& candidate : list) {
        result.push_back(candidate.id);
    }
    return result;
}

// Unlike a picker built from a preloaded state, this one goes through the static `open`, which
// finds the item by id and loads the candidates itself.
class PickerDialog : public ::testing::Test {
protected:
    // A picker over the queued file, shown, its first load ended.
    ArtworkPickerDialog& show(const UUID& id, const std::string& tab) {
        dialog = ArtworkPickerDialog::open(nullptr, *world.model, id, tab);
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, ModelTestSupport::hangBoundMs));
        // Covers the active tab's load only; lists of other tabs and thumbnails may still be on
        // their way. A test that needs to act during the load has to call `open` itself.
        EXPECT_TRUE(waitUntil([&] { return !dialog->controller().isLoading(); }));
        return *dialog;
    }
    // Works with the model alone and leaves the server out, because one test takes the server down
    // before it ends.
    void TearDown() override {
        if (dialog != nullptr) {
            dialog->reject();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(settled(*world.model));
    }
    // Looks widgets up by object name and uses the result unchecked, so a renamed label crashes
    // the test here.
    QString text(const char* name) const { return dialog->findChild<QLabel*>(name)->text(); }
    // The page on top of the stack tells which state the picker is in, such as `candidateGrid` or
    // `emptyState`.
    QString stateName() const {
        return dialog->findChild<QStackedWidget*>("stateArea")->currentWidget()->objectName();
    }

    testing::PickerTestWorld world;
    QPointer<ArtworkPickerDialog> dialog;
};

TEST_F(PickerDialog, StoredPostersAreListedAsStoredWithoutARequest) {
    auto film = filmItem();
    // The sizes run 1000, 2000, 500 and the names c, a, b, so sorting by either would change the
    // order that the test expects.
    film.artworkCandidates.filmOrEpisodeCandidates[ArtworkSlotKind::poster] = {
        storedCandidate("/c.jpg", ArtworkSlotKind::poster, 1000, 1500),
        storedCandidate("/a.jpg", ArtworkSlotKind::poster, 2000, 3000),
        storedCandidate("/b.jpg", ArtworkSlotKind::poster, 500, 750)};
    auto& picker = show(world.queue(film), "poster");

    EXPECT_EQ(ids(picker.controller().activeCandidates()),
              (std::vector<std::string>{"tmdb:poster:/c.jpg", "tmdb:poster:/a.jpg", "tmdb:poster:/b.jpg"}));
    EXPECT_EQ(picker.controller().selectedCandidateID(), "tmdb:poster:/c.jpg");
    // Candidate lists are asked for under `/3/` and pictures under `/t/p/`. Thumbnails may be
    // fetched, so only the first kind has to be absent.
    EXPECT_TRUE(world.requestsTo("/3/").empty());
    EXPECT_EQ(text("pickerTitle"), "Choose Artwork \u2014 Night Harbour (1987)");
    // A tab whose list is known carries its count; the backdrop tab has no list yet and shows its
    // bare name.
    EXPECT_EQ(dialog->findChild<QAbstractButton*>("tab-poster")->text(), "Poster (3)");
    EXPECT_EQ(dialog->findChild<QAbstractButton*>("tab-fanart")->text(), "Backdrop");
    EXPECT_EQ(stateName(), "candidateGrid");
    EXPECT_FALSE(dialog->findChild<QWidget*>("sharedNote")->isVisible());
    EXPECT_TRUE(dialog->findChild<QWidget*>("useSelectedImage")->isEnabled());
}

// A real file looked up against the recorded answers: the poster tab shows what the
// lookup stored, and opening it sends nothing.
TEST(PickerDialogAfterLookup, LookedUpFilmOpensOnItsStoredPosters) {
    // Builds its own world with the recorded answers switched on, which the fixture's world
    // doesn't have.
    testing::PickerTestWorld world(true);
    const auto film = world.folder / "Films" / "The Matrix (1999)" / "The Matrix (1999).mkv";
    std::filesystem::create_directories(film.parent_path());
    std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), film);
    world.model->addURLs({film.parent_path()});
    ASSERT_TRUE(waitUntil([&] { return world.model->items().size() == 1; }));
    // The item is in the list before its lookup has ended, so the count alone isn't enough to go
    // by.
    ASSERT_TRUE(settled(*world.model));
    const auto& item = world.model->items().front();
    ASSERT_NE(item.matchStatus.asMatched(), nullptr) << ::testing::PrintToString(item.matchStatus);
    // A copy, taken before the picker opens, so the comparison is with what the lookup itself
    // stored.
    const auto stored = item.artworkCandidates.filmOrEpisodeCandidates.at(ArtworkSlotKind::poster);
    ASSERT_FALSE(stored.empty());

    // The lookup has sent requests of its own; only those after this mark belong to the picker.
    const auto before = world.server->requests().size();
    auto* dialog = ArtworkPickerDialog::open(nullptr, *world.model, item.id, "poster");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, ModelTestSupport::hangBoundMs));
    ASSERT_TRUE(waitUntil([&] { return !dialog->controller().isLoading(); }));
    EXPECT_EQ(dialog->controller().activeCandidates(), stored);
    const auto requests = world.server->requests();
    // Thumbnails are the one kind of request allowed here. No new request at all passes too.
    for (auto index = before; index < requests.size(); ++index) {
        EXPECT_TRUE(requests[index].path.starts_with("/t/p/w342/")) << requests[index].path;
    }
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settled(*world.model));
}

// The candidates keep the fanart slot although they are listed for the square tab, and both tabs
// give the same ids in the same order. `/fallback.jpg` stays out: with two backdrops in the
// answer, exactly two are listed.
TEST_F(PickerDialog, SquareTabListsTheFilmsBackdropsAsBackdrops) {
    world.answer("movie/77", R"({"id":77,"title":"Night Harbour","backdrop_path":"/fallback.jpg","images":{"backdrops":)" +
                                 jsonArray({imageJSON("/wide.jpg", 1920, 1080), imageJSON("/big.jpg", 3840, 2160)}) +
                                 "}}");
    auto& picker = show(world.queue(filmItem()), "square");
    // A copy, because the active list changes when the other tab is chosen below.
    const auto square = picker.controller().activeCandidates();
    ASSERT_EQ(square.size(), 2U);
    for (const auto& candidate : square) {
        EXPECT_EQ(candidate.slot, ArtworkSlotKind::fanart);
    }

    picker.controller().chooseTab("fanart");
    ASSERT_TRUE(waitUntil([&] { return !picker.controller().isLoading(); }));
    EXPECT_EQ(ids(picker.controller().activeCandidates()), ids(square));
    EXPECT_EQ(text("slotDescription"),
              "Textless 16:9 backdrop \u2014 embedded as fanart.jpg and saved in the film folder.");
}

// Two failures of the same route. An answer of "not found" counts as an ordinary empty result and
// stays silent, while an unreachable server is reported. In both cases the stored stills are
// listed, without the one whose source is `local`.
TEST_F(PickerDialog, StillRouteFallsBackToStoredTMDBStills) {
    auto episode = episodeItem(3, 5);
    episode.artworkCandidates.filmOrEpisodeCandidates[ArtworkSlotKind::landscape] = {
        storedCandidate("/local.jpg", ArtworkSlotKind::landscape, 1920, 1080, "local"),
        storedCandidate("/stored.jpg", ArtworkSlotKind::landscape, 1920, 1080)};

    // Not found: no message, the stored TMDB stills.
    auto& picker = show(world.queue(episode), "still");
    // Comparing the whole list shows that exactly one request was sent, with no second try and no
    // detour to the season or the series.
    EXPECT_EQ(world.requestsTo("/3/"), std::vector<std::string>{"/3/tv/100/season/3/episode/5/images"});
    EXPECT_EQ(ids(picker.controller().activeCandidates()), std::vector<std::string>{"tmdb:landscape:/stored.jpg"});
    EXPECT_EQ(picker.controller().errorMessage(), std::nullopt);
    EXPECT_FALSE(dialog->findChild<QWidget*>("errorRow")->isVisible());
    EXPECT_EQ(text("pickerTitle"), "Choose Artwork \u2014 Night Harbour \u00B7 S3 E5");

    // Nobody listening (another episode: the client remembers the answer above).
    dialog->reject();
    // The old picker has to be destroyed before the server goes and `dialog` is given the next
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Destroying the server closes its port, so the next request can't connect, which is a
    // different failure from a "not found" answer.
    world.server.reset();
    auto next = episodeItem(3, 6);
    next.artworkCandidates = episode.artworkCandidates;
    show(world.queue(next), "still");
    EXPECT_EQ(ids(dialog->controller().activeCandidates()), std::vector<std::string>{"tmdb:landscape:/stored.jpg"});
    EXPECT_EQ(dialog->controller().errorMessage(),
              "Tessary couldn't reach TMDB. Check the internet connection and try again.");
    EXPECT_TRUE(dialog->findChild<QWidget*>("errorRow")->isVisible());
    EXPECT_EQ(stateName(), "candidateGrid");
}

// Series 100, season 3 of the given number of episodes, each with a still of its own;
// episodes 1 and 2 share one more, which the series backdrops list too.
void answerSeason(testing::PickerTestWorld& world, int episodes, std::chrono::milliseconds seasonDelay = {}) {
    std::vector<std::string> entries;
    for (int number = 1; number <= episodes; ++number) {
        // Doubled braces come out of fmt as single ones, so each entry is a plain JSON object.
        entries.push_back(fmt::format(R"({{"id":{},"name":"E{}","episode_number":{},"season_number":3}})",
                                      1000 + number, number, number));
        std::vector<std::string> stills{imageJSON(fmt::format("/still{}.jpg", number), 1920, 1080)};
        // The shared picture reaches the picker up to three times: from episode 1, from episode 2
        // and from the series. The tests can thus see which mention is kept.
        if (number <= 2) {
            stills.push_back(imageJSON("/shared.jpg", 1920, 1080));
        }
        world.answer(fmt::format("tv/100/season/3/episode/{}/images", number), R"({"stills":)" + jsonArray(stills) + "}");
    }
    // The delay holds back the season's answer alone; the stills and the series answer at once.
    world.answer("tv/100/season/3", R"({"season_number":3,"episodes":)" + jsonArray(entries) + "}", seasonDelay);
    world.answer("tv/100", R"({"id":100,"name":"Night Harbour","images":{"backdrops":)" +
                               jsonArray({imageJSON("/shared.jpg", 1920, 1080), imageJSON("/series.jpg", 3840, 2160)}) +
                               "}}");
}

// With 40 episodes the limit of thirty shows: numbers 31 to 40 are neither asked for nor listed.
TEST_F(PickerDialog, SeasonBackdropGathersTheFirstThirtyEpisodesThenSeriesBackdrops) {
    answerSeason(world, 40);
    auto& picker = show(world.queue(episodeItem(3, 5)), "season-fanart");

    std::vector<std::string> stillRequests;
    for (const auto& path : world.requestsTo("/3/tv/100/season/3/episode/")) {
        stillRequests.push_back(path);
    }
    // The still requests may arrive in any order. Both lists are sorted as text, where 10 comes
    // before 2, so the expected one needs the same sort.
    std::ranges::sort(stillRequests);
    std::vector<std::string> expectedRequests;
    for (int number = 1; number <= 30; ++number) {
        expectedRequests.push_back(fmt::format("/3/tv/100/season/3/episode/{}/images", number));
    }
    std::ranges::sort(expectedRequests);
    EXPECT_EQ(stillRequests, expectedRequests);

    // The first mention wins. `shared.jpg` stays behind episode 1's own still and is dropped for
    // episode 2 and for the series. That leaves 30 own stills, the shared one and `series.jpg`: 32
    // in all. The series' copy would have had the id `tmdb:fanart:/shared.jpg`, so comparing ids
    // wouldn't have found this duplicate.
    std::vector<std::string> expected{"tmdb:still:/still1.jpg", "tmdb:still:/shared.jpg", "tmdb:still:/still2.jpg"};
    for (int number = 3; number <= 30; ++number) {
        expected.push_back(fmt::format("tmdb:still:/still{}.jpg", number));
    }
    expected.push_back("tmdb:fanart:/series.jpg");
    EXPECT_EQ(ids(picker.controller().activeCandidates()), expected);
    // The number counts queued episodes of the season, here one, and not the 40 that the season
    // has.
    EXPECT_EQ(text("sharedNoteText"),
              "Shared artwork: choosing this image updates sidecars for all 1 episode of Season 3 in your list.");
    // 34 is the length of the expected beginning; the rest of the sentence is left open.
    EXPECT_EQ(text("slotDescription").left(34), "Series folder season03-fanart.jpg:");
}

// Episode 2's stills move to the front, and the shared one with them, so episode 1 adds only
// `still1.jpg` afterwards. The others follow in episode order, and the series backdrops come last.
TEST_F(PickerDialog, EpisodeBackdropListsItsOwnStillsFirstAndAFailedSeasonStillListsBackdrops) {
    answerSeason(world, 4);
    auto& picker = show(world.queue(episodeItem(3, 2)), "episode-backdrop");
    EXPECT_EQ(ids(picker.controller().activeCandidates()),
              (std::vector<std::string>{"tmdb:still:/still2.jpg", "tmdb:still:/shared.jpg", "tmdb:still:/still1.jpg",
                                        "tmdb:still:/still3.jpg", "tmdb:still:/still4.jpg",
                                        "tmdb:fanart:/series.jpg"}));

    // Season 4 is unknown to TMDB.
    auto other = episodeItem(4, 1);
    // The series is still known by its id, so its backdrops can be fetched although the season
    // can't.
    other.metadata.collection->externalIDs.tmdb = "100";
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    show(world.queue(other), "season-fanart");
    // The 3840 wide backdrop comes before the 1920 wide one, although the answer lists them the
    // other way round. With no stills gathered, `shared.jpg` is no duplicate and stays.
    EXPECT_EQ(ids(dialog->controller().activeCandidates()),
              (std::vector<std::string>{"tmdb:fanart:/series.jpg", "tmdb:fanart:/shared.jpg"}));
    EXPECT_EQ(dialog->controller().errorMessage(), std::nullopt);
}

TEST_F(PickerDialog, ThumbnailsLoadOnlyForCardsInView) {
    std::vector<std::string> posters;
    for (int number = 0; number < 60; ++number) {
        const auto name = fmt::format("p{}.jpg", number);
        posters.push_back(imageJSON("/" + name, 2000, 3000, "en"));
        // The pictures are small, though the answer claims 2000x3000. Only the number of requests
        // matters here.
        world.server->addPicture(name, TestPictures::make(34, 51, ".jpg"));
    }
    world.answer("movie/77", R"({"id":77,"title":"Night Harbour","images":{"posters":)" + jsonArray(posters) + "}}");
    auto& picker = show(world.queue(filmItem()), "poster");
    ASSERT_EQ(picker.controller().activeCandidates().size(), 60U);
    // The thumbnail count is checked first, since the model could look settled before a card has
    // been painted. Settling then makes the counts below final.
    ASSERT_TRUE(waitUntil([&] { return picker.controller().thumbnailCount() > 0 && settled(*world.model); }));

    const auto firstPainted = world.requestsTo("/t/p/w342/").size();
    EXPECT_GT(firstPainted, 0U);
    EXPECT_LT(firstPainted, 30U);
    // Equal numbers mean that each request brought one thumbnail, with none failed or fetched
    // twice.
    EXPECT_EQ(picker.controller().thumbnailCount(), firstPainted);

    auto& grid = picker.grid();
    // Jumps straight to the end, so the cards between are skipped and not scrolled through. That
    // is why the total stays below 60 even with the last poster loaded.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return picker.controller().thumbnail("tmdb:poster:/p59.jpg") != nullptr; }));
    EXPECT_LT(world.requestsTo("/t/p/w342/").size(), 60U);
}

// A long language name on a narrow card is shortened inside the card, after the
// status badge; text that fits is shown whole.
TEST(PickerCardBadges, StayInsideTheirCard) {
    struct Case {
        // `shownWhole` counts the texts that must come back unchanged. At 90 the status fits and
        // the long language name is cut; at 40 not even the status fits.
        qreal width;
        QStringList texts;
        int shownWhole;
    };
    const std::vector<Case> cases{
        {200, {"Best match", "English"}, 2},
        {90, {"Needs cropping", "Norwegian Bokm\u00e5l"}, 1},
        {90, {"Portuguese (Brazil)"}, 0},
        {40, {"Needs cropping", "English"}, 0},
    };
    for (const auto& [width, texts, shownWhole] : cases) {
        // The origin isn't zero, so the limit is a position and not a width: a card of 90 ends at
        // 98. Code that mixed up the two would fail here.
        const QPointF origin(8, 140);
        const auto badges = layoutCardBadges(origin, origin.x() + width, texts);
        ASSERT_FALSE(badges.empty()) << width;
        int whole = 0;
        // Runs over the badges returned, not over the texts, since a badge without room may be
        // left out altogether.
        for (std::size_t i = 0; i < badges.size(); ++i) {
            EXPECT_LE(badges[i].box.right(), origin.x() + width) << texts.join(", ").toStdString();
            // Each badge starts at or after the end of the one before it, so they keep their order
            // and don't overlap.
            EXPECT_GE(badges[i].box.left(), i == 0 ? origin.x() : badges[i - 1].box.right());
            if (badges[i].text == texts[static_cast<int>(i)]) ++whole;
            else EXPECT_TRUE(badges[i].text.endsWith(QChar(0x2026))) << badges[i].text.toStdString();
        }
        EXPECT_EQ(whole, shownWhole) << texts.join(", ").toStdString();
    }
}

TEST_F(PickerDialog, PreloadedPickerSendsNothing) {
    const auto id = world.queue(episodeItem(3, 5));
    const auto item = world.model->items().back();
    QImage thumbnail(32, 18, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    // The state names `series-poster` as the active tab while the constructor is given `still`;
    // the check below expects the state to win. The thumbnail is filed under its candidate's id.
    ArtworkPickerController::PreloadedState state{
        .activeTabID = "series-poster",
        .candidatesByTab = {{"series-poster", {storedCandidate("/s.jpg", ArtworkSlotKind::poster, 2000, 3000)}},
                            {"still", {storedCandidate("/t.jpg", ArtworkSlotKind::landscape, 1920, 1080)}}},
        .selectedCandidateID = std::nullopt,
        .thumbnails = {{"tmdb:poster:/s.jpg", thumbnail}}};
    dialog = new ArtworkPickerDialog(nullptr, *world.model, item, "still", state);
    // Needed because this picker is built directly. TearDown only rejects it and relies on closing
    // to delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, ModelTestSupport::hangBoundMs));
    EXPECT_EQ(dialog->controller().activeTab().id, "series-poster");
    dialog->controller().chooseTab("still");
    // The state selected nothing, and choosing a tab picks the first candidate of its list.
    EXPECT_EQ(dialog->controller().selectedCandidateID(), "tmdb:landscape:/t.jpg");
    dialog->controller().chooseTab("series-poster");
    // Requests might be sent in a later turn of the event loop, so the log is read only after
    // those turns have run.
    EXPECT_TRUE(ModelTestSupport::laterTurnsDone());
    EXPECT_TRUE(settled(*world.model));
    // The whole log has to be empty, pictures included, although the `still` candidate came
    // without a thumbnail.
    EXPECT_TRUE(world.server->requests().empty());
    (void)id;
}

// The slow series answer arrives after the user has moved on to the season tab. Its list is stored
// and counted under its own tab, but it may change neither the selection nor the busy state of the
// active one.
TEST_F(PickerDialog, ALateLoadOfAnotherTabKeepsTheActiveSelection) {
    auto episode = episodeItem(3, 5);
    episode.artworkCandidates.seasonCandidates[ArtworkSlotKind::poster] = {
        storedCandidate("/season.jpg", ArtworkSlotKind::poster, 2000, 3000)};
    world.answer("tv/100", R"({"id":100,"name":"Night Harbour","images":{"posters":)" +
                               jsonArray({imageJSON("/series.jpg", 2000, 3000)}) + "}}",
                 std::chrono::milliseconds(400));
    const auto id = world.queue(episode);
    // Opened directly, because `show` would wait for the very load that this test wants to
    // overtake.
    dialog = ArtworkPickerDialog::open(nullptr, *world.model, id, "series-poster");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, ModelTestSupport::hangBoundMs));
    auto& picker = dialog->controller();
    // A precondition: if the load were already over, the rest would pass without testing anything.
    ASSERT_TRUE(picker.isLoading());
    picker.chooseTab("season-poster");
    // The season poster is stored with the episode, so this list is there without waiting for the
    // slow series answer.
    ASSERT_TRUE(waitUntil([&] { return picker.hasList("season-poster"); }));
    EXPECT_EQ(picker.selectedCandidateID(), "tmdb:poster:/season.jpg");
    // The busy state follows the active tab: the series load is still running, yet the picker
    // isn't loading.
    EXPECT_FALSE(picker.isLoading());

    ASSERT_TRUE(waitUntil([&] { return picker.hasList("series-poster"); }));
    EXPECT_EQ(ids(picker.candidates("series-poster")), std::vector<std::string>{"tmdb:poster:/series.jpg"});
    EXPECT_EQ(picker.selectedCandidateID(), "tmdb:poster:/season.jpg");
    EXPECT_FALSE(picker.isLoading());
    // The label of a tab in the background is updated too when its list comes in.
    EXPECT_EQ(dialog->findChild<QAbstractButton*>("tab-series-poster")->text(), "Series Poster (1)");
}

// Gathering asks for the season first and for stills and series afterwards. Holding back the
// season's answer for 300 ms means that the picker closes before the second step can begin.
TEST_F(PickerDialog, ClosingMidLoadDropsTheResults) {
    answerSeason(world, 12, std::chrono::milliseconds(300));
    const auto id = world.queue(episodeItem(3, 5));
    int dismissed = 0;
    // The callback refers to a local of this test, so the picker has to be gone before the test
    // returns.
    dialog = ArtworkPickerDialog::open(nullptr, *world.model, id, "season-fanart", [&] { ++dismissed; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, ModelTestSupport::hangBoundMs));
    // Makes sure that the load is really under way. Closing earlier could leave no request at all
    // and nothing to stop.
    ASSERT_TRUE(world.server->waitForRequests(1));
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // Rejecting and then destroying the picker still reports one dismissal, not two.
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(settled(*world.model));
    // The stop reached the gathering: no still or series request followed the season's.
    EXPECT_TRUE(world.requestsTo("/3/tv/100/season/3/episode/").empty());
    // A series request would have the path `/3/tv/100`, which lacks the season part and would fail
    // here.
    for (const auto& path : world.requestsTo("/3/")) {
        EXPECT_TRUE(path.starts_with("/3/tv/100/season/3")) << path;
    }
}

TEST_F(PickerDialog, EmptyTabAndAnUnknownInitialTab) {
    auto& picker = show(world.queue(filmItem()), "series-poster");
    // A film has no such tab. The id asked for is kept as it was, while `activeTab` falls back to
    // the poster, so the two can differ.
    EXPECT_EQ(picker.controller().activeTabID(), "series-poster");
    EXPECT_EQ(picker.controller().activeTab().id, "poster");
    EXPECT_EQ(stateName(), "emptyState");
    EXPECT_EQ(picker.controller().selectedCandidateID(), std::nullopt);
    EXPECT_FALSE(dialog->findChild<QWidget*>("useSelectedImage")->isEnabled());
    // An empty list gives the bare name, without a zero in brackets.
    EXPECT_EQ(dialog->findChild<QAbstractButton*>("tab-poster")->text(), "Poster");

    // The drop zone takes file addresses only.
    auto* zone = dialog->findChild<QWidget*>("dropZone");
    // Inside this test the name hides the fixture's `text` helper. The content looks like a file
    // name but is plain text, which the zone has to turn down.
    QMimeData text;
    text.setText("poster.jpg");
    QDragEnterEvent textDrag(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &textDrag);
    EXPECT_FALSE(textDrag.isAccepted());
    QMimeData file;
    // No such file has to exist: entering the zone is judged by the kind of address, before
    // anything is read.
    file.setUrls({QUrl::fromLocalFile("/tmp/poster.jpg")});
    QDragEnterEvent fileDrag(QPoint(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &fileDrag);
    EXPECT_TRUE(fileDrag.isAccepted());
    // Ends the accepted drag without a drop, so that no image is taken before the keys are tried.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(zone, &leave);

    // Return does nothing; Escape cancels.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

// The slot tabs are one Tab stop of page tabs that the arrow keys choose; Tab
// goes on through the sheet; Ctrl+W cancels as Escape does.
TEST_F(PickerDialog, TheTabsMoveWithTheArrowsAndControlWCancels) {
    auto& picker = show(world.queue(filmItem()), "poster");
    auto* poster = dialog->findChild<QAbstractButton*>("tab-poster");
    // The interface is kept and asked again later; its state is read from the widget at each call,
    // so it shows the change of tab.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(poster);
    EXPECT_EQ(spoken->role(), QAccessible::PageTab);
    EXPECT_TRUE(spoken->state().selected);
    // The chain has one entry for the tabs, since the arrows move between them. The button for the
    // selected image is missing because nothing is selected and it is disabled.
    EXPECT_EQ(testing::spokenNames(testing::tabChain(dialog, poster)).join(" | ").toStdString(),
              "Poster | Choose File\u2026 | Cancel");

    poster->setFocus(Qt::TabFocusReason);
    QTest::keyClick(poster, Qt::Key_Right);
    EXPECT_NE(picker.controller().activeTab().id, "poster");
    EXPECT_FALSE(spoken->state().selected);
    // Focus and selection have to move together, otherwise a screen reader would announce a tab
    // that isn't the chosen one.
    EXPECT_TRUE(QApplication::focusWidget() != poster &&
                QAccessible::queryAccessibleInterface(QApplication::focusWidget())->state().selected);
    // Sent to the widget that has the focus now, as a real key press would be. Home goes back to
    // the first tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(picker.controller().activeTab().id, "poster");

    QTest::keyClick(dialog, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(dialog->isVisible());
}

// A request that throws what the layers over the transport don't expect ends
// the picker's load and its download as a failed one: the picker stops saying
// it is busy and says why.
TEST(PickerJobFailure, AJobThatThrowsEndsTheLoadAndTheDownloadWithItsSentence) {
    class ThrowingTransport final : public HTTPTransport {
    public:
        // An int isn't a `std::exception`, so a handler for that type alone would let it through.
        HTTPResponse send(const HTTPRequest&, std::stop_token) override { throw 42; }
    };
    // Declared before the model, so the folder outlives the model that works in it.
    testing::ScratchFolder folder;
    auto setup = ModelTestSupport::setupIn(folder);
    setup.builtInKey = TMDBKey::parse(ModelTestSupport::validKey);
    setup.transport = std::make_shared<ThrowingTransport>();
    TessaryModel model(setup);
    ASSERT_TRUE(settled(model));
    const QueuedFileItem film = filmItem();
    model.appendItems({film});
    const ArtworkCandidate stored = storedCandidate("/p.jpg", ArtworkSlotKind::poster, 1000, 1500);
    // Each case pairs a way to start a job with the flag that has to drop afterwards. The first
    // has no preloaded state and so has to fetch its list; the second is given the list and goes
    // straight to the download.
    const struct {
        std::string name;
        std::optional<ArtworkPickerController::PreloadedState> preloaded;
        std::function<void(ArtworkPickerController&)> start;
        std::function<bool(const ArtworkPickerController&)> busy;
    } cases[] = {
        {"loading the candidates", std::nullopt, [](ArtworkPickerController& picker) { picker.start(); },
         [](const ArtworkPickerController& picker) { return picker.isLoading(); }},
        {"downloading the chosen one",
         ArtworkPickerController::PreloadedState{.activeTabID = "poster",
                                                 .candidatesByTab = {{"poster", {stored}}},
                                                 .selectedCandidateID = stored.id,
                                                 .thumbnails = {}},
         [](ArtworkPickerController& picker) { picker.applySelectedCandidate(); },
         [](const ArtworkPickerController& picker) { return picker.isApplying(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller runs without a dialog here. Both cases share one model, so the second
        // also shows that the model still works after a job that threw.
        ArtworkPickerController picker(model, film, "poster", c.preloaded);
        c.start(picker);
        // A job whose exception got lost could leave the model unsettled, so this check is part of
        // the test and not only a wait.
        ASSERT_TRUE(settled(model));
        EXPECT_FALSE(c.busy(picker));
        EXPECT_EQ(picker.errorMessage(), std::string("Something went wrong in the background. Try again."));
    }
}

} // namespace
} // namespace tessary

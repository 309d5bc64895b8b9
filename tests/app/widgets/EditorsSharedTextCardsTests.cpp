/*
 * Tests the inspector cards for synopses, cast and series details against a real model with three
 * files: two episodes of one series and a film in a collection of the same name. Typing, clicks
 * and drops go in through the cards, and the results are read back from the model's items, often
 * from the episode that the pane does not show. A pane that is already open is brought up to date
 * with applyState after the model is changed from outside. Photos pass through a fetcher and are
 * decoded later, so those tests wait. The last test saves and reads the written files back.
 */
#include "app/model/SavingTestSupport.hpp"
#include "app/model/ScriptedLookupEngine.hpp"
#include "Network/HTTPTransportError.hpp"
#include "support/ExternalTool.hpp"
#include "support/FakeServer.hpp"
#include "support/TestPictures.hpp"
#include "support/XMLCheck.hpp"

#include "widgets/editors/CastAndCrewCard.hpp"
#include "widgets/editors/CastChips.hpp"
#include "widgets/editors/CastPhotoFetcher.hpp"
#include "widgets/editors/InspectorTextFields.hpp"
#include "widgets/editors/SeriesSeasonCard.hpp"
#include "widgets/editors/SynopsisCard.hpp"
#include "widgets/editors/SynopsisEditor.hpp"
#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/shell/AppInspectorCards.hpp"
#include "widgets/thumbnails/Thumbnails.hpp"

#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <utility>

namespace tessary {
namespace {

using ModelTestSupport::waitUntil;
using namespace SavingTestSupport;

// Takes the bytes over unchanged, without decoding, so the XML check sees the file as it was
// written.
std::string readText(const std::filesystem::path& path) {
    const Bytes bytes = testing::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Two episodes of one series (seasons 1 and 2) and a film whose collection has the
// series' title, read from copies of a committed sample.
struct SharedTextCardsTest : ::testing::Test {
    // Has to stay above model, because members are initialized in order of declaration and the
    // reference is bound to what the harness holds.
    SavingHarness harness;
    TessaryModel& model = *harness.model;
    UUID season1, season2, film;

    // Copies the files, waits until they are read, and only then gives them their metadata. The
    // order matters: the ids exist once the items do, and details set during the reading could be
    // lost to it.
    void SetUp() override {
        const auto copy = [&](const std::string& relative) {
            const auto target = harness.folder / relative;
            std::filesystem::create_directories(target.parent_path());
            // The copy does not create folders, so the parent path has to exist by now. All three
            // files have the same content and differ in their paths.
            std::filesystem::copy_file(TestData::path("mkvmerge-full.mkv"), target);
            return target;
        };
        const auto first = copy("Show/Season 01/Show - S01E01.mkv");
        const auto second = copy("Show/Season 02/Show - S02E01.mkv");
        const auto movie = copy("Films/Show (2020)/Show (2020).mkv");
        model.addURLs({first, second, movie});
        ASSERT_TRUE(waitUntil([&] {
            return model.items().size() == 3 && std::ranges::all_of(model.items(), [](const QueuedFileItem& item) {
                       return item.status == QueuedFileStatus::ready;
                   });
        }));
        ASSERT_TRUE(ModelTestSupport::settled(model));
        // Ids are matched by path, so the tests do not depend on the order in which the model
        // lists the files.
        for (const auto& item : model.items()) {
            if (item.url == first) season1 = item.id;
            if (item.url == second) season2 = item.id;
            if (item.url == movie) film = item.id;
        }
        // Both episodes get the same series title and external id and differ in the season number,
        // so series texts are shared between them and season texts are not.
        const auto episodeOf = [&](const UUID& id, std::int64_t season) {
            model.updateMetadata(id, std::nullopt, [&](MediaMetadata& metadata) {
                metadata.kind = MediaKind::episode();
                metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show",
                                                         .externalIDs = {.tmdb = "1399"}};
                metadata.season = SeasonMetadata{.number = season, .title = ""};
            });
        };
        episodeOf(season1, 1);
        episodeOf(season2, 2);
        model.updateMetadata(film, std::nullopt, [&](MediaMetadata& metadata) {
            metadata.kind = MediaKind::film();
            // The title equals that of the series on purpose. The flag alone marks it as a film
            // collection, and shared edits have to respect that.
            metadata.collection = CollectionMetadata{.isFilmCollection = true, .title = "Show"};
        });
    }

    [[nodiscard]] const QueuedFileItem& item(const UUID& id) const { return harness.item(id); }

    // Replaces the whole cast, in the order given. No member gets a character, so the id of a
    // member ends right after its separator, as in "A|".
    void setCast(const UUID& id, const std::vector<std::string>& actors) {
        std::vector<CastMember> cast;
        for (const auto& actor : actors) cast.push_back({.actor = actor});
        model.updateMetadata(id, std::nullopt, [&](MediaMetadata& metadata) { metadata.item.cast = cast; });
    }
    [[nodiscard]] std::vector<std::string> actors(const UUID& id) const {
        std::vector<std::string> names;
        for (const auto& member : item(id).metadata.item.cast) names.push_back(member.actor);
        return names;
    }
    // Hands the data straight to the chip and returns whether the chip took it, with no mouse drag
    // involved.
    static bool drop(CastChip& target, QMimeData& data) { return target.handleDrop(data); }
    static bool dropText(CastChip& target, const QString& text) {
        QMimeData data;
        data.setText(text);
        return drop(target, data);
    }
    // Offers a file and a cast payload in one drop, to show which of the two the chip goes by.
    static bool dropFile(CastChip& target, const std::filesystem::path& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        data.setText(QStringLiteral("tessary-cast:ignored"));
        return drop(target, data);
    }
};

// Finds a card by its id and checks that it has the expected type. The reference is to the pane's
// own card, so it must not be used once the pane is gone.
template <class Card>
Card& cardOf(InspectorPane& pane, InspectorCardID id) {
    auto* card = dynamic_cast<Card*>(pane.card(id));
    EXPECT_NE(card, nullptr);
    return *card;
}

// Types into the pane of the first episode and checks all three files: the series text arrives in
// both episodes, the season text stays in season 1, and the film gets neither.
TEST_F(SharedTextCardsTest, SharedSynopsesReachTheirEpisodesOnly) {
    InspectorPane pane(model, season1, {.cards = appInspectorCards()});
    auto& card = cardOf<SeriesSeasonCard>(pane, InspectorCardID::seriesAndSeason);
    EXPECT_EQ(card.seasonTitle().text(), "Season 1 synopsis");

    card.seriesEditor().editor().setFocus();
    QTest::keyClicks(&card.seriesEditor().editor(), "Plot");
    QTest::keyClicks(&card.seasonEditor().editor(), "Year one");

    EXPECT_EQ(item(season1).metadata.collection->summary, "Plot");
    EXPECT_EQ(item(season2).metadata.collection->summary, "Plot") << "every keystroke reaches each episode";
    EXPECT_EQ(item(film).metadata.collection->summary, std::nullopt) << "a film's collection is never a series";
    EXPECT_EQ(item(season1).metadata.season->summary, "Year one");
    EXPECT_EQ(item(season2).metadata.season->summary, std::nullopt);
    // The mark for a hand edit travels with the shared text, so an episode that was not on screen
    // counts as edited too.
    EXPECT_TRUE(item(season2).editedFields.contains(MetadataFieldKey::seriesSummary));
    EXPECT_EQ(card.seriesEditor().editor().toPlainText(), "Plot");

    // A stored text of other words replaces an unfocused editor's text; 241 characters make it taller.
    const std::string longer(241, 'x');
    // Goes in through season 2 while the pane shows season 1, so the text has to travel between
    // the episodes before applyState can show it.
    model.setSharedSummary(longer, TessaryModel::SharedSummaryLevel::series, season2);
    pane.applyState();
    EXPECT_EQ(card.seriesEditor().editor().toPlainText().size(), 241);
    EXPECT_GE(card.seriesEditor().height(), 96);
    EXPECT_LT(card.seasonEditor().height(), 96) << "the season editor follows its own text";
}

TEST_F(SharedTextCardsTest, TakingASourceReadiesAFailedFileAndTypedSpacesStay) {
    // The film was read during the set-up and keeps what was read, so this stands for a failed
    // save. A file that failed to read would not become ready through an edit.
    model.modifyItem(film, [](QueuedFileItem& file) {
        file.status = QueuedFileStatus::failed;
        file.errorTitle = "Could not save";
        file.metadata.synopsisState.candidates = {
            {.sourceID = "nfo", .sourceName = "NFO", .text = "From the NFO"},
            {.sourceID = "tmdb", .sourceName = "TMDB", .text = "From TMDB", .detailLabel = "English"}};
    });
    InspectorPane pane(model, film, {.cards = appInspectorCards()});
    auto& card = cardOf<SynopsisCard>(pane, InspectorCardID::synopsis);
    ASSERT_EQ(card.boxes().size(), 2U);
    // The NFO candidate comes first in the list above, yet the TMDB box is on top, so the card
    // orders its boxes itself.
    EXPECT_EQ(card.boxes()[0]->sourceID(), "tmdb");
    QTest::mouseClick(&card.boxes()[0]->useButton(), Qt::LeftButton);

    EXPECT_EQ(item(film).status, QueuedFileStatus::ready);
    EXPECT_EQ(item(film).errorTitle, std::nullopt);
    EXPECT_EQ(item(film).metadata.item.summary, "From TMDB");
    EXPECT_EQ(card.frame().findChild<QLabel*>("cardNote")->text(), "Using TMDB");
    // The pane is not shown in this test, so isVisible would be false for any widget. isVisibleTo
    // asks whether the badge would show if its box did.
    EXPECT_TRUE(card.boxes()[0]->inUseBadge().isVisibleTo(card.boxes()[0]));
    EXPECT_EQ(card.editor().editor().toPlainText(), "From TMDB");

    // Spaces typed into an emptied editor store no synopsis and stay on screen.
    card.editor().editor().setFocus();
    card.editor().editor().selectAll();
    QTest::keyClick(&card.editor().editor(), Qt::Key_Delete);
    QTest::keyClicks(&card.editor().editor(), "   ");
    // Three spaces count as no synopsis. If the focused editor were refreshed from that absent
    // value, it would go blank under the user's hands.
    EXPECT_EQ(item(film).metadata.item.summary, std::nullopt);
    EXPECT_EQ(card.editor().editor().toPlainText(), "   ");
    EXPECT_EQ(card.frame().findChild<QLabel*>("cardNote")->text(), "Edited by hand");
    EXPECT_FALSE(card.boxes()[0]->inUseBadge().isVisibleTo(card.boxes()[0]));
}

// Follows the add row from blank input to two equal members, then removes them. The button stays
// disabled until the actor field holds more than white space.
TEST_F(SharedTextCardsTest, AddingTrimsAndTwoMembersWithOneIdBothShow) {
    InspectorPane pane(model, season1, {.cards = appInspectorCards()});
    auto& card = cardOf<CastAndCrewCard>(pane, InspectorCardID::castAndCrew);
    EXPECT_FALSE(card.addRow().addButton().isEnabled());
    QTest::keyClicks(&card.addRow().actorField(), " \t ");
    EXPECT_FALSE(card.addRow().addButton().isEnabled()) << "spaces and tabs name nobody";
    QTest::keyClicks(&card.addRow().actorField(), "A ");
    QTest::keyClicks(&card.addRow().characterField(), "   ");
    ASSERT_TRUE(card.addRow().addButton().isEnabled());
    QTest::mouseClick(&card.addRow().addButton(), Qt::LeftButton);
    ASSERT_EQ(item(season1).metadata.item.cast.size(), 1U);
    // The blanks around the name are gone, and a character made of spaces is stored as absent
    // rather than as text.
    EXPECT_EQ(item(season1).metadata.item.cast[0].actor, "A");
    EXPECT_EQ(item(season1).metadata.item.cast[0].character, std::nullopt);
    EXPECT_TRUE(item(season1).editedFields.contains(MetadataFieldKey::cast));
    // Adding empties both fields, which lets the next name be typed without clearing them first.
    EXPECT_EQ(card.addRow().actorField().text(), "");
    EXPECT_EQ(card.addRow().characterField().text(), "");

    // A second "A" without a character has the same id as the first. The grid must still show two
    // chips and not merge them.
    QTest::keyClicks(&card.addRow().actorField(), "A");
    QTest::mouseClick(&card.addRow().addButton(), Qt::LeftButton);
    ASSERT_EQ(card.grid().chips().size(), 2U);
    // Removing either removes both.
    QTest::mouseClick(&card.grid().chips()[1]->removeButton(), Qt::LeftButton);
    // Removal goes by id, and both members share one, so a single click leaves the list empty.
    EXPECT_TRUE(item(season1).metadata.item.cast.empty());
    EXPECT_FALSE(card.grid().isVisibleTo(&card));

    // Typed lists commit as they are typed.
    QTest::keyClicks(&card.writers(), "Ann, , Bob");
    // The blank entry between the two commas is dropped and the names lose their surrounding
    // spaces. No Return or change of focus is needed.
    EXPECT_EQ(item(season1).metadata.item.writers, (std::vector<std::string>{"Ann", "Bob"}));
}

// The dragged member ends up at the position that the target had before the move, whichever way it
// travels. From 0 onto 2, A leaves the front, B and C move up, and A lands at index 2. From 3 onto
// 1, D takes index 1 and pushes B and C down. A chip dropped on itself changes nothing.
TEST_F(SharedTextCardsTest, DroppingOneChipOnAnotherReorders) {
    struct Row {
        std::size_t from, onto;
        std::vector<std::string> result;
    };
    for (const auto& [from, onto, result] : std::vector<Row>{{0, 2, {"B", "C", "A", "D"}},
                                                             {3, 1, {"A", "D", "B", "C"}},
                                                             {1, 1, {"A", "B", "C", "D"}}}) {
        setCast(season1, {"A", "B", "C", "D"});
        // A new pane for each row builds its chips from the cast that was just set, so the indexes
        // below refer to A, B, C and D in that order.
        InspectorPane pane(model, season1, {.cards = appInspectorCards()});
        auto& grid = cardOf<CastAndCrewCard>(pane, InspectorCardID::castAndCrew).grid();
        // The payload is a fixed prefix and the member's id, so the drop names a person and not a
        // position.
        const QString payload = QString::fromStdString("tessary-cast:" + grid.chips()[from]->member().id());
        EXPECT_TRUE(dropText(*grid.chips()[onto], payload));
        EXPECT_EQ(actors(season1), result) << from << " onto " << onto;
    }
    // Text without the prefix is taken and changes nothing.
    InspectorPane pane(model, season1, {.cards = appInspectorCards()});
    auto& grid = cardOf<CastAndCrewCard>(pane, InspectorCardID::castAndCrew).grid();
    // "D|" is the id of the last member, but without the prefix it is plain text. The result true
    // says that the drop was handled, not that something moved.
    EXPECT_TRUE(dropText(*grid.chips()[0], "D|"));
    EXPECT_EQ(actors(season1), (std::vector<std::string>{"A", "B", "C", "D"}));
}

// Adds 13 members through one episode, one more than the collapsed grid shows, and then expands
// and reorders the list.
TEST_F(SharedTextCardsTest, SeriesCastIsSharedAndCollapsesPastTwelve) {
    InspectorPane pane(model, season1, {.cards = appInspectorCards()});
    auto& card = cardOf<SeriesSeasonCard>(pane, InspectorCardID::seriesAndSeason);
    for (int i = 0; i < 13; ++i) model.addSeriesCast("Actor " + std::to_string(i), std::nullopt, season1);
    pane.applyState();
    // The stored list is complete in the other episode too. The limit of twelve applies to the
    // chips on screen.
    EXPECT_EQ(item(season2).metadata.collection->cast.size(), 13U);
    EXPECT_EQ(card.grid().chips().size(), 12U);
    EXPECT_EQ(card.showAllToggle().text(), "Show all 13");
    QTest::mouseClick(&card.showAllToggle(), Qt::LeftButton);
    EXPECT_EQ(card.grid().chips().size(), 13U);
    EXPECT_EQ(card.showAllToggle().text(), "Show fewer");

    // A reorder on the series grid moves the member in every episode.
    EXPECT_TRUE(dropText(*card.grid().chips()[1], "tessary-cast:Actor 0|"));
    // Actor 0 was dropped on the chip at index 1, so the list now starts with Actor 1 and Actor 0
    // follows.
    EXPECT_EQ(item(season2).metadata.collection->cast[1].actor, "Actor 0");
    EXPECT_EQ(card.castSubtitle().text(), "tvshow.nfo · 13 actors · drag to reorder");
}

// Tries a FIFO, a file that is no picture and a real picture in turn, with a spell in between in
// which the file counts as unread.
TEST_F(SharedTextCardsTest, APictureDroppedOnAChipReachesThatActorEverywhere) {
    setCast(season1, {"A", "B"});
    // The same actor plays another character here, so the member's id differs. The photo can reach
    // this entry only by the actor's name.
    model.updateMetadata(season2, std::nullopt, [](MediaMetadata& metadata) {
        metadata.item.cast = {{.actor = "A", .character = "Someone else"}};
    });
    const auto picture = harness.folder / "portrait.jpg";
    testing::writeFile(picture, TestPictures::make(60, 90, ".jpg"));
    const auto notAPicture = harness.folder / "notes.jpg";
    // Two letters under a picture's file name: the drop is accepted by its looks, and the content
    // turns out to be no image afterwards.
    testing::writeFile(notAPicture, Bytes{'h', 'i'});
    const auto pipe = harness.folder / "pipe.jpg";
    // Opening a FIFO for reading blocks until something writes to it, so a chip that tried to read
    // this one would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    InspectorPane pane(model, season1, {.cards = appInspectorCards()});
    auto& grid = cardOf<CastAndCrewCard>(pane, InspectorCardID::castAndCrew).grid();
    EXPECT_FALSE(dropFile(*grid.chips()[0], pipe)) << "a FIFO is refused before anything reads it";
    EXPECT_TRUE(dropFile(*grid.chips()[0], notAPicture));
    // The refusal of the content comes after the drop has returned, so the model has to settle
    // before the missing photo means anything.
    ASSERT_TRUE(ModelTestSupport::settled(model));
    EXPECT_FALSE(item(season1).metadata.item.cast[0].photo);
    EXPECT_EQ(actors(season1), (std::vector<std::string>{"A", "B"})) << "the file wins over the text";

    // A file whose read failed takes no picture.
    SharedMatroskaFile parsed;
    model.modifyItem(season1, [&](QueuedFileItem& file) {
        file.status = QueuedFileStatus::failed;
        // Takes the parsed file out of the item and keeps it, so the item can be made whole again
        // below without a second read.
        parsed = std::exchange(file.parsedMKV, std::nullopt);
    });
    pane.applyState();
    EXPECT_FALSE(dropFile(*grid.chips()[0], picture)) << "busy";
    EXPECT_FALSE(grid.chips()[0]->removeButton().isVisibleTo(grid.chips()[0]));
    model.modifyItem(season1, [&](QueuedFileItem& file) {
        file.status = QueuedFileStatus::ready;
        file.parsedMKV = std::move(parsed);
    });
    pane.applyState();

    EXPECT_TRUE(dropFile(*grid.chips()[0], picture));
    // Waits on the other episode, which shows that the picture was both read and passed on.
    ASSERT_TRUE(waitUntil([&] { return item(season2).metadata.item.cast[0].photo.has_value(); }));
    EXPECT_TRUE(item(season1).metadata.item.cast[0].photo);
    // B shares the file with A but was not the target, so B stays without a photo.
    EXPECT_FALSE(item(season1).metadata.item.cast[1].photo);
    pane.applyState();
    // Decoded on a worker: the photo shows once the decode ends.
    ASSERT_TRUE(waitUntil([&] { return grid.chips()[0]->photo().picture().has_value(); }));
    // The 60 by 90 picture keeps its shape at a height of 88: 60 * 88 / 90 is 58.67, which rounds
    // to 59.
    EXPECT_EQ(grid.chips()[0]->photo().picture()->size(), QSize(59, 88));
}

// Gives three members one address each: a proper picture, a local device and a body that is too
// large. Only the first may end up as a photo.
TEST_F(SharedTextCardsTest, PhotoAddressesAreFetchedOverTheWebOnly) {
    const std::string jpeg = [] {
        const Bytes bytes = TestPictures::make(40, 40, ".jpg");
        return std::string(bytes.begin(), bytes.end());
    }();
    testing::FakeServer server;
    server.script("/p/a.jpg", {.headers = {{"Content-Type", "image/jpeg"}}, .body = jpeg});
    // Starts with a valid JPEG and exceeds the limit by exactly that picture's length. A failure
    // therefore comes from the size, not from content that could not be decoded.
    server.script("/p/huge.jpg", {.headers = {{"Content-Type", "image/jpeg"}},
                                  .body = jpeg + std::string(CastPhotoFetcher::maximumBodyBytes, '\0')});
    // The addresses serve as actor names as well, which gives the three members different ids.
    const std::vector<std::string> addresses{server.url("/p/a.jpg"), "file:///dev/zero", server.url("/p/huge.jpg")};
    model.updateMetadata(season1, std::nullopt, [&](MediaMetadata& metadata) {
        metadata.item.cast.clear();
        for (const auto& address : addresses) metadata.item.cast.push_back({.actor = address, .thumbURL = address});
    });
    InspectorPane pane(model, season1, {.cards = appInspectorCards()});
    auto& grid = cardOf<CastAndCrewCard>(pane, InspectorCardID::castAndCrew).grid();
    auto& fetcher = CastPhotoFetcher::of(model);
    // Waits for a success and a failure. Checking at once would find no picture for the third chip
    // merely because its answer had not come yet.
    ASSERT_TRUE(waitUntil([&] {
        return fetcher.image(QString::fromStdString(addresses[0])) &&
               fetcher.hasFailed(QString::fromStdString(addresses[2]));
    }));
    EXPECT_TRUE(grid.chips()[0]->photo().picture());
    EXPECT_FALSE(grid.chips()[1]->photo().picture());
    // This device yields zeros without end, so reading it as a file would not finish.
    EXPECT_FALSE(fetcher.image("file:///dev/zero"));
    EXPECT_FALSE(grid.chips()[2]->photo().picture());
}

// A transport that answers nothing, as a network that drops every packet does,
// until the request is stopped.
class SilentTransport final : public HTTPTransport {
public:
    // Counts the request, tells whoever waits for it, and then blocks the calling thread until the
    // request is stopped. It leaves by throwing and returns no response.
    [[nodiscard]] HTTPResponse send(const HTTPRequest&, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        ++asked_;
        changed_.notify_all();
        // The condition is false at all times, so only the stop token ends the wait. The lock is
        // released meanwhile, which lets further requests come in and be counted.
        changed_.wait(lock, stop, [] { return false; });
        throw HTTPTransportError(HTTPTransportErrorCode::cancelled, "stopped");
    }
    // Returns false when the time limit passes with fewer requests than asked for, so a test fails
    // here instead of hanging.
    [[nodiscard]] bool waitForRequests(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, ModelTestSupport::hangBound, [&] { return asked_ >= count; });
    }

private:
    std::mutex mutex_;
    // The _any variant is needed because std::condition_variable has no wait that takes a stop
    // token.
    std::condition_variable_any changed_;
    std::size_t asked_ = 0;
};

// The photos of a large cast on a network that answers none of them never
// hold up a look-up: they wait on a lane of their own.
TEST(CastPhotos, UnansweredPhotosNeverHoldUpALookUp) {
    // Declared before the model, so the folder is still there while the model shuts down.
    testing::ScratchFolder folder;
    const auto transport = std::make_shared<SilentTransport>();
    TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
    setup.transport = transport;
    setup.builtInKey = TMDBKey::parse(ModelTestSupport::validKey);
    // Look-ups are answered by this engine and not by the silent transport, so a look-up that
    // fails to end was held up by the photos.
    setup.lookupEngine = std::make_shared<ModelTestSupport::ScriptedLookupEngine>();
    TessaryModel model(setup);
    ASSERT_TRUE(ModelTestSupport::settled(model));
    auto& fetcher = CastPhotoFetcher::of(model);
    // Each number gives an address of its own, so the requests cannot be merged into one.
    for (int member = 0; member < 40; ++member) {
        fetcher.request(QStringLiteral("http://127.0.0.1:9/photos/%1.jpg").arg(member));
    }
    // At least one request must be stuck in the transport before the look-up starts, or the test
    // would pass with nothing in the way.
    ASSERT_TRUE(transport->waitForRequests(1));

    const QueuedFileItem film = ModelTestSupport::queuedFile("/films/Heat (1995)/Heat (1995).mkv");
    model.setItems({film});
    bool done = false;
    // The callback sets a local flag, and waitUntil below polls that flag.
    model.performLookup({film.id}, false, false, {}, {}, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; })) << "a look-up waited behind the cast's photos";
    EXPECT_TRUE(model.items().front().matchStatus.isMatched());
}

// Follows typed texts all the way to disk: into the tags of both episodes, as mkvextract reads
// them, and into the NFO files beside them.
TEST_F(SharedTextCardsTest, SavedEpisodesCarryTheCastAndSynopses) {
    {
        // The block closes this pane before others open on the same model. What was typed has to
        // be in the model by then.
        InspectorPane pane(model, season1, {.cards = appInspectorCards()});
        auto& series = cardOf<SeriesSeasonCard>(pane, InspectorCardID::seriesAndSeason);
        QTest::keyClicks(&series.seriesEditor().editor(), "Series & plot");
        QTest::keyClicks(&series.seasonEditor().editor(), "First season");
        QTest::keyClicks(&series.addRow().actorField(), "Lead Actor");
        QTest::mouseClick(&series.addRow().addButton(), Qt::LeftButton);
        auto& synopsis = cardOf<SynopsisCard>(pane, InspectorCardID::synopsis);
        QTest::keyClicks(&synopsis.editor().editor(), "Episode plot");
    }
    // A guest belongs to one episode, so the name is added in each pane, while the series texts
    // above were typed once.
    for (const UUID& id : {season1, season2}) {
        InspectorPane pane(model, id, {.cards = appInspectorCards()});
        auto& cast = cardOf<CastAndCrewCard>(pane, InspectorCardID::castAndCrew);
        QTest::keyClicks(&cast.addRow().actorField(), "Guest Star");
        QTest::mouseClick(&cast.addRow().addButton(), Qt::LeftButton);
    }
    model.tagAllReady();
    // The files are read back after the batch has ended, since until then they may still be in the
    // middle of being written.
    ASSERT_TRUE(harness.batchEnds());
    for (const UUID& id : {season1, season2}) {
        ASSERT_EQ(item(id).status, QueuedFileStatus::finished) << item(id).errorMessage.value_or("");
        const auto tags = ExternalTool::run("mkvextract", {item(id).url.string(), "tags"});
        // mkvextract prints the tags as XML, where an ampersand appears escaped. The check on the
        // parsed NFO below sees the plain character again.
        EXPECT_NE(tags.output.find("Series &amp; plot"), std::string::npos) << tags.output;
        EXPECT_NE(tags.output.find("Guest Star"), std::string::npos) << tags.output;
    }
    const auto shown = ExternalTool::run("mkvextract", {item(season1).url.string(), "tags"});
    // The episode plot was typed for season 1 alone, so this check stands outside the loop.
    EXPECT_NE(shown.output.find("Episode plot"), std::string::npos);

    const auto tvshow = XMLCheck::parse(readText(harness.folder / "Show" / "tvshow.nfo"));
    ASSERT_TRUE(tvshow.wellFormed()) << tvshow.error;
    EXPECT_EQ(tvshow.texts("plot").front(), "Series & plot");
    EXPECT_EQ(tvshow.texts("name").front(), "Lead Actor");
    // The season text has a file of its own in the season's folder, while the series text and cast
    // are in the one above it.
    const auto season = XMLCheck::parse(readText(harness.folder / "Show" / "Season 01" / "season.nfo"));
    ASSERT_TRUE(season.wellFormed()) << season.error;
    EXPECT_EQ(season.texts("plot").front(), "First season");
}

} // namespace
} // namespace tessary

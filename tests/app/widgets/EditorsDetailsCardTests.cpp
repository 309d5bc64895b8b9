/*
 * Edits queued files through the Details card and compares what the card shows with the metadata
 * and the set of edited keys that the model holds. Most tests add a file, show its card, then
 * type, choose a kind or move the focus away; add must come before show, which needs a queued
 * file, and the other helpers need the card that show finds. Two tests build their panes
 * themselves: one counts event loop turns while the card is made in parts, the other measures
 * fields inside the main window.
 */
#include "../model/ModelTestSupport.hpp"
#include "app/widgets/support/MainWindowFixture.hpp"
#include "app/widgets/support/Settling.hpp"

#include "widgets/editors/DetailsCard.hpp"
#include "widgets/editors/InspectorTextFields.hpp"
#include "widgets/editors/ReleaseDatePopover.hpp"
#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include "support/ExternalTool.hpp"
#include "support/FakeServer.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

// The Details card over a real model: real files read from disk under film,
// episode, alternative-version and extra names, TMDB answered on 127.0.0.1.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::FakeServer;
using testing::FakeServerOptions;
using testing::ScratchFolder;
namespace fs = std::filesystem;
using Key = MetadataFieldKey;

class DetailsCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The answers are copied to the scratch folder so that one can be added under a second
        // name without touching the shared test data.
        fs::copy(TestData::path("tmdb"), folder / "answers");
        // The title search as the lookup asks it.
        fs::copy_file(folder / "answers" / "search_movie__the-matrix__1999.json",
                      folder / "answers" / "search_movie__the-matrix.json");
        server = std::make_unique<FakeServer>(FakeServerOptions{.fixtures = folder / "answers"});
        TessaryModelSetup setup = setupIn(folder);
        setup.builtInKey = TMDBKey::parse(validKey);
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server->url("/3/"), .imageBaseURL = server->url("/t/p/")};
        model = std::make_unique<TessaryModel>(setup);
        ASSERT_TRUE(settled(*model));
        // With lookup on add off, adding a file leaves its metadata as its name and contents gave
        // it; a test that wants a lookup starts it itself. The country is fixed because the
        // ratings the tests pick, such as "15", are British.
        model->settings().setLookupOnAdd(false);
        model->settings().setRatingCountry("GB");
    }

    // A committed MKV copied under the name and read by the queue.
    UUID add(const fs::path& relative) {
        // The relative path matters as much as the file: every test copies the same sample, and
        // its folder and file names supply details such as the title "Heat".
        const fs::path path = folder / "library" / relative;
        fs::create_directories(path.parent_path());
        fs::copy_file(TestData::path("ffmpeg-cues.mkv"), path);
        model->addURLs({path});
        // The file is read after addURLs returns, so an item that is missing or not yet ready just
        // means waiting longer. Returning early would let a test edit metadata that the read could
        // still replace.
        EXPECT_TRUE(waitUntil([&] {
            const auto found = std::ranges::find(model->items(), path, &QueuedFileItem::url);
            return found != model->items().end() && found->status == QueuedFileStatus::ready;
        }));
        EXPECT_TRUE(settled(*model));
        return std::ranges::find(model->items(), path, &QueuedFileItem::url)->id;
    }

    // The id must belong to a queued file, as the search result is dereferenced without a check.
    // Callers ask again after each change instead of keeping the item.
    const QueuedFileItem& item(const UUID& id) const { return *std::ranges::find(model->items(), id, &QueuedFileItem::id); }

    // The inspector pane of the file, with the cards it makes.
    DetailsCard& show(const UUID& id) {
        // The window is the pane's parent and so deletes it; pane and card are plain pointers into
        // that tree.
        pane = new InspectorPane(*model, id, {.cards = appInspectorCards()}, &window);
        card = dynamic_cast<DetailsCard*>(pane->card(InspectorCardID::details));
        EXPECT_NE(card, nullptr);
        card->setRegionLocale("en-GB");
        // A widget takes one layout, so show is meant to be called once per test.
        auto* column = new QVBoxLayout(&window);
        column->addWidget(pane);
        column->addWidget(elsewhere);
        window.resize(900, 900);
        window.show();
        window.activateWindow();
        // Focus checks such as hasFocus hold in an active window alone, so the tests wait for
        // activation before they type.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, ModelTestSupport::hangBoundMs));
        return *card;
    }

    template <class Widget = QLineEdit>
    Widget* child(const char* name) const {
        auto* found = card->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Replaces the field's text key by key, as the user types.
    void type(const char* field, const std::string& text) {
        // The text is emptied first and then grows key by key, so the card sees each state on the
        // way: "007" passes through "", "0" and "00". Empty text therefore means just deleting
        // what was there.
        QLineEdit* edit = child(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    void leave() {
        // The field takes no part in the card, so focusing it makes the edited field lose focus.
        // Waiting for later turns lets work that the card put off finish before a check reads the
        // result.
        elsewhere->setFocus();
        EXPECT_TRUE(ModelTestSupport::laterTurnsDone());
    }
    void choose(const char* kindName) {
        // Buttons are matched by the text the user reads, not by object name, so a changed label
        // fails here with the name that was sought.
        for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
            if (button->text() == kindName) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << kindName;
    }
    // A row a file has not needed yet is not made, and so not shown either.
    bool visible(const char* name) const {
        const auto* found = card->findChild<QWidget*>(name);
        // Visibility is asked relative to the card: a widget counts as shown unless it or a parent
        // below the card is hidden, whatever the state of the window around it.
        return found != nullptr && found->isVisibleTo(card);
    }

    // Members are destroyed in reverse order, and that order is needed: the window goes first and
    // takes the pane with it while the model the pane refers to still exists, then the model, the
    // server it asks and the folder both read from.
    ScratchFolder folder;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TessaryModel> model;
    QWidget window;
    // Created with the window as parent, so it must be declared after the window.
    QLineEdit* elsewhere = new QLineEdit(&window);
    InspectorPane* pane = nullptr;
    DetailsCard* card = nullptr;
};

TEST_F(DetailsCardTest, KindSwitchesShowTheirRowsAndRecordNoKey) {
    const UUID id = add("Films/Heat (1995)/Heat (1995).mkv");
    show(id);
    EXPECT_EQ(card->frame().title(), "Film Details");
    EXPECT_TRUE(visible("filmTitle"));
    EXPECT_EQ(child("filmTitle")->text(), "Heat");
    EXPECT_TRUE(visible("tmdb"));
    EXPECT_FALSE(visible("seriesTmdb"));
    EXPECT_EQ(card->findChild<QWidget*>("episodeTitle"), nullptr) << "an episode's rows wait for a file that needs them";

    choose("TV Episode");
    EXPECT_TRUE(item(id).metadata.kind.isEpisode());
    // The file's name gives neither a season nor an episode, so the switch supplies season 1, with
    // a title made to match, and episode 1.
    EXPECT_EQ(item(id).metadata.season, (SeasonMetadata{.number = 1, .title = "Season 1"}));
    EXPECT_EQ(item(id).metadata.item.episodeNumber, 1);
    EXPECT_EQ(card->frame().title(), "Episode & Series Details");
    EXPECT_TRUE(visible("seasonNumber"));
    EXPECT_FALSE(visible("filmTitle"));
    EXPECT_FALSE(visible("cutLabel"));
    EXPECT_TRUE(visible("seriesTmdb"));
    EXPECT_EQ(child("episodeNumber")->text(), "1");
    // Made after the release rows, they still come above them.
    card->layout()->activate();
    // The rows have different parents, so their positions are mapped to the card before they are
    // compared. Activating the layout first makes those positions current.
    const auto top = [this](const char* name) { return child<QWidget>(name)->mapTo(card, QPoint(0, 0)).y(); };
    EXPECT_LT(top("episodeTitle"), top("releaseDate"));
    EXPECT_LT(top("releaseDate"), top("seriesTmdb"));

    choose("Alternative Version");
    EXPECT_EQ(item(id).metadata.kind, MediaKind::tvAlternateCut("Original Broadcast"));
    EXPECT_TRUE(visible("cutLabel"));
    EXPECT_EQ(child("cutLabel")->text(), "Original Broadcast");

    choose("Extra");
    EXPECT_TRUE(item(id).metadata.kind.isExtra());
    EXPECT_EQ(card->frame().title(), "Extra Details");
    EXPECT_EQ(child<QComboBox>("category")->currentText(), "Featurette");
    EXPECT_FALSE(visible("releaseDate"));
    // Three switches have filled in a season, an episode number and a cut label, yet no key is
    // recorded: values a switch supplies do not count as the user's own edits.
    EXPECT_TRUE(item(id).editedFields.empty());

    // The picker answers the arrow keys.
    auto* extra = child<QAbstractButton>("kind_2");
    // The name's number gives the place in the picker: kind_2 is Extra and kind_1 is TV Episode,
    // so Left moves from one to the other and chooses it at once.
    extra->setFocus();
    QTest::keyClick(extra, Qt::Key_Left);
    EXPECT_TRUE(item(id).metadata.kind.isEpisode());

    // It is one Tab stop, the chosen kind, announced as radio buttons of the group "Kind".
    auto* episode = child<QAbstractButton>("kind_1");
    EXPECT_EQ(QApplication::focusWidget(), episode);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(episode);
    EXPECT_EQ(spoken->role(), QAccessible::RadioButton);
    EXPECT_TRUE(spoken->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(extra)->state().checked);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(episode->parentWidget())->text(QAccessible::Name), "Kind");
    // Tab has to pass over the other kind buttons, and Backtab has to land on the chosen one, not
    // on whichever button is nearest.
    QTest::keyClick(episode, Qt::Key_Tab);
    EXPECT_FALSE(QApplication::focusWidget()->objectName().startsWith("kind_")) << "Tab leaves the choice";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), episode) << "and Backtab comes back to the chosen kind";
}

TEST_F(DetailsCardTest, EachFieldRecordsItsKey) {
    const UUID film = add("Films/Heat (1995)/Heat (1995).mkv");
    show(film);
    struct Row {
        const char* field;
        std::string text;
        Key key;
    };
    const std::vector<Row> filmRows{
        {"filmTitle", "Heat!", Key::title},           {"sortTitle", "Heat, The", Key::sortTitle},
        {"edition", "Extended", Key::edition},        {"filmVersion", "4K", Key::versionLabel},
        {"collection", "Saga", Key::collectionTitle}, {"originalTitle", "Chaleur", Key::originalTitle},
        {"tagline", "A Los Angeles crime saga", Key::tagline},
        {"releaseDate", "1995-12-15", Key::releaseDate}, {"studio", "Warner", Key::studio},
        {"genres", "Crime, Drama", Key::genres},     {"tmdb", "949", Key::externalIDs},
    };
    for (const Row& row : filmRows) {
        // Cleared before each row so that the set afterwards holds this row's key alone; otherwise
        // the keys would pile up and the comparison would fail from the second row on.
        model->modifyItem(model->items()[0].id, [](QueuedFileItem& file) { file.editedFields.clear(); });
        type(row.field, row.text);
        leave();
        EXPECT_EQ(item(film).editedFields, std::set<Key>{row.key}) << row.field;
    }
    const MediaMetadata& m = item(film).metadata;
    // Edition and version label are separate fields but both are stored in the kind, so typing
    // "4K" must keep the "Extended" typed one row earlier.
    EXPECT_EQ(m.kind, MediaKind::film("Extended", "4K"));
    EXPECT_EQ(m.collection->title, "Saga");
    EXPECT_EQ(m.item.releaseDate, (PartialDate{.year = 1995, .month = 12, .day = 15}));
    // The text is split at the comma and the space after it is dropped.
    EXPECT_EQ(m.item.genres, (std::vector<std::string>{"Crime", "Drama"}));
    EXPECT_EQ(m.externalIDs.tmdb, "949");
    EXPECT_EQ(child<QAbstractButton>("kind_3")->isChecked(), true); // an edition makes it an alternative version

    // The rating country goes to the preference as well.
    QComboBox* country = child<QComboBox>("ratingCountry");
    country->setFocus();
    // The index is found by the country code stored with each entry, not by the text shown.
    // Setting it does not emit activated, so the signal is sent by hand as for a user's choice.
    country->setCurrentIndex(country->findData("US"));
    emit country->activated(country->currentIndex());
    EXPECT_EQ(model->settings().ratingCountry(), "US");
    // A country chosen alone is stored as a rating with an empty code; the code picked next joins
    // the country already there.
    EXPECT_EQ(item(film).metadata.item.contentRating, (ContentRating{.code = "", .country = "US"}));
    QComboBox* rating = child<QComboBox>("ageRating");
    rating->setCurrentIndex(rating->findData("R"));
    emit rating->activated(rating->currentIndex());
    EXPECT_EQ(item(film).metadata.item.contentRating, (ContentRating{.code = "R", .country = "US"}));
}

TEST_F(DetailsCardTest, SeasonEpisodeAndSeriesIdentifiers) {
    const UUID id = add("TV/Harbour Lights (2020)/Season 01/Harbour Lights (2020) - S01E03.mkv");
    // Passing no key makes this a change that is not recorded as an edit, which the check below
    // for exactly the season number's key relies on. The file's name gives a season, so it has to
    // be removed here.
    model->updateMetadata(id, std::nullopt, [](MediaMetadata& m) {
        m.collection.reset();
        m.season.reset();
    });
    show(id);
    // The item has no season now, yet the card shows season 1 as a starting value. Showing it
    // stores nothing.
    EXPECT_EQ(child("seasonNumber")->text(), "1");
    EXPECT_EQ(child("seasonName")->text(), "Season 1");
    type("seasonNumber", "1"); // the value shown: nothing to commit
    EXPECT_FALSE(item(id).metadata.season);
    type("seasonNumber", "2");
    // Typing a different number creates the season and gives it a title made from that number.
    EXPECT_EQ(item(id).metadata.season, (SeasonMetadata{.number = 2, .title = "Season 2"}));
    EXPECT_EQ(item(id).editedFields, std::set<Key>{Key::seasonNumber});

    type("episodeNumber", "007");
    // Leading zeros are dropped when the number is read, but the typed text stays until the field
    // is left.
    EXPECT_EQ(item(id).metadata.item.episodeNumber, 7);
    type("episodeNumber", "");
    // An empty field does not clear the episode number. On leaving, the text is written again from
    // the stored 7.
    EXPECT_EQ(item(id).metadata.item.episodeNumber, 7);
    leave();
    EXPECT_EQ(child("episodeNumber")->text(), "7");

    // A series identifier on a file without a series makes an untitled one.
    type("seriesTvdb", " 76107 ");
    ASSERT_TRUE(item(id).metadata.collection);
    EXPECT_FALSE(item(id).metadata.collection->isFilmCollection);
    EXPECT_EQ(item(id).metadata.collection->title, "");
    // The spaces around the identifier are trimmed before it is stored.
    EXPECT_EQ(item(id).metadata.collection->externalIDs.tvdb, "76107");
    type("seriesTvdb", "");
    EXPECT_TRUE(item(id).metadata.collection);
    // Emptying the field removes the identifier instead of storing empty text, and the collection
    // made for it stays.
    EXPECT_EQ(item(id).metadata.collection->externalIDs.tvdb, std::nullopt);
    EXPECT_TRUE(item(id).editedFields.contains(Key::externalIDs));
}

// Deleting a collection's name to retype it keeps its identifiers; leaving it blank removes it.
TEST_F(DetailsCardTest, RetypingTheCollectionNameKeepsTheCollection) {
    const UUID id = add("Films/Heat (1995)/Heat (1995).mkv");
    model->updateMetadata(id, std::nullopt, [](MediaMetadata& m) {
        m.collection = CollectionMetadata{.isFilmCollection = true, .title = "Saga"};
        // The identifier is what would be lost if the collection were removed and made again on
        // the first key, since retyping a name cannot bring it back.
        m.collection->externalIDs.tmdb = "collection/10";
    });
    show(id);
    type("collection", "");
    ASSERT_TRUE(item(id).metadata.collection);
    EXPECT_EQ(item(id).metadata.collection->title, "");
    // The keys go straight to the field, which is still empty and focused; type would select and
    // delete once more.
    QTest::keyClicks(child("collection"), "Sequels");
    leave();
    EXPECT_EQ(item(id).metadata.collection->title, "Sequels");
    EXPECT_EQ(item(id).metadata.collection->externalIDs.tmdb, "collection/10");

    // A lone space counts as blank, and Return settles the name just as leaving the field does.
    type("collection", " ");
    QTest::keyClick(child("collection"), Qt::Key_Return);
    EXPECT_FALSE(item(id).metadata.collection);
}

TEST_F(DetailsCardTest, ALookupReplacesAFocusedFieldsTextAndAGatedWriteRestoresIt) {
    const UUID id = add("Films/The Matrix (1999)/The Matrix (1999).mkv");
    show(id);
    type("genres", "Sci, ");
    // The comma and space at the end of "Sci, " add no empty genre to the list.
    const std::vector<std::string> typed{"Sci"};
    EXPECT_EQ(item(id).metadata.item.genres, typed);
    // Typing recorded genres as the user's edit; clearing the record means the lookup no longer
    // finds the field marked as edited.
    model->modifyItem(model->items()[0].id, [](QueuedFileItem& file) { file.editedFields.clear(); });
    model->lookUpSelectedOrAll();
    // Waits for the lookup to end and for the genres to differ from the typed ones, so a lookup
    // that ends without changing them times out here and prints its problem, if it has one.
    ASSERT_TRUE(waitUntil([&] { return !model->isLookingUp() && item(id).metadata.item.genres != typed; }))
        << (model->lookupProblem() ? model->lookupProblem()->message : std::string());
    // The field never lost focus, so its new text shows that a lookup's result replaces what is
    // shown even in the field being edited.
    EXPECT_TRUE(child("genres")->hasFocus());
    EXPECT_EQ(child("genres")->text().toStdString(), InspectorFieldEditing::formatList(item(id).metadata.item.genres));
    EXPECT_EQ(child("filmTitle")->text(), "The Matrix");
    // At least one request must have arrived, or the loop below would pass without checking
    // anything. The port varies from run to run, so the host is compared by its start.
    ASSERT_TRUE(server->waitForRequests(1));
    for (const auto& request : server->requests()) {
        EXPECT_TRUE(request.header("Host").value_or("").starts_with("127.0.0.1:")) << request.path;
    }

    // A write leaves the field as it is; a read again that fails (the file
    // dropped again, then gone) while unreadable text is typed disables and tidies it.
    type("releaseDate", "1999");
    // Typing over the selection avoids the empty text that type passes through. The stored date
    // therefore stays 1999 while the field reads "19x".
    child("releaseDate")->selectAll();
    QTest::keyClicks(child("releaseDate"), "19x"); // typed over the selection: nothing readable on the way
    ASSERT_EQ(item(id).metadata.item.releaseDate, PartialDate{.year = 1999});
    model->modifyItem(model->items()[0].id, [](QueuedFileItem& file) { file.status = QueuedFileStatus::writing; });
    EXPECT_TRUE(child("releaseDate")->isEnabled());
    model->modifyItem(model->items()[0].id, [](QueuedFileItem& file) {
        file.status = QueuedFileStatus::failed;
        file.parsedMKV.reset();
    });
    // Without parsed contents the file can no longer be edited, so the field is disabled and the
    // unreadable "19x" gives way to the stored year.
    EXPECT_FALSE(child("releaseDate")->isEnabled());
    EXPECT_EQ(child("releaseDate")->text(), "1999");
}

TEST_F(DetailsCardTest, ADoubleClickInTheCalendarPicksThatDay) {
    const UUID id = add("Films/Heat (1995)/Heat (1995).mkv");
    model->updateMetadata(id, std::nullopt, [](MediaMetadata& m) { m.item.releaseDate = PartialDate{.year = 1995}; });
    show(id);
    QTest::mouseClick(child<QAbstractButton>("calendarButton"), Qt::LeftButton);
    ReleaseDatePopover& calendar = card->calendar();
    ASSERT_TRUE(calendar.isVisible());
    EXPECT_EQ(calendar.selectedDay(), ReleaseDateCalendar::Day(std::chrono::year(1995) / 1 / 1));
    // The 20th cell of January 1995's grid, whichever weekday comes first.
    auto* cell = calendar.findChild<CalendarDayCell*>("day20");
    ASSERT_NE(cell, nullptr);
    // Read before the double click, which closes the popover. 1 January 1995 is a Sunday, so day20
    // is 15 January when weeks start on Monday and 21 January when they start on Sunday, inside
    // the month either way.
    const ReleaseDateCalendar::Day day = cell->cell().day;
    QTest::mouseDClick(cell, Qt::LeftButton);
    EXPECT_EQ(item(id).metadata.item.releaseDate, ReleaseDateCalendar::fullDate(day));
    EXPECT_FALSE(calendar.isVisible());
    EXPECT_EQ(child("releaseDate")->text().toStdString(), ReleaseDateCalendar::fullDate(day).isoString());
}

// What the card stores is what a save writes into the file.
TEST_F(DetailsCardTest, ASaveWritesWhatTheCardEdited) {
    const UUID id = add("Films/Heat (1995)/Heat (1995).mkv");
    show(id);
    type("filmTitle", "Heat Wave");
    type("originalTitle", "Chaleur");
    type("releaseDate", "1995-12-15");
    type("genres", "Crime, Thriller");
    type("imdb", "tt0113277");
    type("tmdb", "949");
    QComboBox* rating = child<QComboBox>("ageRating");
    rating->setCurrentIndex(rating->findData("15"));
    emit rating->activated(rating->currentIndex());
    leave();
    // Checked before the save, so that a rating the card failed to store is not taken for one the
    // save failed to write.
    ASSERT_EQ(item(id).metadata.item.contentRating, (ContentRating{.code = "15", .country = "GB"}));

    model->tagItem(id);
    ASSERT_TRUE(waitUntil([&] { return item(id).status == QueuedFileStatus::finished; }))
        << item(id).errorMessage.value_or("");
    ASSERT_TRUE(settled(*model));
    // A separate program reads the tags back, so the check does not depend on the application's
    // own reading of the file.
    const auto result = ExternalTool::run("mkvextract", {item(id).url.string(), "tags", (folder / "tags.xml").string()});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const Bytes bytes = testing::readFile(folder / "tags.xml");
    const std::string tags(bytes.begin(), bytes.end());
    // The angle brackets make "15" match the whole text of an element; the bare digits would also
    // be found in "1995-12-15".
    for (const char* expected : {"Heat Wave", "1995-12-15", "Crime", "Thriller", "tt0113277", "949", ">15<"}) {
        EXPECT_NE(tags.find(expected), std::string::npos) << expected << "\n" << tags;
    }
}


// Made over turns, as the window makes it, the card's first turn makes the kind
// and the film's rows alone. The release rows and the identifiers each come on a
// later turn, made hidden on one and shown on the next, so that no turn makes a
// part and lays it out and paints it too. The card ends as one made at once: the
// parts in screen order, and Tab in that order.
TEST_F(DetailsCardTest, MadeOverTurnsItsLowerPartsComeOneATurnEachShownOnTheNext) {
    const UUID id = add("Films/Heat (1995)/Heat (1995).mkv");
    // The pane is built here and not by show, because its cards must be made over turns and the
    // counting has to begin before the window is shown.
    pane = new InspectorPane(*model, id, {.cards = appInspectorCards(), .cardsOverTurns = true}, &window);
    (new QVBoxLayout(&window))->addWidget(pane);
    window.resize(900, 900);

    struct Seen {
        // Both hold the number of the first turn on which the state was seen, and stay empty until
        // then.
        std::optional<int> made;
        std::optional<int> shown;
    };
    std::map<std::string, Seen> seen;
    std::optional<int> cardMade;
    bool lowerWithTop = false;
    // Whether the release rows were made by the time the card was first painted.
    struct FirstPaint final : QObject {
        std::optional<bool> releaseMade;
        bool eventFilter(QObject* watched, QEvent* event) override {
            // The filter runs before the widget handles its paint event, so this records what
            // existed at that moment. Later paints are ignored, and returning false lets the
            // painting go ahead.
            if (event->type() == QEvent::Paint && !releaseMade) {
                releaseMade = watched->findChild<QWidget*>("releaseRows") != nullptr;
            }
            return false;
        }
    } firstPaint;
    int turn = 0;
    QTimer turns;
    // A timer with no interval fires once per pass of the event loop, which makes the counter a
    // count of turns.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        ++turn;
        // Looked up on each turn because the pane makes the card some time after it is built.
        // Storing it in the fixture lets child and visible work afterwards.
        card = dynamic_cast<DetailsCard*>(pane->card(InspectorCardID::details));
        if (card == nullptr) return;
        if (!cardMade) {
            cardMade = turn;
            lowerWithTop = card->findChild<QWidget*>("releaseRows") != nullptr ||
                           card->findChild<QWidget*>("filmIdentifiers") != nullptr;
            // Installed on the turn the card is first seen, so that its first paint is not missed.
            card->findChild<QWidget*>("cardFrame")->installEventFilter(&firstPaint);
        }
        for (const char* name : {"filmRows", "releaseRows", "filmIdentifiers"}) {
            const auto* part = card->findChild<QWidget*>(name);
            Seen& each = seen[name];
            if (part != nullptr && !each.made) each.made = turn;
            if (part != nullptr && part->isVisible() && !each.shown) each.shown = turn;
        }
    });
    turns.start();
    window.show();
    // The pending refresh is waited for too, since a part may have been made but not yet shown.
    ASSERT_TRUE(waitUntil([&] { return pane->cardsComplete() && !pane->refreshPending(); }));
    turns.stop();

    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(lowerWithTop) << "the turn that makes the card makes its top alone";
    // The value is still empty if the card was never painted, so that fails here as well as a
    // release part made too early.
    EXPECT_EQ(firstPaint.releaseMade, false) << "its top painted before the next turn makes a part";
    EXPECT_EQ(seen["filmRows"].made, cardMade);
    std::optional<int> before = cardMade;
    for (const char* name : {"releaseRows", "filmIdentifiers"}) {
        const Seen& part = seen[name];
        ASSERT_TRUE(part.made && part.shown) << name;
        EXPECT_GT(*part.made, *before) << name << " made on a turn of its own";
        EXPECT_GT(*part.shown, *part.made) << name << " shown on a turn after the one that made it";
        // The next part is measured from the turn this one was shown. If the card comes on turn 3,
        // the release rows can be made on 4 and shown on 5, and the identifiers are made on 6 at
        // the earliest.
        before = part.shown;
    }
    EXPECT_EQ(child("filmTitle")->text(), "Heat");
    EXPECT_TRUE(visible("releaseDate"));
    EXPECT_TRUE(visible("tmdb"));
    const auto top = [this](const char* name) { return child<QWidget>(name)->mapTo(card, QPoint(0, 0)).y(); };
    EXPECT_LT(top("filmTitle"), top("releaseDate"));
    EXPECT_LT(top("releaseDate"), top("tmdb"));
    int releaseStop = -1;
    int tmdbStop = -1;
    QWidget* stop = child("filmTitle");
    // The focus chain is a ring, so the walk needs a limit to end when a field is missing. It also
    // passes widgets that Tab would skip, which is why the two positions are compared and not
    // checked against fixed numbers.
    for (int i = 0; i < 100 && (releaseStop < 0 || tmdbStop < 0); ++i, stop = stop->nextInFocusChain()) {
        if (stop->objectName() == "releaseDate") releaseStop = i;
        if (stop->objectName() == "tmdb") tmdbStop = i;
    }
    EXPECT_GT(releaseStop, 0);
    EXPECT_GT(tmdbStop, releaseStop) << "Tab follows the screen";
}

// Every field of the card at the main window's narrowest and at a wide inspector:
// a field given a width is at least that wide and keeps it, no placeholder is cut
// short, and nothing runs past the visible column.
TEST(DetailsCardLayout, FieldsKeepTheirWidthsAndPlaceholdersAtEveryPaneWidth) {
    testing::MainWindowFixture fixture;
    MainWindow& window = fixture.open();
    TessaryModel& model = *fixture.model;
    // The factory has to be in place before a file is selected, because the inspector found below
    // must be the one it makes. Without cardsOverTurns the card can be fetched straight away.
    window.setInspectorFactory([&model](const UUID& file, QWidget* parent) {
        return new InspectorPane(model, file, {.cards = appInspectorCards()}, parent);
    });
    model.addURLs({fixture.copySample("Films/Heat (1995).mkv")});
    ASSERT_TRUE(waitUntil([&] { return model.readyItems().size() == 1; }));
    const UUID id = model.items()[0].id;
    model.setSelectedID(id);
    auto* pane = dynamic_cast<InspectorPane*>(window.inspector());
    ASSERT_NE(pane, nullptr);
    auto* card = dynamic_cast<DetailsCard*>(pane->card(InspectorCardID::details));
    ASSERT_NE(card, nullptr);
    card->setRegionLocale("en-GB");
    auto* viewport = pane->findChild<QScrollArea*>("inspectorScroll")->viewport();

    struct Case {
        const char* name;
        std::function<void(MediaMetadata&)> make;
    };
    const auto series = [](MediaMetadata& m) {
        m.collection = CollectionMetadata{.isFilmCollection = false, .title = "Harbour Lights"};
        m.season = SeasonMetadata{.number = 1, .title = "Season 1"};
    };
    // The cases run in turn on one item, so a value that a case leaves alone is inherited: the
    // extra sets no rating and starts with the one from the alternate cut.
    const std::vector<Case> cases{
        {"film with an edition", [](MediaMetadata& m) {
             m.kind = MediaKind::film("Director's Cut", "4K HDR");
             m.item.contentRating = ContentRating{.code = "15", .country = "GB"};
         }},
        {"episode", [&](MediaMetadata& m) {
             m.kind = MediaKind::episode();
             series(m);
             m.item.contentRating = ContentRating{.code = "TV-14", .country = "US"};
         }},
        {"alternate cut, a country without ratings", [&](MediaMetadata& m) {
             m.kind = MediaKind::tvAlternateCut("Original Broadcast");
             series(m);
             m.item.contentRating = ContentRating{.code = "15", .country = "SE"};
         }},
        {"extra of an episode", [&](MediaMetadata& m) {
             m.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::behindTheScenes, std::nullopt);
             series(m);
         }},
    };
    // The widths the fields are given; the fields without one take the rest of their row.
    const std::map<std::string, int> givenWidths{
        {"sortTitle", 170},    {"edition", 200},      {"filmVersion", 205},  {"originalTitle", 170},
        {"cutLabel", 185},     {"seriesTitle", 190},  {"seasonNumber", 52},  {"seasonName", 118},
        {"episodeNumber", 52}, {"releaseDate", 112},  {"ratingCountry", 150}, {"ageRating", 96},
        {"ageRatingText", 80}, {"category", 170},     {"tmdb", 96},          {"imdb", 122},
        {"tvdb", 96},          {"seriesTmdb", 88},    {"seriesImdb", 118},   {"seriesTvdb", 86},
        {"episodeTmdb", 90},
    };
    const int narrowest = window.minimumWidth();
    for (const Case& each : cases) {
        model.updateMetadata(id, std::nullopt, each.make);
        std::map<std::string, int> widthAtNarrowest;
        // The narrowest width comes first, so that it supplies the widths the wide window is
        // compared with. The map is new for each case, so widths are not compared between kinds.
        for (const int windowWidth : {narrowest, 1900}) {
            window.resize(windowWidth, 900);
            ASSERT_TRUE(testing::windowSettled(window, &model));
            // Confirms that the window really took the size asked for; otherwise the measurements
            // would describe another width.
            ASSERT_EQ(window.width(), windowWidth);
            const QRect visible = viewport->rect();
            for (QWidget* field : card->findChildren<QWidget*>()) {
                auto* edit = qobject_cast<QLineEdit*>(field);
                // Line edits and combo boxes are the fields measured; those that the current kind
                // hides are passed over, as their geometry means nothing.
                if ((edit == nullptr && qobject_cast<QComboBox*>(field) == nullptr) || !field->isVisibleTo(card)) {
                    continue;
                }
                const std::string name = field->objectName().toStdString();
                SCOPED_TRACE(std::string(each.name) + ", " + name + ", window " + std::to_string(windowWidth));
                const QRect shown(field->mapTo(viewport, QPoint(0, 0)), field->size());
                // The whole rectangle must lie inside the viewport, so a field below the bottom
                // edge fails as well as one past the right edge. The window's height of 900 has to
                // leave room for the whole card.
                EXPECT_TRUE(visible.contains(shown)) << "runs past the column: x " << shown.x() << ", right "
                                                     << shown.right() << " of " << visible.right();
                QWidget* row = field->parentWidget();
                while (row != nullptr && qobject_cast<InspectorFieldRow*>(row) == nullptr) row = row->parentWidget();
                ASSERT_NE(row, nullptr);
                // A field can be inside the viewport and still be cut off by its own row, so the
                // nearest enclosing row is checked separately.
                EXPECT_TRUE(row->rect().contains(QRect(field->mapTo(row, QPoint(0, 0)), field->size())))
                    << "lies outside its row";
                if (edit != nullptr) {
                    const QMargins margins = edit->textMargins();
                    // QLineEdit keeps 2 px on either side of its text within the margins.
                    const int room = edit->width() - margins.left() - margins.right() - 4;
                    // A field 96 pixels wide with no side margins leaves 92 for its placeholder.
                    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()), room)
                        << "placeholder cut short at width " << edit->width();
                }
                if (const auto given = givenWidths.find(name); given != givenWidths.end()) {
                    EXPECT_GE(field->width(), given->second);
                    // try_emplace stores the width on the first pass and leaves it alone on the
                    // second, so the first comparison is with itself and the one at 1900 is with
                    // the width at the narrowest window.
                    const auto [before, first] = widthAtNarrowest.try_emplace(name, field->width());
                    EXPECT_EQ(field->width(), before->second) << "a given width does not stretch";
                }
            }
        }
    }
}

} // namespace
} // namespace tessary

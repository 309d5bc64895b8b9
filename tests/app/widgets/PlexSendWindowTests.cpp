/*
 * Drives the Send-to-Plex window with simulated mouse and key events, then checks what it shows
 * against the model's state and the requests the fake server received. The fixture settles a model
 * and builds a shell over it, supplying the window factory and a terminate action that only
 * counts. Tests configure a server where they need one, open the window and wait on the model
 * before reading widgets. To look at a send midway, they have the server hold the first artwork
 * upload and act while it waits. Widgets are found by object name, so renaming one breaks these
 * tests.
 */
#include "app/model/PlexSendTestWorld.hpp"
#include "support/ExternalTool.hpp"
#include "support/ScriptedDialogs.hpp"
#include "support/TabChain.hpp"

#include "model/PlexSendModel.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/plexsend/PlexSendLists.hpp"
#include "widgets/plexsend/SendToPlexWindow.hpp"
#include "widgets/shell/AppShell.hpp"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>


// The Send-to-Plex window of the running shell, offscreen, over a real model,
// the fake Plex server on 127.0.0.1, the test keyring and real MKV files.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using PlexSendTestWorld::World;
using testing::ScriptedAnswer;

class PlexSendWindow : public ::testing::Test {
protected:
    // The model settles before the shell is built over it. The check is an EXPECT because gtest's
    // fatal assertions return from the function in a way a constructor does not allow.
    PlexSendWindow() {
        model = std::make_unique<TessaryModel>(world.setup());
        EXPECT_TRUE(settled(*model));
        AppShellSetup setup;
        setup.makeSendToPlexWindow = [this] { return new SendToPlexWindow(*model); };
        // Counting instead of quitting lets a test see when the application would have ended while
        // the test process carries on.
        setup.terminate = [this] { ++terminations; };
        setup.trayAvailable = [] { return false; };
        shell = std::make_unique<AppShell>(*model, dialogs, desktop, std::move(setup));
    }
    // The shell holds on to the model, dialogs and desktop it was built with, so it goes while
    // they are still alive.
    ~PlexSendWindow() override { shell.reset(); }

    // Returns once the listing is no longer loading, which is weaker than loaded: without servers
    // the listing ends idle and that passes too. It also sets the window pointer that the helpers
    // below read, so it has to run before them.
    SendToPlexWindow* open() {
        window = qobject_cast<SendToPlexWindow*>(shell->showSendToPlex());
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(waitUntil([&] { return !window->sendModel()->listing().isLoading(); }));
        return window;
    }
    // A missing widget fails the test under its object name. The search covers nested children,
    // and the type must match as well as the name.
    template <class W> W* child(const char* name) const {
        auto* found = window->findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Usable only while the window holds its model; after a close sendModel() is null, as the
    // closing test checks.
    [[nodiscard]] PlexSendModel& send() const { return *window->sendModel(); }
    [[nodiscard]] QString text(const char* name) const { return child<QLabel>(name)->text(); }
    // isVisibleTo asks whether the widget would show if the window did, so the answer depends on
    // the panels inside the window and not on the window being on screen.
    [[nodiscard]] bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(window); }
    // Reads the view's own model, so rows the search has filtered out are absent and the order is
    // the one displayed.
    [[nodiscard]] QStringList ownerRows() const {
        QStringList rows;
        auto* list = child<QListView>("plexOwnerList");
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            rows << list->model()->index(row, 0).data().toString();
        }
        return rows;
    }
    // The text must match the whole row, year included. An absent row gives index -1 and stops
    // here before it is used. The click goes to the viewport because visualRect is in viewport
    // coordinates, and the wait lets callers check the show's details straight away.
    void clickOwner(const QString& row) {
        auto* list = child<QListView>("plexOwnerList");
        const int index = static_cast<int>(ownerRows().indexOf(row));
        ASSERT_GE(index, 0) << row.toStdString();
        const QRect box = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        ASSERT_TRUE(waitUntil([&] { return !send().isReading(); }));
    }
    // Select-all and Backspace come first, so each call replaces the previous search instead of
    // adding to it.
    void type(const QString& search) {
        auto* field = child<QLineEdit>("plexOwnerSearch");
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, search);
    }
    void clickSend() { QTest::mouseClick(child<design::DSButton>("plexSendButton"), Qt::LeftButton); }
    // The window open on the show, its send under way with the first upload held by the server.
    void startHeldSend() {
        // A fatal assertion in here ends only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE; otherwise the test would go on without a send under way.
        world.configure(*model);
        open();
        clickOwner("The Expanse 2015");
        // Scripted before the click, or the upload could be answered before the hold was in place.
        world.server.script("/library/metadata/111/arts", ScriptedAnswer{.holdUntilReleased = true});
        clickSend();
        ASSERT_TRUE(waitUntil([&] { return world.server.requestCount("/library/metadata/111/arts") == 1; }));
    }

    // Declared first and so destroyed last: the fake server and scratch folder outlive the model
    // and shell that use them.
    World world;
    std::unique_ptr<TessaryModel> model;
    testing::ScriptedDialogs dialogs;
    testing::RecordingDesktop desktop;
    std::unique_ptr<AppShell> shell;
    // Not owned here. Closing hides the window without deleting it, so tests go on using this
    // pointer after a close.
    SendToPlexWindow* window = nullptr;
    int terminations = 0;
};

TEST_F(PlexSendWindow, WithoutServersOnlyThePanelShowsAndItsButtonOpensThePlexTab) {
    int opened = 0;
    model->setOpenSettingsAction([&] { ++opened; });
    open();
    EXPECT_FALSE(shown("plexServerPicker"));
    EXPECT_FALSE(shown("plexLibraryPicker"));
    EXPECT_TRUE(shown("plexNoServersText"));
    EXPECT_TRUE(send().listing().isIdle());
    QTest::mouseClick(child<design::DSButton>("openPlexSettingsButton"), Qt::LeftButton);
    EXPECT_EQ(model->settingsSelectedTab(), SettingsTab::plex);
    EXPECT_EQ(opened, 1);
}

TEST_F(PlexSendWindow, OneServerListsItsShowsSearchesAndSwitchesToTheFilmLibrary) {
    world.configure(*model);
    open();
    // A single server leaves nothing to pick, so the picker stays hidden; the settings test
    // further down sees it appear with a second server.
    EXPECT_FALSE(shown("plexServerPicker"));
    auto* libraries = child<QComboBox>("plexLibraryPicker");
    EXPECT_TRUE(libraries->isVisibleTo(window));
    EXPECT_EQ(libraries->count(), 2);
    EXPECT_EQ(child<QLineEdit>("plexOwnerSearch")->placeholderText(), "Find a show");
    EXPECT_EQ(text("plexDetailPlaceholder"), "Choose a show");
    // Lower-case "elsewhere" stands before "The Expanse 2015", where a comparison by character
    // code would put it last.
    EXPECT_EQ(ownerRows(), (QStringList{"Untitled", "Andor 2022", "elsewhere", "The Expanse 2015"}));

    // The search is trimmed, ignores case and matches inside the title: " EXP" finds "The Expanse
    // 2015", and "zzz " is quoted back without its space.
    type(" EXP");
    EXPECT_EQ(ownerRows(), QStringList{"The Expanse 2015"});
    type("zzz ");
    EXPECT_FALSE(shown("plexOwnerList"));
    EXPECT_EQ(text("plexOwnerMessage"), "No matches for \u201czzz\u201d.");
    type("");

    // Taken as a baseline, so the check below asks for exactly one further listing whatever was
    // requested before.
    const std::size_t listings = world.server.requestCount("/library/sections/2/all");
    libraries->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand.
    emit libraries->activated(1);
    ASSERT_TRUE(waitUntil([&] { return send().listing().isLoaded(); }));
    EXPECT_EQ(world.server.requestCount("/library/sections/2/all"), listings + 1);
    EXPECT_EQ(ownerRows(), QStringList{"Alien 1979"});
    EXPECT_EQ(child<QLineEdit>("plexOwnerSearch")->placeholderText(), "Find a film");
    EXPECT_EQ(text("plexDetailPlaceholder"), "Choose a film");
}

// The JPEG's width and height as djpeg reads them.
std::pair<int, int> decodedSize(const std::string& jpeg, const testing::ScratchFolder& scratch) {
    // Decoding the uploaded bytes with an outside tool keeps the size check independent of the
    // application's own image code.
    return ExternalTool::jpegSize(scratch.write("upload.jpg", jpeg));
}

TEST_F(PlexSendWindow, ChoosingAShowListsItsFilesAndSendingShowsProgressThenOutcomes) {
    world.configure(*model);
    open();
    world.server.script("/library/metadata/111/arts", ScriptedAnswer{.holdUntilReleased = true});
    clickOwner("The Expanse 2015");
    EXPECT_EQ(text("plexOwnerTitle"), "The Expanse");
    // The file without a picture is one of the three, not a fourth: 2 episodes and 1 extra make 3
    // rows, and 3 less 1 leaves the 2 that are sent.
    EXPECT_EQ(text("plexCounts"), "2 episodes \u00b7 1 extra \u00b7 1 without a picture");
    auto* items = child<QListView>("plexItemList");
    ASSERT_EQ(items->model()->rowCount(), 3);
    EXPECT_EQ(items->model()->index(2, 0).data().toString(), "Making Of, No picture beside it");

    clickSend();
    // With the upload held, the window stays in its sending state for as long as these checks
    // take.
    ASSERT_TRUE(waitUntil([&] { return world.server.requestCount("/library/metadata/111/arts") == 1; }));
    EXPECT_TRUE(shown("plexStopButton"));
    EXPECT_FALSE(shown("plexSendButton"));
    EXPECT_TRUE(shown("plexSendProgress"));
    EXPECT_FALSE(child<QListView>("plexOwnerList")->isEnabled());
    EXPECT_FALSE(child<QComboBox>("plexLibraryPicker")->isEnabled());

    world.server.http().release();
    ASSERT_TRUE(waitUntil([&] { return !send().isSending(); }));
    EXPECT_EQ(text("plexSendStatus"), "2 sent \u00b7 1 without a picture");
    // Each stage is spoken by its status text, a notification read by it.
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(child<QLabel>("plexSendStatus"));
    EXPECT_EQ(status->role(), QAccessible::Notification);
    EXPECT_EQ(status->text(QAccessible::Name), text("plexSendStatus"));
    EXPECT_TRUE(shown("plexSendButton"));
    EXPECT_EQ(model->plexWindowSendCount(), 0U);
    // Counts only POSTs to artwork paths among all logged requests. The total after the loop
    // matters, because without uploads the size check inside would never run.
    int uploads = 0;
    for (const auto& request : world.server.requests()) {
        if (request.method == "POST" && request.path.ends_with("/arts")) {
            ++uploads;
            EXPECT_EQ(decodedSize(request.body, world.scratch), (std::pair{320, 180}));
        }
    }
    EXPECT_EQ(uploads, 2);
}

TEST_F(PlexSendWindow, StopEndsTheSendAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(startHeldSend());
    // The held upload is never released in this test, so Stop has to end a send that is still
    // waiting for its answer.
    QTest::mouseClick(child<design::DSButton>("plexStopButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !send().isSending(); }));
    EXPECT_TRUE(text("plexSendStatus").startsWith("Stopped \u00b7 ")) << text("plexSendStatus").toStdString();
    EXPECT_EQ(model->plexWindowSendCount(), 0U);
}

TEST_F(PlexSendWindow, ClosingTheWindowMidSendKeepsTheApplicationBusyUntilTheSendEnds) {
    ASSERT_NO_FATAL_FAILURE(startHeldSend());
    // Weak, so the test does not keep the model alive itself and can see when its last owner lets
    // go.
    const std::weak_ptr<PlexSendModel> running = window->sendModel();

    ASSERT_TRUE(window->close());
    // After these turns the window has dropped its model while the running send still keeps it,
    // which is what holds back termination.
    ASSERT_TRUE(laterTurnsDone());
    EXPECT_EQ(window->sendModel(), nullptr);
    EXPECT_FALSE(running.expired());
    EXPECT_TRUE(model->busyWorkState().isSendingToPlex);
    EXPECT_EQ(terminations, 0);

    world.server.http().release();
    ASSERT_TRUE(waitUntil([&] { return terminations == 1; }));
    EXPECT_EQ(model->plexWindowSendCount(), 0U);
    EXPECT_TRUE(running.expired());
}

TEST_F(PlexSendWindow, AServerAddedInTheSettingsReloadsAndTheStoppedSendWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(startHeldSend());

    // A copy with a new identifier and name but the same address, so both entries lead to the one
    // fake server.
    auto other = world.config();
    other.id = freshServerID();
    other.name = "Den";
    model->settings().setPlexServers({world.config(), other});
    // Checked without a wait: the picker must appear and the send must stop before setPlexServers
    // returns.
    EXPECT_TRUE(shown("plexServerPicker"));
    EXPECT_FALSE(send().isSending());
    EXPECT_EQ(model->plexWindowSendCount(), 0U);
    // Released only after the stop, so the answer comes too late; settling and the later turns
    // give it the chance to leave a status or items behind before the checks.
    world.server.http().release();
    EXPECT_TRUE(settled(*model));
    ASSERT_TRUE(laterTurnsDone());
    EXPECT_TRUE(send().items().empty());
    EXPECT_EQ(send().status(), std::nullopt);
    EXPECT_EQ(text("plexDetailPlaceholder"), "Choose a show");
    EXPECT_EQ(ownerRows().size(), 4);
}

// The window reads as what it shows, without servers and with a show chosen:
// the header a group named by the window's title, its lines separators, the
// symbol beside the placeholder text left out, and no part as bare filler.
TEST_F(PlexSendWindow, TheHeaderIsANamedGroupAndNoPartIsBareFiller) {
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Joining the names makes a failure print which parts are bare instead of a mere count.
    EXPECT_EQ(testing::bareFillers(window).join(" | ").toStdString(), "") << "without servers";
    auto* headerWidget = child<QWidget>("sendToPlexHeader");
    ASSERT_NE(headerWidget, nullptr);
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(headerWidget);
    EXPECT_EQ(header->role(), QAccessible::Grouping);
    EXPECT_EQ(header->text(QAccessible::Name), "Send to Plex");

    world.configure(*model);
    // An idle listing is not loading either, so the wait also asks for rows; otherwise it could
    // pass before loading had begun.
    ASSERT_TRUE(waitUntil([&] { return !send().listing().isLoading() && ownerRows().size() > 0; }));
    EXPECT_EQ(testing::bareFillers(window).join(" | ").toStdString(), "") << "no show chosen";
    clickOwner("The Expanse 2015");
    EXPECT_EQ(testing::bareFillers(window).join(" | ").toStdString(), "") << "a show chosen";
}

// The window speaks as a window; Tab goes header, search, list, then the
// chosen show's files and buttons, every stop named; Escape and Ctrl+W close it
// from any control, the search field included.
TEST_F(PlexSendWindow, TabReachesEveryNamedControlAndEscapeOrControlWCloses) {
    world.configure(*model);
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, ModelTestSupport::hangBoundMs));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
    clickOwner("The Expanse 2015");
    // The library menu speaks its label, with its choice ("TV") as its value.
    EXPECT_EQ(testing::spokenNames(testing::tabChain(window, child<QComboBox>("plexLibraryPicker")))
                  .join(" | ")
                  .toStdString(),
              "Library | Find a show | Shows and films | Send to Plex | Files");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QComboBox>("plexLibraryPicker"))->text(QAccessible::Value),
              "TV");

    // Each key closes the window, so every round shows it again. The shell must bring back the
    // same window, since the pointer is not renewed. The key goes to the search field because a
    // text field handles keys of its own.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> closeKeys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                                    {Qt::Key_W, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : closeKeys) {
        shell->showSendToPlex();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, ModelTestSupport::hangBoundMs));
        window->activateWindow();
        auto* search = child<QLineEdit>("plexOwnerSearch");
        search->setFocus(Qt::TabFocusReason);
        QTest::keyClick(search, key, modifiers);
        EXPECT_FALSE(window->isVisible()) << "key " << key;
    }
}

} // namespace
} // namespace tessary

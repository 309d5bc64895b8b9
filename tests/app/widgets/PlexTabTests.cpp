/*
 * Works the settings tab for Plex servers through its fields and buttons, then compares cards,
 * stored settings and keyring. Each test makes a model, lets it settle and only then builds the
 * tab; some write tokens before the model and set servers after it to begin from a chosen state.
 * Adds, checks and searches finish later, so a click is followed by a wait on the model's flags,
 * its work count or the cards. The three fake servers accept the same token, which is what lets
 * one server's token be lent to another.
 */
#include "app/model/ModelTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"
#include "app/widgets/support/TabChain.hpp"
#include "support/FakePlexServer.hpp"
#include "support/UDPResponder.hpp"

#include "widgets/plextab/PlexSettingsTab.hpp"

#include <QTest>

#include <gtest/gtest.h>

// The settings' Plex tab over a real model: fake Plex servers on 127.0.0.1,
// tokens in the test keyring, discovery answered by a responder on 127.0.0.1.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using plextab::ServerCard;
using testing::FakePlexServer;
using testing::ScratchFolder;
using testing::UDPResponder;

// Cuts off the seven characters of the scheme, leaving host and port as a user would type them.
// The model stores addresses in the same form, so tests compare against this directly.
std::string hostAndPort(const FakePlexServer& server) {
    return server.baseURL().substr(std::string_view("http://").size());
}

// Looks for the last colon because the first belongs to the scheme. This holds only while the base
// URL ends with the port and has no path.
std::string port(const FakePlexServer& server) {
    return server.baseURL().substr(server.baseURL().rfind(':') + 1);
}

// A discovery answer naming the server, from 127.0.0.1 at its port.
std::string discoveryReply(const FakePlexServer& server, const std::string& name, const std::string& id) {
    // Laid out as an HTTP header block: each line ends in CR LF and an empty line closes it.
    // Callers pass the identifier the fake server was given by setIdentity, so the found server
    // and the added one are the same to the model.
    return "HTTP/1.1 200 OK\r\nContent-Type: plex/media-server\r\nResource-Identifier: " + id + "\r\nName: " + name +
           "\r\nPort: " + port(server) + "\r\n\r\n";
}

// Typed as a user types: each keystroke is an edit.
void type(QLineEdit& field, const QString& text) {
    // Types at the cursor and clears nothing, so replacing a text means calling empty() first.
    QTest::keyClicks(&field, text);
}

// A key press and not setText, because QLineEdit emits textEdited only for a user's edits.
void empty(QLineEdit& field) {
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
}

// Gives one line for each row, such as "TV /data/tv → /mnt/tv", with the prompt in place of the
// path when no folder is chosen. isVisible is true only if the parents are shown too, so on a
// hidden tab every row would read as its prompt.
std::vector<std::string> texts(const std::vector<plextab::FolderRow*>& rows) {
    std::vector<std::string> shown;
    for (const auto* row : rows) {
        shown.push_back((row->libraryTitle().text() + " " + row->serverPath().text() + " → " +
                         (row->localPath().isVisible() ? row->localPath().text() : row->choosePrompt().text()))
                            .toStdString());
    }
    return shown;
}

class PlexTab : public ::testing::Test {
protected:
    // Home has one library of each kind, and its show library has two folders, so three of its
    // four folders can be linked. Den has music alone and Attic has no library, which leaves their
    // cards without folder rows.
    PlexTab() {
        home.setIdentity("Home", homeID);
        home.addSection({.key = "1", .title = "TV", .type = "show", .locations = {"/data/tv", "/data/tv2"}});
        home.addSection({.key = "2", .title = "Films", .type = "movie", .locations = {"/data/films"}});
        home.addSection({.key = "3", .title = "Music", .type = "artist", .locations = {"/data/music"}});
        den.setIdentity("Den", denID);
        den.addSection({.key = "5", .title = "Music", .type = "artist", .locations = {"/data/music"}});
        attic.setIdentity("Attic", atticID);
    }
    ~PlexTab() override {
        // The tab was built over the model, so it goes first, and the keys are deleted only when
        // neither is left to use them.
        tab.reset();
        model.reset();
        // The keyring outlives a run by hand: leave nothing behind.
        for (const auto& id : {homeID, denID, atticID}) {
            // An exception leaving a destructor would end the whole test process. Catching inside
            // the loop also means that one failed deletion does not keep the other servers' tokens
            // from being deleted.
            try {
                plexTokenItem(id).deleteKey();
            } catch (const std::exception&) {
            }
        }
    }

    // For tests that begin without servers. Those that need servers in place before the tab exists
    // build model and tab themselves. The tab has to be shown, since the visibility checks depend
    // on it.
    void open(TessaryModelSetup setup) {
        model = std::make_unique<TessaryModel>(std::move(setup));
        ASSERT_TRUE(settled(*model));
        tab = std::make_unique<PlexSettingsTab>(*model, dialogs);
        tab->resize(580, 900);
        tab->show();
    }
    void open() { open(plexSetupIn(folder)); }

    // The server configured and its token stored before the model reads the keyring.
    static PlexServerConfig configured(const FakePlexServer& server, const std::string& id, const std::string& name,
                                       std::vector<PlexFolderLink> folders = {}) {
        // Only builds a value: nothing is configured until the caller passes it to setPlexServers,
        // and a token has to be written to the keyring separately.
        return {.id = id, .name = name, .address = hostAndPort(server), .folders = std::move(folders)};
    }

    // Looks the card up afresh at each call. The reference is good only while the server is
    // listed, because removing the server takes its card away.
    ServerCard& card(const std::string& id) {
        ServerCard* found = tab->serverCard(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    std::vector<std::string> cardIDs() const {
        std::vector<std::string> ids;
        for (const auto* each : tab->serverCards()) {
            ids.push_back(each->serverID());
        }
        return ids;
    }
    // Searches until the found list holds this many servers. A search gathers
    // only within its window, which a loaded machine can let pass before the
    // loopback answers are read: a search that ended short is asked again.
    ::testing::AssertionResult findServers(std::size_t count) {
        auto& add = tab->addCard();
        // Each poll does one of three things: waits while a search runs, succeeds when enough
        // servers are listed, or starts another search. The running check comes first so that no
        // click falls into a search under way. More servers than asked for also count as success.
        return waitUntil([&] {
            if (model->isFindingPlex()) return false;
            if (add.foundRows().size() >= count) return true;
            add.findButton().click();
            return false;
        });
    }
    QStringList foundNames() const {
        QStringList names;
        for (const auto* row : tab->addCard().foundRows()) {
            names << QString::fromStdString(row->view().name);
        }
        return names;
    }

    ScratchFolder folder;
    // New for each test, as gtest builds a fresh fixture every time. Tokens are stored under these
    // identifiers, so tests do not meet each other's entries.
    std::string homeID = freshServerID();
    std::string denID = freshServerID();
    std::string atticID = freshServerID();
    // All three take the same token, so an add with a borrowed token can succeed; with different
    // tokens it would be refused.
    FakePlexServer home{"home-token"};
    FakePlexServer den{"home-token"};
    FakePlexServer attic{"home-token"};
    testing::ScriptedDialogs dialogs;
    std::unique_ptr<TessaryModel> model;
    std::unique_ptr<PlexSettingsTab> tab;
};

TEST_F(PlexTab, AddsByAddressThenFromTheFoundListWithTheFirstServersToken) {
    // Ends in data/tv like the server's /data/tv, which lets the add link that folder by itself.
    // Nothing here matches /data/tv2 or /data/films, so those rows stay open.
    folder.folder("volumes/disk/data/tv");
    UDPResponder responder({discoveryReply(home, "Home", homeID), discoveryReply(den, "Den", denID)});
    auto setup = plexSetupIn(folder);
    // Sends the search to the local responder instead of the network, and the 300 ms limit keeps
    // each search short.
    setup.plexDiscovery = {.destinations = {"127.0.0.1"}, .port = responder.port()};
    setup.plexDiscoveryTimeout = std::chrono::milliseconds(300);
    open(setup);
    auto& add = tab->addCard();
    EXPECT_EQ(tab->introCard().findChild<QLabel*>("plexIntro")->text().left(30), "Plex can't read two kinds of p");
    EXPECT_TRUE(tab->serverCards().empty());
    EXPECT_EQ(add.tokenField().placeholderText(), "Plex token");
    EXPECT_EQ(add.tokenField().echoMode(), QLineEdit::Password);
    EXPECT_FALSE(add.problemLine().isVisible());
    EXPECT_TRUE(responder.received().empty()) << "showing the tab searches nothing";

    add.findButton().click();
    // Checked straight after the click: the button must turn busy and refuse a second click before
    // any reply is read.
    EXPECT_TRUE(add.findButton().isBusy());
    EXPECT_FALSE(add.findButton().isEnabled());
    ASSERT_TRUE(findServers(2));
    EXPECT_TRUE(add.findButton().isEnabled());
    // The responder was given Home before Den, but the rows are expected by name.
    ASSERT_EQ(foundNames(), (QStringList{"Den", "Home"}));
    EXPECT_EQ(add.foundRows()[0]->addButton().toolTip(), "Add Den");
    EXPECT_EQ(add.foundRows()[0]->addButton().accessibleName(), "Add Den");

    EXPECT_FALSE(add.addButton().isEnabled()) << "no address";
    type(add.addressField(), "   ");
    EXPECT_FALSE(add.addButton().isEnabled()) << "spaces only";
    empty(add.addressField());
    // The spaces are deliberate. The draft keeps them as typed, while the card made from it has
    // the address without them.
    type(add.addressField(), QString::fromStdString(" " + hostAndPort(home) + " "));
    type(add.tokenField(), "home-token");
    EXPECT_EQ(model->plexAddressDraft(), " " + hostAndPort(home) + " ");
    EXPECT_EQ(model->plexTokenDraft(), "home-token");
    ASSERT_TRUE(add.addButton().isEnabled());
    add.addButton().click();
    EXPECT_TRUE(add.addButton().isBusy());
    EXPECT_FALSE(add.foundRows()[0]->addButton().isEnabled()) << "every add waits for the one running";
    // The end of the add is not taken as the end of all work, so the running count must reach zero
    // before cards and rows are read.
    ASSERT_TRUE(waitUntil([&] { return !model->isAddingPlex() && model->runningWorkCount() == 0; }));

    EXPECT_EQ(cardIDs(), std::vector<std::string>{homeID});
    auto& homeCard = card(homeID);
    EXPECT_EQ(homeCard.title(), "Home");
    EXPECT_EQ(homeCard.addressField().text().toStdString(), hostAndPort(home));
    EXPECT_EQ(homeCard.tokenField().text(), "home-token");
    EXPECT_FALSE(homeCard.noLibrariesNote().isVisible());
    // Home's four folders give three rows: two for TV and one for Films, with none for the music
    // folder. Only /data/tv has a counterpart on disk and arrives linked.
    EXPECT_EQ(texts(homeCard.folderRows()),
              (std::vector<std::string>{"TV /data/tv → " + (folder / "volumes/disk/data/tv").string(),
                           "TV /data/tv2 → Choose this folder on this computer",
                           "Films /data/films → Choose this folder on this computer"}));
    EXPECT_EQ(homeCard.folderRows()[0]->librarySymbol().symbolName(), "tv");
    EXPECT_EQ(homeCard.folderRows()[2]->librarySymbol().symbolName(), "movie");
    EXPECT_EQ(add.addressField().text(), "") << "drafts cleared";
    EXPECT_EQ(add.tokenField().text(), "");
    ASSERT_EQ(foundNames(), QStringList{"Den"}) << "the added server's row goes";
    EXPECT_EQ(add.tokenField().placeholderText(), "Plex token (empty: use the one already given)");

    // From the found list, with the empty token field: the first server's token serves.
    add.foundRows()[0]->addButton().click();
    // The card alone is not enough to wait for, since the keyring is read below and other work may
    // still be running when the card appears.
    ASSERT_TRUE(waitUntil([&] { return cardIDs().size() == 2 && model->runningWorkCount() == 0; }));
    EXPECT_EQ(cardIDs(), (std::vector<std::string>{homeID, denID}));
    EXPECT_TRUE(foundNames().isEmpty());
    EXPECT_TRUE(card(denID).noLibrariesNote().isVisible()) << "a music library gets no row";
    EXPECT_EQ(card(denID).noLibrariesNote().text(), "This server has no TV or film libraries.");
    EXPECT_TRUE(card(denID).folderRows().empty());
    // The borrowed token is stored again under Den's own identifier, so Den no longer depends on
    // Home's entry.
    EXPECT_EQ(plexTokenItem(denID).readKey(), "home-token");
    EXPECT_FALSE(add.problemLine().isVisible());
}

TEST_F(PlexTab, AFailedAddShowsItsProblemAndKeepsWhatWasTyped) {
    open();
    auto& add = tab->addCard();
    type(add.addressField(), QString::fromStdString(hostAndPort(home)));
    // An address is enough to enable the button; the missing token is reported in the problem line
    // after the click.
    add.addButton().click();
    ASSERT_TRUE(settled(*model));
    EXPECT_TRUE(add.problemLine().isVisible());
    EXPECT_EQ(add.problemLine().text(), "Paste your Plex token first.");

    type(add.tokenField(), "wrong-token");
    add.addButton().click();
    ASSERT_TRUE(waitUntil([&] { return !model->isAddingPlex() && model->runningWorkCount() == 0; }));
    EXPECT_EQ(add.problemLine().text(), "The Plex server didn't accept the token.");
    // A refused add leaves both fields as they were, so the user can correct the token without
    // typing the address again.
    EXPECT_EQ(add.addressField().text().toStdString(), hostAndPort(home));
    EXPECT_EQ(add.tokenField().text(), "wrong-token");
    EXPECT_TRUE(add.addButton().isEnabled());
    EXPECT_FALSE(add.addButton().isBusy());
    EXPECT_TRUE(tab->serverCards().empty());

    // Editing leaves the line; the next add clears it.
    empty(add.addressField());
    // The wrong token is still in its field, yet the expected message is about the address: an
    // unusable address is reported before the token is tried.
    type(add.addressField(), "bad address/");
    EXPECT_TRUE(add.problemLine().isVisible());
    add.addButton().click();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(add.problemLine().text(), "“bad address/” isn't an address Tessary can use for a Plex server.");
}

TEST_F(PlexTab, WithAnEmptyTokenFieldTheFirstServerThatHasATokenLendsIt) {
    // Only Home gets a token, and below it is listed after Den. Taking the first server's token
    // would therefore find nothing; the search has to go on to the second.
    plexTokenItem(homeID).writeKey("home-token");
    auto setup = plexSetupIn(folder);
    model = std::make_unique<TessaryModel>(std::move(setup));
    ASSERT_TRUE(settled(*model));
    model->settings().setPlexServers({configured(den, denID, "Den"), configured(home, homeID, "Home")});
    tab = std::make_unique<PlexSettingsTab>(*model, dialogs);
    tab->show();
    EXPECT_EQ(cardIDs(), (std::vector<std::string>{denID, homeID}));
    EXPECT_EQ(card(denID).tokenField().text(), "") << "no token stored for the first";

    // Attic is known to neither the settings nor the keyring, so the token stored for it below can
    // only have been lent.
    type(tab->addCard().addressField(), QString::fromStdString(hostAndPort(attic)));
    tab->addCard().addButton().click();
    ASSERT_TRUE(waitUntil([&] { return cardIDs().size() == 3 && model->runningWorkCount() == 0; }));
    EXPECT_EQ(cardIDs(), (std::vector<std::string>{denID, homeID, atticID}));
    EXPECT_EQ(plexTokenItem(atticID).readKey(), "home-token");
    EXPECT_EQ(card(atticID).tokenField().text(), "home-token");
}

TEST_F(PlexTab, ChecksShowConnectedOrThatAnotherServerAnswersAndEditsRemoveTheLine) {
    plexTokenItem(homeID).writeKey("home-token");
    auto setup = plexSetupIn(folder);
    model = std::make_unique<TessaryModel>(std::move(setup));
    ASSERT_TRUE(settled(*model));
    // Out of date on purpose, with an old name and one linked folder out of three. The check has
    // to correct the name and bring in the other two rows without losing /mnt/tv.
    model->settings().setPlexServers(
        {configured(home, homeID, "Old name", {{"1", "TV", "show", "/data/tv", "/mnt/tv"}})});
    tab = std::make_unique<PlexSettingsTab>(*model, dialogs);
    tab->show();
    // Kept as pointers and not looked up again, so the comparisons at the end can show that the
    // card and its field are still the same objects.
    ServerCard* const homeCard = &card(homeID);
    QLineEdit* const address = &homeCard->addressField();
    EXPECT_FALSE(homeCard->statusRow().isVisible()) << "no line before a check";

    homeCard->checkButton().click();
    // Waits for the line, the idle button and the end of all work together, because the rename and
    // the new rows are checked next.
    ASSERT_TRUE(waitUntil([&] { return model->runningWorkCount() == 0 && homeCard->statusRow().isVisible() &&
                                       !homeCard->checkButton().isBusy(); }));
    EXPECT_EQ(homeCard->statusText().text().toStdString(), "Connected");
    EXPECT_EQ(homeCard->statusSymbol().symbolName(), "check_circle-fill");
    EXPECT_EQ(homeCard->statusText().token(), design::Token::ok);
    EXPECT_EQ(homeCard->title(), "Home") << "renamed as the server reports";
    EXPECT_EQ(texts(homeCard->folderRows()),
              (std::vector<std::string>{"TV /data/tv → /mnt/tv", "TV /data/tv2 → Choose this folder on this computer",
                           "Films /data/films → Choose this folder on this computer"}))
        << "relinked, the chosen folder kept";

    // Another machine now answers at the address.
    empty(*address);
    type(*address, QString::fromStdString(" " + hostAndPort(den)));
    EXPECT_FALSE(homeCard->statusRow().isVisible()) << "an edit removes the line";
    EXPECT_EQ(model->settings().plexServers()[0].address, hostAndPort(den)) << "stored trimmed";
    EXPECT_EQ(address->text().toStdString(), hostAndPort(den));
    // A place that is neither the start nor, for this text, the end, so setting the field's text
    // again would show as a moved cursor.
    address->setCursorPosition(3);
    homeCard->checkButton().click();
    // The comma tells this result from the plain "Connected" of the first check.
    ASSERT_TRUE(waitUntil([&] { return homeCard->statusText().text().startsWith("Connected,"); }));
    EXPECT_EQ(homeCard->statusText().text(), "Connected, but this address is now a different Plex server.");
    EXPECT_EQ(homeCard->statusSymbol().symbolName(), "cancel-fill");
    EXPECT_EQ(homeCard->statusText().token(), design::Token::bad);
    // The line can be there before the rename and relink are done, so the model settles before
    // title and rows are read.
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(tab->serverCard(homeID), homeCard) << "the card keeps its identifier and is updated in place";
    EXPECT_EQ(&homeCard->addressField(), address);
    EXPECT_EQ(address->cursorPosition(), 3) << "the rename and relink leave the field's cursor alone";
    // The card still stands under Home's identifier but takes Den's name, and as Den has only
    // music the folder rows give way to the note.
    EXPECT_EQ(homeCard->title(), "Den");
    EXPECT_TRUE(homeCard->noLibrariesNote().isVisible());
}

TEST_F(PlexTab, TheTokenFieldStoresTrimmedAndEmptyingItDeletesTheToken) {
    plexTokenItem(homeID).writeKey("home-token");
    model = std::make_unique<TessaryModel>(plexSetupIn(folder));
    ASSERT_TRUE(settled(*model));
    model->settings().setPlexServers({configured(home, homeID, "Home")});
    // The model settled before it knew this server, so the draft it would have read from the
    // keyring is put in by hand.
    model->setPlexTokenDrafts({{homeID, "home-token"}}); // as read at launch
    tab = std::make_unique<PlexSettingsTab>(*model, dialogs);
    tab->show();
    auto& token = card(homeID).tokenField();
    EXPECT_EQ(token.echoMode(), QLineEdit::Password);
    EXPECT_EQ(token.text(), "home-token");

    empty(token);
    // The keyring is written after the edit and not within it, so the model must settle before the
    // token is read back.
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(plexTokenItem(homeID).readKey(), std::nullopt);
    // With the token gone the check ends in a request for one, shown in the same status line that
    // reports a failed connection.
    card(homeID).checkButton().click();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(card(homeID).statusText().text(), "Paste this server's Plex token.");
    EXPECT_EQ(card(homeID).statusText().token(), design::Token::bad);

    type(token, " new-token ");
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(plexTokenItem(homeID).readKey(), "new-token");
    EXPECT_EQ(token.text(), "new-token") << "spaces at either end do not stay";
    // Editing the token removes the old check result, just as editing the address does.
    EXPECT_FALSE(card(homeID).statusRow().isVisible());
}

TEST_F(PlexTab, AFolderIsChosenThroughThePanelOverTheTabAndCleared) {
    model = std::make_unique<TessaryModel>(plexSetupIn(folder));
    ASSERT_TRUE(settled(*model));
    model->settings().setPlexServers({configured(home, homeID, "Home",
                                                 {{"1", "TV", "show", "/data/tv", std::nullopt},
                                                  {"1", "TV", "show", "/data/tv2", std::nullopt}})});
    // The main window's panels stay the model's own.
    struct Recorder final : FilePicker {
        // Counts the requests that reach the main window's picker and answers each at once with no
        // choice, so a misdirected one shows up in the count and leaves nothing waiting.
        int asked = 0;
        void pick(const FilePickerRequest&, Answer answer) override {
            ++asked;
            answer(std::nullopt);
        }
    };
    auto mainPicker = std::make_shared<Recorder>();
    model->setFilePicker(mainPicker);
    tab = std::make_unique<PlexSettingsTab>(*model, dialogs);
    tab->show();
    // The second folder, so a choice stored against the wrong folder would be noticed. The pointer
    // is kept to show at the end that choosing and clearing update the row without replacing it.
    auto* row = card(homeID).folderRows()[1];
    EXPECT_FALSE(row->clearButton().isVisible());
    EXPECT_EQ(row->chooseButton().toolTip(), "Choose the folder on this computer that Plex calls /data/tv2");
    EXPECT_EQ(row->chooseButton().accessibleName(), "Choose folder");

    row->chooseButton().click(); // cancelled: no answer scripted
    // The scripted panel answers within the click, so its request and the unchanged setting can be
    // checked without a wait.
    ASSERT_EQ(dialogs.panels.size(), 1U);
    EXPECT_EQ(dialogs.panels[0].message, "Choose the folder on this computer that Plex calls /data/tv2.");
    EXPECT_EQ(dialogs.panels[0].prompt, "Choose");
    EXPECT_EQ(dialogs.panels[0].choose, OpenPanelRequest::Choose::folders);
    EXPECT_EQ(model->settings().plexServers()[0].folders[1].localPath, std::nullopt);
    EXPECT_EQ(mainPicker->asked, 0);
    EXPECT_EQ(model->filePicker(), mainPicker) << "put back after the choice";

    const auto chosen = folder.folder("volumes/tv2");
    // Queued before the click, because a panel that finds no scripted answer counts as cancelled.
    dialogs.panelAnswers.push_back({chosen});
    row->chooseButton().click();
    EXPECT_EQ(model->settings().plexServers()[0].folders[1].localPath, chosen.string());
    EXPECT_EQ(row->localPath().text().toStdString(), chosen.string());
    EXPECT_TRUE(row->localPath().isVisible());
    EXPECT_FALSE(row->choosePrompt().isVisible());
    ASSERT_TRUE(row->clearButton().isVisible());
    EXPECT_EQ(row->clearButton().toolTip(), "Don't send pictures for this folder");

    row->clearButton().click();
    // Clearing stores no path at all, not an empty one, and the row returns to its prompt.
    EXPECT_EQ(model->settings().plexServers()[0].folders[1].localPath, std::nullopt);
    EXPECT_EQ(row->choosePrompt().text(), "Choose this folder on this computer");
    EXPECT_TRUE(row->choosePrompt().isVisible());
    EXPECT_FALSE(row->clearButton().isVisible());
    EXPECT_EQ(card(homeID).folderRows()[1], row) << "updated in place";
}

TEST_F(PlexTab, RemovingAServerTakesItsCardAtOnceAndItsToken) {
    plexTokenItem(homeID).writeKey("home-token");
    plexTokenItem(denID).writeKey("home-token");
    model = std::make_unique<TessaryModel>(plexSetupIn(folder));
    ASSERT_TRUE(settled(*model));
    model->settings().setPlexServers({configured(home, homeID, "Home"), configured(den, denID, "Den")});
    tab = std::make_unique<PlexSettingsTab>(*model, dialogs);
    tab->show();
    // This button belongs to the card that its own click removes, so it must not be used after
    // that click.
    auto& remove = card(homeID).removeButton();
    EXPECT_EQ(remove.toolTip(), "Remove Home");
    EXPECT_EQ(remove.accessibleName(), "Remove server");

    remove.click();
    // The card goes within the click, while the token is deleted later; hence the model settles
    // before the keyring is read.
    EXPECT_EQ(cardIDs(), std::vector<std::string>{denID}) << "no confirmation";
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(plexTokenItem(homeID).readKey(), std::nullopt);
    EXPECT_EQ(plexTokenItem(denID).readKey(), "home-token");
    // Den still has a token to lend, so the field goes on offering to be left empty.
    EXPECT_EQ(tab->addCard().tokenField().placeholderText(), "Plex token (empty: use the one already given)");
}

// Cards, folder rows and found servers made while the tab is shown still take
// their turn where they show: each server card top to bottom, then the add card.
TEST_F(PlexTab, TabFollowsTheCardsAsTheyShowAfterServersAndFoldersArrive) {
    plexTokenItem(homeID).writeKey("home-token");
    UDPResponder responder({discoveryReply(den, "Den", denID)});
    auto setup = plexSetupIn(folder);
    setup.plexDiscovery = {.destinations = {"127.0.0.1"}, .port = responder.port()};
    setup.plexDiscoveryTimeout = std::chrono::milliseconds(300);
    model = std::make_unique<TessaryModel>(std::move(setup));
    ASSERT_TRUE(settled(*model));
    // Starts with one of Home's three folders, so the check below adds two rows to a card that is
    // already on screen.
    model->settings().setPlexServers(
        {configured(home, homeID, "Home", {{"1", "TV", "show", "/data/tv", "/mnt/tv"}})});
    tab = std::make_unique<PlexSettingsTab>(*model, dialogs);
    tab->resize(580, 900);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get(), ModelTestSupport::hangBoundMs));

    auto& add = tab->addCard();
    add.findButton().click();
    // The server is found before the check and the add, so its row is already there when the cards
    // above it grow.
    ASSERT_TRUE(findServers(1));
    card(homeID).checkButton().click();
    ASSERT_TRUE(waitUntil([&] { return model->runningWorkCount() == 0 && card(homeID).folderRows().size() == 3; }));
    type(add.addressField(), QString::fromStdString(hostAndPort(attic)));
    // The token field is left empty, so Home's token serves for Attic. Den is never added and
    // keeps its place in the found list.
    add.addButton().click();
    ASSERT_TRUE(waitUntil([&] { return cardIDs().size() == 2 && model->runningWorkCount() == 0; }));

    // Taken only after the last card and row have arrived, so the pointers compared below belong
    // to the widgets now shown.
    auto& homeCard = card(homeID);
    auto& atticCard = card(atticID);
    const auto rows = homeCard.folderRows();
    // Sixteen stops: four for Home's own controls, four in its rows, four for Attic and four in
    // the add card. Only the first row has a chosen folder and so a clear button, which makes 2 +
    // 1 + 1 for the three rows.
    const std::vector<QWidget*> expected{
        &homeCard.addressField(), &homeCard.checkButton(), &homeCard.removeButton(), &homeCard.tokenField(),
        &rows[0]->chooseButton(), &rows[0]->clearButton(), &rows[1]->chooseButton(), &rows[2]->chooseButton(),
        &atticCard.addressField(), &atticCard.checkButton(), &atticCard.removeButton(), &atticCard.tokenField(),
        // "Add server" waits for an address.
        &add.addressField(), &add.findButton(), &add.tokenField(), &add.foundRows()[0]->addButton()};
    const auto chain = testing::tabChain(tab.get(), &homeCard.addressField());
    // The widgets are compared before the names because names repeat: "Choose folder" occurs three
    // times, and the two server cards read alike.
    EXPECT_EQ(chain, expected) << testing::spokenNames(chain).join(" | ").toStdString();
    EXPECT_EQ(testing::spokenNames(chain).join(" | ").toStdString(),
              "Address | Check server | Remove server | Plex token | Choose folder | Clear folder | Choose folder | "
              "Choose folder | Address | Check server | Remove server | Plex token | Server address | Find servers | "
              "Plex token | Add Den");
}

} // namespace
} // namespace tessary

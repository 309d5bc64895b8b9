/*
 * Drives a real settings window and the model behind it with clicks, key presses, pastes and
 * accessibility actions, then checks the outcome on the widgets, in the model and in what was
 * stored outside both. Most tests call the fixture's open(), which builds the model, waits for it
 * to settle and puts a window on it; input then travels from a control to the model, and the
 * window shows the model's answer. Keyring, network and cache work finishes later, so tests wait
 * on a model state before they check results. The window refers to the model, so it must be
 * destroyed first whenever both are replaced or torn down.
 */
#include "app/model/ModelTestSupport.hpp"
#include "app/widgets/support/DesignTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"
#include "app/widgets/support/Settling.hpp"
#include "app/widgets/support/TabChain.hpp"
#include "support/ExternalTool.hpp"
#include "support/FakeServer.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/SmallControls.hpp"
#include "widgets/settings/KeyGuideSheet.hpp"
#include "widgets/settings/SettingsControls.hpp"
#include "widgets/settings/SettingsWindow.hpp"
#include "widgets/settings/SourcesTab.hpp"
#include "widgets/settings/Updates.hpp"
#include "widgets/plextab/PlexSettingsTab.hpp"
#include "widgets/settings/WritingTab.hpp"

#include "Credentials/KeychainKeyStore.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QScrollArea>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

// The settings window over a real model: preferences in a temporary INI file,
// the personal key in the test keyring (read back with secret-tool), TMDB on a
// fake server on 127.0.0.1 and the cache in a temporary folder.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using settings::SettingsWindow;
using testing::FakeServer;
using testing::FakeServerOptions;

// What an independent client finds in the keyring under the item's attributes.
std::optional<std::string> keyringItem(const std::string& account) {
    // Asking a separate program keeps the store under test from vouching for itself. The output is
    // returned untouched, because callers compare it directly with the bare key.
    const auto result = ExternalTool::run(
        "secret-tool", {"lookup", "service", std::string(KeychainKeyStore::defaultService), "account", account});
    // Any non-zero exit counts as no item, and this is what the tests that expect std::nullopt
    // rely on.
    if (result.exitStatus != 0) {
        return std::nullopt;
    }
    return result.output;
}

// Holds what one test needs: a scratch folder, an account of its own in the keyring, a fake
// server, and the model and window, which stay null until open() or the test itself creates them.
class SettingsWindowTest : public ::testing::Test {
protected:
    // The window goes before the model it refers to, and the key is removed last, when no model is
    // left to write it again.
    ~SettingsWindowTest() override {
        window.reset();
        model.reset();
        try {
            // A new store object is made here because a test may have given the model another
            // store or never opened one. Deleting can throw, and an exception that left a
            // destructor would end the whole test program, so it is swallowed.
            KeychainKeyStore(std::string(KeychainKeyStore::defaultService), account).deleteKey();
        } catch (const std::exception&) {
        }
    }

    // With no arguments the model uses the real keyring and the fake server. A test passes a store
    // to keep keys out of the keyring or to have them refused, and an apiBase to send lookups
    // elsewhere. The return type has to stay void, because the ASSERT macros return without a
    // value.
    void open(std::shared_ptr<KeyStore> store = nullptr, std::string apiBase = {},
              std::shared_ptr<settings::Updates> updates = nullptr) {
        TessaryModelSetup setup = setupIn(folder);
        setup.tmdbKeyStore = store ? std::move(store)
                                   : std::make_shared<KeychainKeyStore>(
                                         std::string(KeychainKeyStore::defaultService), account);
        // An empty apiBase means the fake server's /3/ path; images come from the fake server in
        // either case. The sleep function returns at once, so a pause the client asks for costs
        // the test no time.
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = apiBase.empty() ? server.url("/3/") : apiBase,
                                              .imageBaseURL = server.url("/t/p/"),
                                              .sleep = [](std::chrono::duration<double>, std::stop_token) {
                                                  return true;
                                              }};
        model = std::make_unique<TessaryModel>(setup);
        // Work that the new model starts is finished before the window is built, so a test begins
        // from a quiet state.
        ASSERT_TRUE(settled(*model));
        window = std::make_unique<SettingsWindow>(*model, desktop, settings::SettingsWindowSetup{.updates = updates});
        // Tall enough that every row is on screen, where the clicks land.
        window->resize(580, 2400);
    }

    // The INI file as another reader sees it.
    QVariant stored(const char* key) const {
        // The path has to match the place where the model's setup keeps its preferences. A key
        // that was never written gives an invalid value whose text is empty, so a check for
        // "false" also proves that something was stored.
        QSettings file(QString::fromStdString((folder / "config" / "Tessary.conf").string()), QSettings::IniFormat);
        return file.value(QString::fromLatin1(key));
    }

    // Valid only while a window exists. A test that rebuilds the window has to call this again
    // rather than keep the reference.
    settings::TMDBKeyCard& card() const { return *window->sourcesTab()->keyCard(); }
    QString badge() const { return card().badge()->text(); }
    // Replaces the whole text the way a user would. A paste makes QLineEdit emit textEdited, which
    // setText does not. The call returns once the model has finished storing, whether the store
    // took the key or refused it.
    void paste(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QGuiApplication::clipboard()->setText(text);
        field->paste();
        EXPECT_TRUE(waitUntil([&] { return !model->isStoringPersonalKey(); }));
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlasts the server,
    // the model and the window.
    testing::ScratchFolder folder;
    // A random account per test keeps runs side by side from seeing each other's key, and keeps
    // the cleanup away from any other item of the same service.
    std::string account = "TMDB key " + UUID::random().text();
    // The server is told to accept validKey, so otherValidKey, well formed but different, stands
    // for a key that TMDB turns down.
    FakeServer server{FakeServerOptions{.apiKey = validKey}};
    // Records the addresses it is asked to open, so a test can compare them without a browser
    // starting.
    testing::RecordingDesktop desktop;
    testing::ScriptedDialogs dialogs;
    std::unique_ptr<TessaryModel> model;
    std::unique_ptr<SettingsWindow> window;
};

// Builds its model and window by hand instead of calling open(), because the tab has to be chosen
// before the window exists and the window's own opening size is checked, which open() would
// overwrite.
TEST_F(SettingsWindowTest, OpensOnTheModelsTabFollowsItAndHostsThePlexTab) {
    TessaryModelSetup setup = setupIn(folder);
    model = std::make_unique<TessaryModel>(setup);
    ASSERT_TRUE(settled(*model));
    model->openSourcesSettings();
    window = std::make_unique<SettingsWindow>(*model, desktop);
    window->show();
    EXPECT_EQ(window->width(), 580);
    EXPECT_EQ(window->height(),
              settings::settingsWindowHeights(QGuiApplication::primaryScreen()->availableGeometry()).initial);
    // It can be made small enough for a 1366 x 768 screen with a 32 px panel and
    // a 40 px title bar: nothing inside holds it taller.
    EXPECT_LE(window->minimumHeight(), 768 - 32 - 40);
    // The set minimum and the size the contents ask for are separate values in Qt, and either
    // could hold the window too tall. Both have to stay within 768 - 32 - 40 = 696.
    EXPECT_LE(window->minimumSizeHint().height(), 768 - 32 - 40);
    // Asks for the page and its button together, so a page that changes without its tab, or the
    // other way round, fails the check.
    const auto shown = [&](SettingsTab tab) {
        return window->page(tab)->isVisible() && window->tabButton(tab)->isSelected();
    };
    EXPECT_TRUE(shown(SettingsTab::sources));
    EXPECT_FALSE(shown(SettingsTab::writing));

    int changes = 0;
    QObject::connect(model.get(), &TessaryModel::settingsChanged, [&] { ++changes; });
    QTest::mouseClick(window->tabButton(SettingsTab::sources), Qt::LeftButton);
    EXPECT_EQ(changes, 0) << "the selected tab again changes nothing";
    QTest::mouseClick(window->tabButton(SettingsTab::writing), Qt::LeftButton);
    // The click has to reach the model, and the page has to follow; checking both covers each half
    // of the path.
    EXPECT_EQ(model->settingsSelectedTab(), SettingsTab::writing);
    EXPECT_TRUE(shown(SettingsTab::writing));
    EXPECT_FALSE(window->page(SettingsTab::sources)->isVisible());

    auto* plex = new QLabel(QStringLiteral("servers"));
    window->setPlexTab(plex);
    // Changed through the model this time, to show that the window follows a choice that did not
    // come from its own tab bar.
    model->setSettingsSelectedTab(SettingsTab::plex);
    EXPECT_TRUE(shown(SettingsTab::plex));
    EXPECT_TRUE(plex->isVisible());
    // Being below the page in the widget tree also means the label is deleted with it by Qt's
    // parent ownership, so the test does not delete it.
    EXPECT_TRUE(window->page(SettingsTab::plex)->isAncestorOf(plex));
}

// 740 px tall where that fits under a title bar; otherwise as tall as fits, and
// never held taller than the screen's free area allows.
TEST(SettingsWindowHeights, OpensAt740WhereItFitsElseAsTallAsTheScreenAllows) {
    struct Case {
        QRect available;
        int initial;
    };
    // The opening height is the available height less 40 for the title bar, held between 420 and
    // 740. For example 1048 - 40 = 1008 is cut to 740, 736 - 40 = 696 is used as it is, and 300 -
    // 40 = 260 is raised to 420. An empty rectangle gives 740.
    const std::vector<Case> cases{
        {QRect(0, 32, 1920, 1048), 740},  // room to spare
        {QRect(0, 0, 1366, 780), 740},    // exactly enough
        {QRect(0, 32, 1366, 736), 696},   // 1366 x 768 under a panel
        {QRect(0, 0, 1280, 688), 648},    // 1280 x 720 under a panel
        {QRect(0, 0, 800, 300), 420},     // smaller than the window can be
        {QRect(), 740},                   // no screen known
    };
    for (const auto& [available, initial] : cases) {
        const auto heights = settings::settingsWindowHeights(available);
        EXPECT_EQ(heights.initial, initial) << available.height();
        EXPECT_LE(heights.minimum, heights.initial) << available.height();
        // 460 is the lower limit of 420 plus the 40 for the title bar. On anything shorter the
        // lower limit wins and the window cannot fit, so the check is left out there.
        if (!available.isEmpty() && available.height() >= 460) {
            EXPECT_LE(heights.initial + 40, available.height()) << "fits under a title bar";
        }
    }
}

// Files are written into the cache folder behind the model's back, so the size it reports changes
// only when it measures again. That makes each measurement, or the lack of one, visible.
TEST_F(SettingsWindowTest, EachShowingMeasuresTheCacheOnceAndClearCacheEmptiesIt) {
    open();
    window->show();
    EXPECT_TRUE(settled(*model));
    EXPECT_EQ(window->sourcesTab()->cacheSizeLine()->text(), "Cache is empty");
    EXPECT_FALSE(window->sourcesTab()->clearCacheButton()->isEnabled());

    const auto images = folder / "cache" / "Images";
    testing::writeFile(images / "a.img", Bytes(1500, 1));
    // Hiding and showing again counts as a new showing and starts a measurement. It runs in the
    // background, hence the wait for the new size.
    window->hide();
    window->show();
    ASSERT_TRUE(waitUntil([&] { return model->cacheSizeBytes() == 1500; }));
    // The line gives whole kilobytes, so 1500 bytes read as 2 KB.
    EXPECT_EQ(window->sourcesTab()->cacheSizeLine()->text(), "2 KB cached locally");

    // Another tab is no new showing.
    testing::writeFile(images / "b.img", Bytes(500, 1));
    model->setSettingsSelectedTab(SettingsTab::sources);
    model->setSettingsSelectedTab(SettingsTab::writing);
    // Settling first matters: a measurement wrongly started by the tab change would be finished by
    // now and would report 2000 bytes instead of 1500.
    EXPECT_TRUE(settled(*model));
    EXPECT_EQ(model->cacheSizeBytes(), 1500U);

    // The button has to be on the visible page before a mouse click can be aimed at it.
    model->setSettingsSelectedTab(SettingsTab::sources);
    auto* clear = window->sourcesTab()->clearCacheButton();
    ASSERT_TRUE(clear->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    // Waits for the size and for the running work, so the label, the button and the folder are
    // checked after clearing has ended and not halfway through.
    ASSERT_TRUE(waitUntil([&] { return model->cacheSizeBytes() == 0 && model->runningWorkCount() == 0; }));
    EXPECT_EQ(window->sourcesTab()->cacheSizeLine()->text(), "Cache is empty");
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(images / "a.img"));
}

// Follows each switch through to the INI file, then checks that rows which depend on another
// switch lose their place on screen but not their stored value.
TEST_F(SettingsWindowTest, WritingSwitchesWriteThePreferencesAndHiddenRowsKeepTheirValues) {
    open();
    window->show();
    auto* writing = window->writingTab();
    int changes = 0;
    QObject::connect(&model->settings(), &TessarySettings::changed, [&] { ++changes; });

    auto* embedTags = writing->toggleRow("writeEmbeddedTagsRow");
    QTest::mouseClick(embedTags->toggle(), Qt::LeftButton);
    // One click has to give exactly one change signal; a second would mean that the row and the
    // settings were answering each other.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(stored(TessarySettings::writeEmbeddedTagsKey).toString(), "false");
    EXPECT_FALSE(embedTags->value());

    // The film-naming preference survives while its row is hidden.
    QTest::mouseClick(writing->toggleRow("nameFilmSidecarsAfterVideoRow")->toggle(), Qt::LeftButton);
    QTest::mouseClick(writing->folderAndSquareCheck(), Qt::LeftButton);
    auto* nfo = writing->toggleRow("writeSidecarNFORow");
    auto* artwork = writing->toggleRow("writeSidecarArtworkRow");
    // With both kinds of sidecar file switched off, the two rows that refine them have nothing to
    // act on and disappear. Their values were turned on just before, so "true" in the file shows
    // that hiding did not reset them.
    QTest::mouseClick(nfo->toggle(), Qt::LeftButton);
    QTest::mouseClick(artwork->toggle(), Qt::LeftButton);
    EXPECT_FALSE(writing->toggleRow("nameFilmSidecarsAfterVideoRow")->isVisible());
    EXPECT_FALSE(writing->folderAndSquareCheck()->isVisible());
    EXPECT_EQ(stored(TessarySettings::nameFilmSidecarsAfterVideoKey).toString(), "true");
    EXPECT_EQ(stored(TessarySettings::writeOptionalFolderAndSquareArtKey).toString(), "true");

    QTest::mouseClick(artwork->toggle(), Qt::LeftButton);
    // The rows that came back have to be laid out before their positions mean anything.
    ASSERT_TRUE(testing::windowSettled(*window));
    EXPECT_TRUE(writing->folderAndSquareCheck()->isVisible());
    EXPECT_TRUE(writing->folderAndSquareCheck()->isChecked());
    EXPECT_TRUE(writing->toggleRow("nameFilmSidecarsAfterVideoRow")->value());
    // Directly under the artwork row, above the film-naming row.
    EXPECT_LT(artwork->y(), writing->folderAndSquareCheck()->parentWidget()->y());
    // y() is measured from a widget's own parent. The check box sits inside a container, so the
    // container is the one compared with the rows.
    EXPECT_LT(writing->folderAndSquareCheck()->parentWidget()->y(),
              writing->toggleRow("nameFilmSidecarsAfterVideoRow")->y());

    // The selected choice again writes again and changes nothing visible.
    changes = 0;
    QTest::mouseClick(writing->inPlaceRow(), Qt::LeftButton);
    EXPECT_TRUE(writing->inPlaceRow()->isSelected());
    QTest::mouseClick(writing->newCopyRow(), Qt::LeftButton);
    EXPECT_EQ(stored(TessarySettings::saveModeKey).toString(), "newCopy");
    EXPECT_TRUE(writing->newCopyRow()->isSelected());
    EXPECT_FALSE(writing->inPlaceRow()->isSelected());
    // Two clicks but one signal: choosing the mode that is already set reports no change, and the
    // switch to a new copy reports one.
    EXPECT_EQ(changes, 1);
}

// Works the switch by keyboard and reads it as a screen reader would. The accessible object is
// fetched once and asked again after the change, so its value has to come from the switch as it is
// now.
TEST_F(SettingsWindowTest, TheSwitchSlidesAndSpeaksItsValue) {
    open();
    window->show();
    auto* row = window->writingTab()->toggleRow("nameFilmSidecarsAfterVideoRow");
    auto* toggle = row->toggle();
    ASSERT_FALSE(row->value());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Name a film's sidecars after the video file");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Off");

    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(model->settings().nameFilmSidecarsAfterVideo());
    EXPECT_EQ(accessible->text(QAccessible::Value), "On");
    EXPECT_LT(toggle->knobPosition(), 1.0) << "the knob slides rather than jumps";
    // The comparison is exact on purpose: the slide has to end on 1.0 and not merely close to it.
    EXPECT_TRUE(waitUntil([&] { return toggle->knobPosition() == 1.0; }));
}

// The window is not shown in this test, so the switches are pressed with click(), which needs no
// position on screen.
TEST_F(SettingsWindowTest, SourcesPreferencesAndTheUpdatesCard) {
    open();
    auto* sources = window->sourcesTab();
    // open() was given no updater, and without one the card must not exist at all, rather than
    // exist and be hidden.
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("updatesCard")), nullptr);

    QComboBox* menu = sources->languageMenu();
    const int german = menu->findText(QStringLiteral("German"));
    // findText gives -1 when the entry is missing, and selecting that would clear the menu, so the
    // test stops here instead.
    ASSERT_GE(german, 0);
    menu->setCurrentIndex(german);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is sent by
    // hand to act as that choice.
    emit menu->activated(german);
    EXPECT_EQ(stored(TessarySettings::metadataLanguageKey).toString(), "de-DE");

    sources->lookupOnAddRow()->toggle()->click();
    sources->skipMarkersRow()->toggle()->click();
    EXPECT_EQ(stored(TessarySettings::lookupOnAddKey).toString(), "false");
    EXPECT_EQ(stored(TessarySettings::lookUpSkipMarkersKey).toString(), "false");

    // Keeps the setting in a public flag, so the test can read what the window wrote and also
    // change it behind the window's back.
    struct StandInUpdates final : settings::Updates {
        bool flag = true;
        [[nodiscard]] bool automaticallyChecksForUpdates() const override { return flag; }
        void setAutomaticallyChecksForUpdates(bool value) override { flag = value; }
    };
    auto updates = std::make_shared<StandInUpdates>();
    SettingsWindow withUpdater(*model, desktop, {.updates = updates});
    auto* row = withUpdater.sourcesTab()->updatesRow();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->value());
    row->toggle()->click();
    EXPECT_FALSE(updates->flag);
    // The flag is changed without telling the first window. A window made afterwards has to show
    // true, which proves that the value is read from the updater and not remembered from the
    // earlier click.
    updates->flag = true;
    SettingsWindow reopened(*model, desktop, {.updates = updates});
    EXPECT_TRUE(reopened.sourcesTab()->updatesRow()->value());
}

// Takes one key through its life in the card: absent, pasted, spoiled by an extra character and
// removed. At each stage the field, the badge and the keyring are compared, because they may
// rightly differ while the text is not a key.
TEST_F(SettingsWindowTest, APastedKeyIsStoredTrimmedAndEmptyingTheFieldRemovesIt) {
    open();
    window->show();
    model->setSettingsSelectedTab(SettingsTab::sources);
    EXPECT_EQ(badge(), "Key needed");
    EXPECT_EQ(card().statusSentence()->text(),
              "This copy of Tessary has no built-in TMDB key. Add your own free key to look files up.");
    EXPECT_FALSE(card().ownKeyRow()->value());
    EXPECT_FALSE(card().testButton()->isEnabled());

    QLineEdit* field = card().keyField();
    // The line break at the end stands for what often comes along with copied text. Both the
    // keyring and the field have to end up with the bare key.
    paste(field, QString::fromLatin1(validKey) + "\n");
    EXPECT_EQ(keyringItem(account), validKey);
    EXPECT_EQ(field->text(), validKey);
    EXPECT_TRUE(card().ownKeyRow()->value());
    EXPECT_EQ(stored(TessarySettings::useOwnTMDBKeyKey).toString(), "true");
    EXPECT_EQ(badge(), "Using your own key");
    EXPECT_FALSE(card().statusSentence()->isVisible());
    EXPECT_TRUE(card().testButton()->isEnabled());

    // A 33rd character makes the text malformed: the stored key stays.
    field->end(false);
    QTest::keyClick(field, Qt::Key_0);
    EXPECT_TRUE(settled(*model));
    // The malformed text stays in the field for the user to correct, although it is not stored.
    EXPECT_EQ(field->text().size(), 33);
    EXPECT_EQ(keyringItem(account), validKey);

    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return !model->isStoringPersonalKey(); }));
    EXPECT_EQ(keyringItem(account), std::nullopt);
    EXPECT_EQ(field->text(), "");
    // Removing the key leaves the switch on. The sentence below therefore differs from the first
    // one: it asks for a key and no longer mentions a built-in one.
    EXPECT_TRUE(card().ownKeyRow()->value());
    EXPECT_EQ(badge(), "Key needed");
    EXPECT_EQ(card().statusSentence()->text(), "Add your own free key to look files up.");
    EXPECT_FALSE(card().resultRow()->isVisible());
    EXPECT_FALSE(card().testButton()->isEnabled());
}

// No events are processed between the edits, so the later ones arrive while the first is still
// being stored. If they were handled out of order, the older key could end up in the keyring.
TEST_F(SettingsWindowTest, EditsReachTheKeyringInTypingOrder) {
    open();
    window->show();
    model->setSettingsSelectedTab(SettingsTab::sources);
    QLineEdit* field = card().keyField();
    field->setFocus();
    // Three edits before the keyring has answered any: the last one decides.
    field->setText(QString::fromLatin1(validKey));
    // setText does not emit textEdited, so each edit is announced by hand.
    emit field->textEdited(field->text());
    field->setText(QString::fromLatin1(otherValidKey));
    emit field->textEdited(field->text());
    field->setText(QString::fromLatin1(otherValidKey) + "x");
    emit field->textEdited(field->text());
    ASSERT_TRUE(waitUntil([&] { return !model->isStoringPersonalKey(); }));
    // The third text has one character too many and is not a key, so the second edit is the last
    // that counts for the keyring, while the field keeps the third.
    EXPECT_EQ(keyringItem(account), otherValidKey);
    EXPECT_EQ(field->text(), QString::fromLatin1(otherValidKey) + "x") << "what was typed since stays";
}

// The store refuses the write, so the failure has to show up beside the field, and nothing may
// claim that the key is in use.
TEST_F(SettingsWindowTest, AKeyTheKeyringRefusesIsReportedInTheResultRow) {
    open(std::make_shared<RefusingKeyStore>());
    window->show();
    model->setSettingsSelectedTab(SettingsTab::sources);
    paste(card().keyField(), QString::fromLatin1(validKey));
    EXPECT_TRUE(card().resultRow()->isVisible());
    EXPECT_EQ(card().resultText()->text(), "Tessary couldn't save the key to the keyring.");
    EXPECT_EQ(card().resultText()->token(), design::Token::bad);
    EXPECT_EQ(badge(), "Key needed");
    // The preference is not turned on by the attempt; otherwise lookups would be set to use a key
    // that was never saved.
    EXPECT_FALSE(model->settings().useOwnTMDBKey());
}

// Each case gets a new model and window, and runs through the button, the interim text and the
// final answer for a key that is accepted, one that is refused and a server that cannot be
// reached.
TEST_F(SettingsWindowTest, TheTestButtonReportsWhatTMDBSaid) {
    struct Case {
        std::string apiBase; // empty: the fake server
        std::string key;
        KeyTestResult result;
    };
    // Port 9 on this computer: nothing listens, the connection is refused.
    const std::vector<Case> cases{
        {"", validKey, KeyTestResult::passed("Key works.")},
        {"", otherValidKey, KeyTestResult::failed("TMDB didn't accept this key.")},
        {"http://127.0.0.1:9/3/", validKey,
         KeyTestResult::failed("Tessary couldn't reach TMDB. Check the internet connection and try again.")},
    };
    for (const Case& c : cases) {
        // open() assigns the model before the window, so without these two lines the old window
        // would still be there when its model was destroyed.
        window.reset();
        model.reset();
        // A new in-memory store per round keeps a key from one case out of the next and leaves the
        // keyring alone.
        open(std::make_shared<InMemoryKeyStore>(), c.apiBase);
        window->show();
        model->setSettingsSelectedTab(SettingsTab::sources);
        // The draft is set on the model without being stored, because the button tests the text as
        // it stands.
        model->setPersonalKeyDraft(c.key);
        QTest::mouseClick(card().testButton(), Qt::LeftButton);
        // Checked straight after the click and before any wait, since the interim state is gone
        // once the answer is in.
        EXPECT_FALSE(card().testButton()->isEnabled()) << "disabled while testing";
        EXPECT_EQ(card().resultText()->text(), "Checking key…");
        ASSERT_TRUE(waitUntil([&] { return model->keyTestResult() != KeyTestResult::testing(); }));
        EXPECT_EQ(model->keyTestResult(), c.result);
        EXPECT_TRUE(card().testButton()->isEnabled());
    }
}

// A well-formed key counts as in use as soon as it is stored, before anyone has tested it. A
// failed test must not change which key is used, so the wording stays and only the colours turn to
// a warning.
TEST_F(SettingsWindowTest, AKeyInUseThatFailsItsTestLosesItsGreenBadge) {
    open(std::make_shared<InMemoryKeyStore>());
    window->show();
    model->setSettingsSelectedTab(SettingsTab::sources);
    paste(card().keyField(), QString::fromLatin1(otherValidKey));
    EXPECT_EQ(badge(), "Using your own key");
    EXPECT_EQ(card().badge()->foreground(), design::Token::ok);

    QTest::mouseClick(card().testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->keyTestResult() != KeyTestResult::testing(); }));
    EXPECT_EQ(model->keyTestResult(), KeyTestResult::failed("TMDB didn't accept this key."));
    EXPECT_EQ(badge(), "Using your own key") << "it is still the key in use";
    EXPECT_EQ(card().badge()->foreground(), design::Token::warnText);
    EXPECT_EQ(card().badge()->background(), design::Token::warnBg);
}

// The built-in key is set after the window exists, so the subtitle has to follow the model and not
// keep what it said when it was built.
TEST_F(SettingsWindowTest, TheOwnKeySwitchSpeaksOfABuiltInKeyOnlyWhenOneShips) {
    open();
    EXPECT_EQ(card().ownKeyRow()->subtitleLabel()->text(), "Stored in your keyring and used for TMDB lookups.");
    model->setBuiltInKey(TMDBKey::parse(otherValidKey));
    EXPECT_EQ(card().ownKeyRow()->subtitleLabel()->text(),
              "Stored in your keyring and used instead of Tessary's built-in key.");
}

// Goes through the sheet in the order a user would: empty, tested, saved, reopened and dismissed.
// Testing and saving are kept apart by looking in the keyring after each.
TEST_F(SettingsWindowTest, TheGuideTestsSavesClosesAndPrefillsWhenReopened) {
    open();
    window->show();
    model->setSettingsSelectedTab(SettingsTab::sources);
    QTest::mouseClick(card().guideButton(), Qt::LeftButton);
    settings::KeyGuideSheet* guide = window->keyGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_EQ(guide->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(guide->resultRow()->isVisible());

    QLineEdit* field = guide->keyField()->edit();
    // Blank text counts as no text, so neither button may be offered for it.
    field->setText(QStringLiteral("  \n"));
    EXPECT_FALSE(guide->testButton()->isEnabled());
    EXPECT_FALSE(guide->saveButton()->isEnabled());

    QTest::mouseClick(guide->openSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(desktop.opened, std::vector<QString>{QStringLiteral("https://www.themoviedb.org/settings/api")});

    // The spaces around the key have to be dropped for the test as well as for saving; the keyring
    // check further down expects the bare key.
    field->setText(QStringLiteral(" ") + QString::fromLatin1(validKey) + " ");
    QTest::mouseClick(guide->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->keyTestResult() != KeyTestResult::testing(); }));
    // The first two sentences are the model's own result, which is checked again after saving; the
    // sheet adds the last one.
    EXPECT_EQ(guide->resultText()->text(), "Key works. Save Key to use it. Your personal key is ready to use.");
    EXPECT_EQ(keyringItem(account), std::nullopt) << "a test in the guide stores nothing";

    field->setFocus();
    // Return can press a default button in a Qt dialog, and here it must not save or close the
    // sheet.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(guide->isVisible()) << "Return does nothing";

    QTest::mouseClick(guide->saveButton(), Qt::LeftButton);
    // From here on the sheet is gone, so guide and field must not be used again. The reopened
    // sheet is reached through keyGuide().
    ASSERT_TRUE(waitUntil([&] { return window->keyGuide() == nullptr; }));
    EXPECT_EQ(keyringItem(account), validKey);
    EXPECT_EQ(model->personalKeyDraft(), validKey);
    EXPECT_EQ(model->keyTestResult(), KeyTestResult::passed("Key works. Save Key to use it."));
    EXPECT_EQ(badge(), "Using your own key");

    window->openKeyGuide();
    ASSERT_NE(window->keyGuide(), nullptr);
    // The new sheet starts from the saved key, without the spaces that were typed.
    EXPECT_EQ(window->keyGuide()->keyField()->edit()->text(), validKey);
    QTest::keyClick(window->keyGuide(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return window->keyGuide() == nullptr; }));
}

TEST_F(SettingsWindowTest, AGuideSaveTheKeyringRefusesKeepsTheSheetOpenWithTheReason) {
    open(std::make_shared<RefusingKeyStore>());
    window->show();
    window->openKeyGuide();
    settings::KeyGuideSheet* guide = window->keyGuide();
    guide->keyField()->edit()->setText(QString::fromLatin1(validKey));
    QTest::mouseClick(guide->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model->isStoringPersonalKey(); }));
    // The end of storing alone proves little, as a sheet might close a turn later. Letting the
    // queued turns run first makes sure that it really stays.
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    // Comparing the pointers shows that this is the same sheet with its text, not a new one opened
    // in its place.
    ASSERT_EQ(window->keyGuide(), guide);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_EQ(guide->resultText()->text(), "Tessary couldn't save the key to the keyring.");
    EXPECT_TRUE(guide->saveButton()->isEnabled());

    // Text that is no key answers at once with its sentence.
    guide->keyField()->edit()->setText(QStringLiteral("nope"));
    QTest::mouseClick(guide->saveButton(), Qt::LeftButton);
    // There is no wait before this check: text of the wrong form is turned down before any store
    // is asked.
    EXPECT_EQ(guide->resultText()->text(), "That doesn't look like a TMDB key.");
}

// What a screen reader is told: a window, a tab list whose tabs say which is
// selected, and save modes as radio buttons that say which is checked; a
// tab chosen by its press action takes the focus from the tab that had it.
TEST_F(SettingsWindowTest, TheWindowItsTabsAndItsSaveModesSpeakTheirRolesAndStates) {
    open();
    window->show();
    // The focus checks at the end need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), ModelTestSupport::hangBoundMs));
    const auto spoken = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); };
    EXPECT_EQ(spoken(window.get())->role(), QAccessible::Window);
    EXPECT_EQ(spoken(window->tabButton(SettingsTab::writing)->parentWidget())->role(), QAccessible::PageTabList);

    model->setSettingsSelectedTab(SettingsTab::writing);
    // Goes through the tabs one by one, so a second tab that also claimed to be selected would be
    // caught.
    for (const SettingsTab tab : allCases<SettingsTab>()) {
        QAccessibleInterface* button = spoken(window->tabButton(tab));
        EXPECT_EQ(button->role(), QAccessible::PageTab);
        EXPECT_EQ(button->state().selected, tab == SettingsTab::writing) << button->text(QAccessible::Name).toStdString();
    }
    auto* writing = window->writingTab();
    // Sets a known starting mode, so the press action below has something to change.
    model->settings().setSaveMode(SaveMode::inPlace);
    QAccessibleInterface* inPlace = spoken(writing->inPlaceRow());
    QAccessibleInterface* newCopy = spoken(writing->newCopyRow());
    EXPECT_EQ(spoken(writing->inPlaceRow()->parentWidget())->text(QAccessible::Name), "How MKV files are saved");
    EXPECT_EQ(inPlace->role(), QAccessible::RadioButton);
    EXPECT_EQ(inPlace->text(QAccessible::Name), "Update file in place");
    EXPECT_TRUE(inPlace->state().checked);
    EXPECT_FALSE(newCopy->state().checked);
    // Assistive tools use this action instead of the mouse, and it has to reach the settings just
    // as a click does.
    newCopy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->settings().saveMode(), SaveMode::newCopy);
    EXPECT_TRUE(newCopy->state().checked);
    EXPECT_FALSE(inPlace->state().checked);
    EXPECT_TRUE(inPlace->state().checkable);

    // Clicking the chosen row again leaves it chosen.
    QTest::mouseClick(writing->newCopyRow(), Qt::LeftButton);
    EXPECT_TRUE(writing->newCopyRow()->isChecked());

    window->activateWindow();
    // The focus is put on the old tab first; otherwise the last check could not tell whether
    // choosing a tab moves it.
    window->tabButton(SettingsTab::writing)->setFocus(Qt::TabFocusReason);
    spoken(window->tabButton(SettingsTab::sources))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->settingsSelectedTab(), SettingsTab::sources);
    EXPECT_TRUE(spoken(window->tabButton(SettingsTab::sources))->state().selected);
    EXPECT_TRUE(window->tabButton(SettingsTab::sources)->hasFocus()) << "no ring stays on a tab that is not selected";
}

// The tab bar is one Tab stop whose arrow keys choose the tab; Tab then goes
// through the page top to bottom, every stop named.
TEST_F(SettingsWindowTest, TabGoesThroughEachPageInReadingOrderAndArrowsChooseTheTab) {
    open();
    window->setPlexTab(new PlexSettingsTab(*model, dialogs));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), ModelTestSupport::hangBoundMs));
    model->setSettingsSelectedTab(SettingsTab::writing);
    // The save modes share one Tab stop, at the chosen row. With this mode set, the writing page
    // ends on "Update file in place", and the other mode does not appear in the list.
    model->settings().setSaveMode(SaveMode::inPlace);

    // Each list begins with the selected tab, as the other tabs are not stops. Disabled controls
    // are missing too: with no key and an empty cache, the sources page offers neither its test
    // button nor the one that clears the cache.
    const struct {
        SettingsTab tab;
        QString stops;
    } pages[] = {
        {SettingsTab::writing, "Writing | Write details inside the MKV file | Embed artwork inside the MKV file | "
                               "Write NFO files | Write sidecar artwork images | "
                               "Also save folder.jpg and square.jpg for films | "
                               "Name a film's sidecars after the video file | Replace sidecar files that already exist | "
                               "Update file in place"},
        // The language menu speaks its title as its name, its choice as its value.
        {SettingsTab::sources, "Sources | Use my own key | Personal TMDB key | How to get a free key… | "
                               "Mark intros and credits in files' chapters | Metadata language | "
                               "Look up files when they're added"},
        // "Add server" waits for an address.
        {SettingsTab::plex, "Plex | Server address | Find servers | Plex token"},
    };
    for (const auto& page : pages) {
        model->setSettingsSelectedTab(page.tab);
        ASSERT_TRUE(testing::windowSettled(*window));
        const auto chain = testing::tabChain(window.get(), window->tabButton(page.tab));
        // Joined into one string, so a failure prints the whole order and not just the first stop
        // that differs.
        EXPECT_EQ(testing::spokenNames(chain).join(" | ").toStdString(), page.stops.toStdString());
    }

    model->setSettingsSelectedTab(SettingsTab::writing);
    QWidget* tabs[] = {window->tabButton(SettingsTab::writing), window->tabButton(SettingsTab::sources),
                       window->tabButton(SettingsTab::plex)};
    tabs[0]->setFocus(Qt::TabFocusReason);
    // Starting from Writing, the steps lead to Sources, Plex, Plex again, Writing, Plex and
    // Sources. The third shows that Right stops at the last tab instead of going round to the
    // first.
    const struct {
        Qt::Key key;
        SettingsTab chosen;
    } steps[] = {{Qt::Key_Right, SettingsTab::sources}, {Qt::Key_Right, SettingsTab::plex},
                 {Qt::Key_Right, SettingsTab::plex},    {Qt::Key_Home, SettingsTab::writing},
                 {Qt::Key_End, SettingsTab::plex},      {Qt::Key_Left, SettingsTab::sources}};
    for (const auto& step : steps) {
        // The key goes to whichever widget has the focus, so a step works only if the one before
        // moved the focus along with the selection.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(model->settingsSelectedTab(), step.chosen) << "key " << step.key;
        EXPECT_EQ(QApplication::focusWidget(), window->tabButton(step.chosen));
    }
}

// Each page reads as what it shows: every section a group named by its title,
// the lines between rows separators, the TMDB logo a named picture, and no
// part left as bare filler; the language menu is named by its title, its
// choice its value and the selected entry of its list.
TEST_F(SettingsWindowTest, SectionsAreNamedGroupsAndNoPartIsBareFiller) {
    open();
    window->setPlexTab(new PlexSettingsTab(*model, dialogs));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The names are compared in order, so a section that is added, renamed or moved has to be
    // changed here as well.
    const std::map<SettingsTab, QStringList> sections = {
        {SettingsTab::writing, {"Inside the MKV file", "Sidecar files beside the video", "How MKV files are saved"}},
        {SettingsTab::sources, {"TMDB", "Intro and credits", "Lookups", "Cache"}},
        {SettingsTab::plex, {"Plex", "Add a Plex server"}},
    };
    for (const auto& [tab, names] : sections) {
        model->setSettingsSelectedTab(tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(testing::bareFillers(window.get()).join(" | ").toStdString(), "") << rawValue(tab);
        QStringList shown;
        for (auto* card : window->page(tab)->findChildren<settings::SettingsCard*>()) {
            QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(card);
            EXPECT_EQ(reading->role(), QAccessible::Grouping);
            // The role is checked on hidden cards too, but a name counts only when the card can be
            // seen, since a page may hold cards that do not apply at the moment.
            if (card->isVisible()) shown << reading->text(QAccessible::Name);
        }
        EXPECT_EQ(shown.join(" | ").toStdString(), names.join(" | ").toStdString()) << rawValue(tab);
    }

    auto* menu = window->findChild<QComboBox*>(QStringLiteral("metadataLanguageMenu"));
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(menu);
    EXPECT_EQ(reading->role(), QAccessible::ComboBox);
    EXPECT_EQ(reading->text(QAccessible::Name).toStdString(), "Metadata language");
    EXPECT_EQ(reading->text(QAccessible::Value), menu->currentText());
    // The one child is the menu's list, and the lines below reach it by index, so the test stops
    // if that shape changes.
    ASSERT_EQ(reading->childCount(), 1);
    QAccessibleTableInterface* entries = reading->child(0)->tableInterface();
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->selectedCellCount(), 1);
    EXPECT_EQ(entries->selectedCells()[0]->text(QAccessible::Name), menu->currentText());
    // Picks whichever of the first two entries is not selected, 0 when the current index is 1 and
    // otherwise 1, so the change is real whatever language the test starts with.
    const int other = menu->currentIndex() == 1 ? 0 : 1; // the two pinned entries
    menu->setCurrentIndex(other);
    // The accessible objects fetched earlier are asked again, so both the value and the selected
    // entry have to follow the menu.
    EXPECT_EQ(reading->text(QAccessible::Value), menu->itemText(other));
    EXPECT_EQ(entries->selectedCells()[0]->text(QAccessible::Name), menu->itemText(other));
}

// Escape and Ctrl+W close the window from any control; over the key guide they
// close the guide alone, as its Escape does.
TEST_F(SettingsWindowTest, EscapeAndControlWCloseTheWindowAndTheGuide) {
    open();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> closeKeys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                                    {Qt::Key_W, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : closeKeys) {
        model->setSettingsSelectedTab(SettingsTab::writing);
        // The earlier close hid the window without destroying it, so the same one is shown again
        // for each key.
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), ModelTestSupport::hangBoundMs));
        window->activateWindow();
        // A row deep inside the page has the focus, so the key has to take effect from there and
        // not just on the window itself.
        window->writingTab()->inPlaceRow()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->writingTab()->inPlaceRow(), key, modifiers);
        EXPECT_FALSE(window->isVisible()) << "key " << key;

        window->show();
        model->setSettingsSelectedTab(SettingsTab::sources);
        window->openKeyGuide();
        ASSERT_NE(window->keyGuide(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->keyGuide(), ModelTestSupport::hangBoundMs));
        // The order of stops does not depend on the closing key, so one round is enough. With no
        // key typed, the test and save buttons are disabled and are not among the stops.
        if (key == Qt::Key_Escape) {
            EXPECT_EQ(testing::spokenNames(testing::tabChain(window->keyGuide(), window->keyGuide()->openSettingsButton()))
                          .join(" | ")
                          .toStdString(),
                      "Open TMDB API Settings | Personal TMDB key | Cancel");
        }
        QTest::keyClick(window->keyGuide()->keyField()->edit(), key, modifiers);
        EXPECT_TRUE(waitUntil([&] { return window->keyGuide() == nullptr; })) << "key " << key;
        // The same key press must not go on to close the window behind the sheet.
        EXPECT_TRUE(window->isVisible());
    }
}

// A focus ring shows only while the keyboard is in use, and never looks like the
// selected tab's outline, in every appearance.
TEST_F(SettingsWindowTest, TheFocusRingFollowsTheKeyboardAndDiffersFromTheSelection) {
    open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), ModelTestSupport::hangBoundMs));
    window->activateWindow();
    model->setSettingsSelectedTab(SettingsTab::writing);
    auto* tab = window->tabButton(SettingsTab::sources);
    // Reads the middle pixel of the tab's top row, where both the focus ring and the outline of
    // the selection are drawn.
    const auto edge = [tab] {
        const QImage image = testing::rendered(*tab);
        return image.pixelColor(image.width() / 2, 0);
    };
    QTest::mouseClick(tab, Qt::LeftButton);
    ASSERT_TRUE(tab->hasFocus());
    EXPECT_FALSE(design::keyboardFocusVisible());
    EXPECT_FALSE(testing::near(edge(), design::colour(design::Token::accent), 30)) << "a click shows no ring";
    QTest::keyClick(tab, Qt::Key_Shift);
    EXPECT_FALSE(design::keyboardFocusVisible()) << "nor does a modifier alone";

    for (const design::Appearance appearance : design::allAppearances) {
        // Holds the appearance for one round. The colours are looked up after this line because
        // they depend on it.
        const testing::ForcedAppearance forced(appearance);
        const auto where = ::testing::Message() << design::appearanceName(appearance);
        const QColor accent = design::colour(design::Token::accent);
        tab->setFocus(Qt::TabFocusReason);
        // Right and then Left lead to Plex and back, so the tab ends up both focused and selected
        // by real key presses, which is what makes the ring show.
        QTest::keyClick(tab, Qt::Key_Right);
        QTest::keyClick(window->tabButton(SettingsTab::plex), Qt::Key_Left);
        ASSERT_TRUE(tab->hasFocus() && tab->isSelected()) << where;
        const QColor ring = edge();
        // Taking the focus away leaves the tab selected, so the same pixel now shows the plain
        // outline for comparison.
        tab->clearFocus();
        const QColor outline = edge();
        EXPECT_TRUE(testing::near(ring, accent, 30)) << where;
        EXPECT_TRUE(testing::near(outline, design::colour(design::Token::line), 30)) << where;
        // The first two checks name the expected colours within 30. This one compares the two
        // drawn pixels with the wider margin of 40, so it still fails if a palette brings accent
        // and line too close together.
        EXPECT_FALSE(testing::near(ring, outline, 40)) << where;
    }
}

} // namespace
} // namespace tessary

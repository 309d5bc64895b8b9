/*
 * Drives the application shell through its menu actions and keyboard shortcuts, then checks the
 * windows, notices and outgoing requests that result. Each shell test builds its own ShellHarness
 * and opens the main window first, so the actions have a window to belong to. The harness records
 * file panels, alerts, opened links and mail addresses, and the tests read those records instead
 * of meeting real dialogs. Work that reaches the model is waited for, while windows and recorded
 * requests are checked straight after the action. The logo test needs no shell: it renders the
 * drawings into images and measures their pixels.
 */
#include "support/AccessibleFocus.hpp"
#include "support/ShellTestSupport.hpp"
#include "support/TabChain.hpp"

#include "Shell/FeedbackDraft.hpp"
#include "widgets/design/ShellTexts.hpp"
#include "widgets/design/SvgLogo.hpp"
#include "widgets/shell/AboutDialog.hpp"
#include "widgets/shell/LegalNoticesWindow.hpp"

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using ShellTestSupport::ShellHarness;

// Flattens a menu into its entry texts, in order, so that one comparison covers wording, sequence
// and grouping. menuName has to be the object name of a menu under the window's menu bar, because
// the lookup's result is used directly.
QStringList menuTexts(QMainWindow* window, const char* menuName) {
    QStringList texts;
    for (QAction* action : window->menuBar()->findChild<QMenu*>(QString::fromLatin1(menuName))->actions()) {
        // Separators get a visible marker, so a group divider that moves or disappears changes the
        // list.
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    return texts;
}

TEST(ShellMenus, FileAndHelpMenusWithTheirShortcuts) {
    ShellHarness harness;
    QMainWindow* window = harness.shell->openMainWindow();
    EXPECT_EQ(menuTexts(window, "fileMenu"), (QStringList{"Add Files\u2026", "Send to Plex\u2026", "---",
                                                          "Settings\u2026", "---", "Quit"}));
    EXPECT_EQ(menuTexts(window, "helpMenu"),
              (QStringList{"Send Feedback\u2026", "Privacy", "---", "Legal Notices", "About Tessary"}));
    const std::vector<std::pair<const char*, QKeySequence>> shortcuts{
        {"addFilesAction", QKeySequence(QStringLiteral("Ctrl+O"))},
        {"sendToPlexAction", QKeySequence(QStringLiteral("Ctrl+Shift+P"))},
        {"settingsAction", QKeySequence(QStringLiteral("Ctrl+,"))},
        {"quitAction", QKeySequence(QStringLiteral("Ctrl+Q"))},
    };
    // The name is streamed into the failure message, as otherwise a mismatch in the loop would not
    // say which action it concerns.
    for (const auto& [name, keys] : shortcuts) {
        EXPECT_EQ(harness.shell->action(QString::fromLatin1(name))->shortcut(), keys) << name;
    }
}

TEST(ShellMenus, KeysOpenOneSendToPlexWindowAndAddChosenFiles) {
    ShellHarness harness;
    QMainWindow* window = harness.shell->openMainWindow();
    // By default an action's shortcut fires only while its window is active, so the key presses
    // below depend on this activation and on the wait that confirms it.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, ModelTestSupport::hangBoundMs));

    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget* plex = harness.shell->sendToPlexWindow();
    ASSERT_NE(plex, nullptr);
    EXPECT_EQ(plex->size(), QSize(1000, 680));
    EXPECT_EQ(plex->minimumSize(), QSize(820, 480));
    // Closing and reopening shows that the window is kept: the second key press must bring back
    // the same pointer, visible again, rather than build another window.
    plex->close();
    // The main window has to be active again, since the next shortcut is sent to it.
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(harness.shell->sendToPlexWindow(), plex);
    EXPECT_TRUE(plex->isVisible());
    EXPECT_EQ(QApplication::topLevelWidgets().count(plex), 1);

    // Ctrl+O: the panel offers MKV files and folders, and the choice joins the queue.
    const auto chosen = harness.saving.folder / "Chosen (2020).mkv";
    // This overload throws if the copy fails or the target already exists, so a missing fixture
    // ends the test here and not later as an empty queue.
    std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), chosen);
    harness.dialogs.holdAnswers = false;
    // The answer is queued before the key press because the panel's request is checked immediately
    // afterwards, without waiting.
    harness.dialogs.panelAnswers.push_back({chosen});
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    // Asserted rather than expected, because the lines below index the first panel.
    ASSERT_EQ(harness.dialogs.panels.size(), 1U);
    EXPECT_EQ(harness.dialogs.panels[0].prompt, QStringLiteral("Add"));
    EXPECT_EQ(harness.dialogs.panels[0].choose, OpenPanelRequest::Choose::filesAndFolders);
    EXPECT_TRUE(harness.dialogs.panels[0].multiple);
    EXPECT_EQ(harness.dialogs.panels[0].extensions, QStringList{"mkv"});
    EXPECT_EQ(harness.dialogs.panels[0].filterName, "MKV files");
    // The chosen file reaches the queue some time after the panel is answered, so the item count
    // is polled.
    EXPECT_TRUE(ModelTestSupport::waitUntil([&] { return harness.saving.model->items().size() == 1; }));

    // Settings: one window too.
    QWidget* settings = harness.shell->showSettings();
    EXPECT_EQ(harness.shell->showSettings(), settings);
}

// A launch's files (the program's arguments, or a second launch's handed over)
// say what was left out, as a drop does.
TEST(ShellMenus, FilesHandedOverSayWhatWasLeftOut) {
    ShellHarness harness;
    QMainWindow* window = harness.shell->openMainWindow();
    TessaryModel& model = *harness.saving.model;
    const auto notes = harness.saving.folder.write("notes.txt", "notes");
    const auto clip = harness.saving.folder.write("clip.mp4", "clip");
    // This path is only named and never created, which makes it the missing file in each case
    // below.
    const auto gone = harness.saving.folder / "gone.mkv";
    const auto film = harness.saving.folder / "Film (2001).mkv";
    std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), film);
    // Hands the paths to the shell and returns the notice that results. The checks inside are
    // EXPECTs because gtest's ASSERT macros need a function returning void, and this one returns
    // the text.
    const auto noticeAfter = [&](const std::vector<std::filesystem::path>& paths) {
        // A known text is planted first so the wait can tell a new notice from an old one. Without
        // it, the notice left by the previous call would end the wait at once.
        model.setDropNotice("an earlier notice");
        harness.shell->openFiles(paths);
        EXPECT_TRUE(ModelTestSupport::waitUntil([&] { return model.dropNotice() != "an earlier notice"; }));
        // A changed notice alone doesn't mean the work is over, so the model must also settle
        // before the notice and the queue are read.
        EXPECT_TRUE(ModelTestSupport::settled(model));
        return model.dropNotice();
    };

    // With no film among several paths, the general message stands alone and the missing file
    // isn't mentioned separately.
    EXPECT_EQ(noticeAfter({notes, clip, gone}),
              "Nothing was added: Tessary works with MKV files, and there were none in what you dropped.");
    EXPECT_EQ(noticeAfter({gone}), "Tessary couldn't find \u201Cgone.mkv\u201D.");
    // Of four paths the film is accepted, leaving notes, clip and gone as the 3 items not added.
    // Of those, gone is the one that couldn't be found.
    EXPECT_EQ(noticeAfter({film, notes, clip, gone}),
              "3 of the items weren't added: Tessary works with MKV files, and there were none in them. Tessary "
              "couldn't find one of them.");
    // The count covers all three calls on the same model, so it also shows that the rejected paths
    // of the first two queued nothing.
    EXPECT_EQ(model.items().size(), 1U) << "the film is queued all the same";
    auto* banner = window->findChild<QWidget*>("dropNoticeBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
}

TEST(ShellMenus, AboutLegalNoticesAndPrivacy) {
    ShellHarness harness;
    harness.shell->openMainWindow();

    harness.shell->action(QStringLiteral("aboutAction"))->trigger();
    AboutDialog* about = harness.shell->aboutDialog();
    ASSERT_NE(about, nullptr);
    const auto* icon = about->findChild<SvgLogo*>(QStringLiteral("aboutIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isValid());
    EXPECT_EQ(icon->size(), QSize(64, 64));
    // Checked separately because the label comparison below would still pass with an empty
    // version, both sides then being the bare prefix.
    EXPECT_FALSE(ShellTexts::version().isEmpty());
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(),
              QStringLiteral("Version ") + ShellTexts::version());
    const auto* logo = about->findChild<SvgLogo*>(QStringLiteral("aboutTMDBLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->isValid());
    EXPECT_EQ(logo->size(), QSize(165, 12));
    EXPECT_EQ(about->findChild<QWidget*>(QStringLiteral("aboutTMDBNotice"))->accessibleName(),
              QStringLiteral("This product uses the TMDB API but is not endorsed or certified by TMDB."));

    harness.shell->action(QStringLiteral("legalNoticesAction"))->trigger();
    LegalNoticesWindow* legal = harness.shell->legalNoticesWindow();
    ASSERT_NE(legal, nullptr);
    // With the keyboard on the text, the text alone says so, not the area it is drawn in.
    legal->activateWindow();
    // Keyboard focus is reported for the active window, so activation must be complete before the
    // text view takes focus and the readings are collected.
    ASSERT_TRUE(QTest::qWaitForWindowActive(legal));
    legal->textView()->setFocus();
    const std::vector<QAccessibleInterface*> focusedReadings = testing::focusedReadings(legal);
    ASSERT_EQ(focusedReadings.size(), 1U) << testing::describeReadings(focusedReadings).toStdString();
    EXPECT_EQ(focusedReadings.front()->object(), legal->textView());
    legal->close();
    // Leaves the same window minimized, so triggering the action again has to reuse it and also
    // restore it to normal.
    legal->showMinimized();
    harness.shell->action(QStringLiteral("legalNoticesAction"))->trigger();
    EXPECT_EQ(harness.shell->legalNoticesWindow(), legal);
    EXPECT_TRUE(legal->isVisible());
    EXPECT_FALSE(legal->isMinimized());
    EXPECT_EQ(legal->windowTitle(), QStringLiteral("Tessary Legal Notices"));
    QPlainTextEdit* text = legal->textView();
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Tessary")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("WHAT LEAVES THIS COMPUTER")));
    // The icon set's licence travels with it.
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("\n\nSOFTWARE\n\nMaterial Symbols (the icons)\n")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Apache License")));
    // So do the libraries the program links and the typeface it draws in, each with
    // its copyright and licence, and the full texts of the GNU licences they name.
    for (const char* line :
         {"\n\nQt 6 (", "\n\nlibvips (", "\n\nGLib and GIO (", "\n\nlibsecret (", "\n\nICU (", "\n\nlibcurl (",
          "\n\nOpenSSL (", "\n\nExpat (", "\n\npugixml (", "\n\n{fmt} (", "\n\nJSON for Modern C++ (",
          "\n\nFontconfig (", "\n\nInter (", "\n\nGNU Lesser General Public License, version 2.1\n",
          "\n\nGNU Lesser General Public License, version 3\n", "\n\nGNU General Public License, version 3"}) {
        // The leading blank line in each entry ties it to the start of a section, so a library
        // mentioned in running text doesn't count. Entries that end in a newline also require the
        // heading to stop there.
        EXPECT_TRUE(text->toPlainText().contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Copyright: 2016-2022 The Qt Company Ltd.")));
    // The run of spaces is part of the check: the licence's centred heading must keep its layout,
    // with no whitespace collapsed.
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007")));
    // Long lines wrap at the window's width.
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);

    harness.shell->action(QStringLiteral("privacyAction"))->trigger();
    // The whole list is compared, so this also shows that nothing earlier in the test, such as
    // opening About or the legal notices, sent a link to the desktop.
    EXPECT_EQ(harness.desktop.opened, (std::vector<QString>{QString::fromStdString(FeedbackDraft::privacyURL())}));
}

// About reads as what it shows: its texts as text, the TMDB logo as a named
// picture, the program's icon (its name is written under it) not at all; Close,
// which has the keyboard, is the one part that says it is focused; and it
// closes with Escape or Ctrl+W, as Settings and Send to Plex do.
TEST(ShellMenus, AboutReadsAsItsTextsAndClosesWithEscapeOrControlW) {
    ShellHarness harness;
    harness.shell->openMainWindow();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> closeKeys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                                    {Qt::Key_W, Qt::ControlModifier}};
    // Each pass closes the dialog with one key, so the second pass also checks that About opens
    // again after being closed. The dialog is fetched anew each time, and the test doesn't rely on
    // getting the same instance.
    for (const auto& [key, modifiers] : closeKeys) {
        harness.shell->action(QStringLiteral("aboutAction"))->trigger();
        AboutDialog* about = harness.shell->aboutDialog();
        ASSERT_NE(about, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        // Joining the offending entries puts them in the failure message, where a bare count would
        // not identify them.
        EXPECT_EQ(testing::bareFillers(about).join(" | ").toStdString(), "");
        for (const char* text : {"aboutTMDBNotice", "aboutLines"}) {
            QWidget* block = about->findChild<QWidget*>(QString::fromLatin1(text));
            QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(block);
            EXPECT_EQ(reading->role(), QAccessible::StaticText) << text;
            EXPECT_FALSE(reading->text(QAccessible::Name).isEmpty()) << text;
        }
        QAccessibleInterface* logo =
            QAccessible::queryAccessibleInterface(about->findChild<QWidget*>(QStringLiteral("aboutTMDBLogo")));
        EXPECT_EQ(logo->role(), QAccessible::Graphic);
        EXPECT_EQ(logo->text(QAccessible::Name), "TMDB");
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(about);
        EXPECT_EQ(window->role(), QAccessible::Dialog);
        EXPECT_EQ(window->text(QAccessible::Name), "About Tessary");
        for (int index = 0; index < window->childCount(); ++index) {
            const QObject* part = window->child(index)->object();
            // An accessible child need not have a QObject behind it, so a null object passes. Only
            // the dialog's direct children are examined.
            EXPECT_TRUE(part == nullptr || part->objectName() != "aboutIcon");
        }

        about->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        const std::vector<QAccessibleInterface*> focusedReadings = testing::focusedReadings(about);
        ASSERT_EQ(focusedReadings.size(), 1U) << testing::describeReadings(focusedReadings).toStdString();
        EXPECT_EQ(focusedReadings.front()->text(QAccessible::Name), "Close");
        QWidget* focused = QApplication::focusWidget();
        // The key goes to the widget that has focus, as real typing would, and reaches the dialog
        // from there. The dialog itself is the fallback when nothing has focus.
        QTest::keyClick(focused != nullptr ? focused : about, key, modifiers);
        EXPECT_FALSE(about->isVisible()) << "key " << key;
    }
}

// TMDB's logos at the heights the windows show them: as wide as their own
// proportions, ink from end to end and top to bottom, and letters apart (a run
// of inked columns for each), not a blur.
TEST(TMDBLogos, AreDrawnLegiblyAtTheirSizes) {
    // One logo at one height, with the width it must work out from its proportions and the least
    // number of separate inked column runs it must show.
    struct Case {
        const char* resource;
        int height;
        int width;
        int letterRuns;
    };
    const std::vector<Case> cases{
        {ShellTexts::tmdbLongLogo, 12, 166, 9},  // settings, About
        {ShellTexts::tmdbLongLogo, 11, 152, 9},  // key guide
        {ShellTexts::tmdbShortLogo, 10, 77, 5},  // match sheet
    };
    for (const auto& [resource, height, width, letterRuns] : cases) {
        SvgLogo logo(QString::fromLatin1(resource), height);
        ASSERT_TRUE(logo.isValid()) << resource;
        EXPECT_EQ(logo.size(), QSize(width, height)) << resource;
        QImage image(logo.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty flags leave out the window background that render() draws by default. Painted in,
        // it could make every pixel opaque and the alpha test below meaningless.
        logo.render(&image, {}, {}, QWidget::RenderFlags());
        // Starts as a null rectangle, and uniting a null rectangle with a pixel gives just that
        // pixel, so the first inked pixel sets the bounds.
        QRect ink;
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < image.width(); ++x) {
            bool inked = false;
            for (int y = 0; y < image.height(); ++y) {
                // Alpha runs from 0 to 255, and pixels at 96 or below count as empty. Faint
                // antialiased edges between letters therefore still read as gaps.
                if (qAlpha(image.pixel(x, y)) > 96) {
                    inked = true;
                    ink |= QRect(x, y, 1, 1);
                }
            }
            // A run is counted at its first inked column only. Columns reading empty, inked,
            // inked, empty, inked give 2 runs.
            runs += inked && !inRun ? 1 : 0;
            inRun = inked;
        }
        // Two pixels of slack allow for soft edges that fall under the alpha threshold. The short
        // logo, 77 by 10, needs ink spanning at least 75 columns and 8 rows.
        EXPECT_GE(ink.width(), width - 2) << resource;
        EXPECT_GE(ink.height(), height - 2) << resource;
        // A lower bound, because letters blurring together reduce the number of runs, while a
        // shape that splits into more of them is still legible.
        EXPECT_GE(runs, letterRuns) << resource << " at " << height;
    }
}

TEST(ShellMenus, FeedbackOpensTheMailAppOrSaysThereIsNone) {
    ShellHarness harness;
    harness.shell->openMainWindow();
    harness.shell->action(QStringLiteral("sendFeedbackAction"))->trigger();
    ASSERT_EQ(harness.mailtoAddresses.size(), 1U);
    // Only the start of the address is fixed. The encoded body opens with two line breaks, a line
    // of two dashes and another line break, and whatever follows is left open.
    EXPECT_TRUE(harness.mailtoAddresses[0].starts_with("mailto:" + FeedbackDraft::recipient() +
                                                       "?subject=Tessary%20feedback&body=%0A%0A--%0A"));
    EXPECT_TRUE(harness.dialogs.alerts.empty());

    // The same harness now reports no mail app, so the second trigger must take the alert path. No
    // alerts existed before this point, so the single one found belongs to this trigger.
    harness.mailAppSetUp = false;
    harness.shell->action(QStringLiteral("sendFeedbackAction"))->trigger();
    ASSERT_EQ(harness.dialogs.alerts.size(), 1U);
    EXPECT_EQ(harness.dialogs.alerts[0].title, QStringLiteral("No email app is set up"));
    EXPECT_EQ(harness.dialogs.alerts[0].buttons, QStringList{QStringLiteral("OK")});
}

} // namespace
} // namespace tessary

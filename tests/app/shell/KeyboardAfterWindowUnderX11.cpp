// Closing a window that exists once (Settings, Send to Plex), or a sheet opened
// over a window, on a real X display with a window manager: twm gives the
// keyboard to no one when a window goes, so unless the shell hands it back the
// visible window underneath stays deaf to keys.
// The windows sit in the top left and the pointer in the far corner, over no
// window, so that twm's focus-follows-pointer cannot hand the keyboard back.
#include "app/model/SavingTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"
#include "widgets/crop/CropSheetDialog.hpp"
#include "widgets/platform/QtDialogs.hpp"
#include "widgets/shell/AppShell.hpp"

#include "Artwork/ArtworkCrop.hpp"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// A window with a text field, so the keyboard has somewhere to be inside it.
QWidget* windowWithAField() {
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    auto* field = new QLineEdit(window);
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    window->resize(400, 200);
    return window;
}

bool keyboardIsIn(const QWidget* window) {
    const QWidget* focused = QApplication::focusWidget();
    return QApplication::activeWindow() == window && focused != nullptr && window->isAncestorOf(focused);
}

// Whether the window gets the keyboard; only a test that would otherwise hang waits in vain.
bool keyboardComesTo(const QWidget* window) {
    return ModelTestSupport::waitUntil([&] { return keyboardIsIn(window); });
}

std::string activeWindowName() {
    return QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->objectName().toStdString()
                                                   : std::string("none");
}

// The pointer in the far corner before any window shows: the pointer crossing
// into the root window would itself take the keyboard from whichever window had it.
constexpr QPoint pointerOverNoWindow(1590, 990);

void movePointerOverNoWindow() {
    QCursor::setPos(pointerOverNoWindow);
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return QCursor::pos() == pointerOverNoWindow; }));
}

// The shell with its model on the X display, the pointer over no window.
struct ShellUnderX11 {
    explicit ShellUnderX11(AppShellSetup setup) {
        setup.terminate = [] {};
        movePointerOverNoWindow();
        shell.emplace(*saving.model, dialogs, desktop, std::move(setup));
    }

    // The main window, in the top left, once it has the keyboard; null when it never gets it.
    QMainWindow* openMainWindowWithTheKeyboard() {
        EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QMainWindow* main = shell->openMainWindow();
        main->move(0, 0);
        main->activateWindow();
        if (keyboardComesTo(main)) return main;
        ADD_FAILURE() << "the main window never had the keyboard";
        return nullptr;
    }

    SavingTestSupport::SavingHarness saving;
    QtDialogs dialogs;
    testing::RecordingDesktop desktop;
    std::optional<AppShell> shell;
};

struct OnceWindowCase {
    const char* name;
    QWidget* (AppShell::*show)();
};

void PrintTo(const OnceWindowCase& shown, std::ostream* out) {
    *out << shown.name;
}

class KeyboardAfterOnceWindowCloses : public ::testing::TestWithParam<OnceWindowCase> {};

TEST_P(KeyboardAfterOnceWindowCloses, ReturnsToTheMainWindow) {
    AppShellSetup setup;
    setup.makeSettingsWindow = windowWithAField;
    setup.makeSendToPlexWindow = windowWithAField;
    ShellUnderX11 x11(std::move(setup));
    QMainWindow* main = x11.openMainWindowWithTheKeyboard();
    ASSERT_NE(main, nullptr);
    AppShell& shell = *x11.shell;
    const QPoint overNoWindow = pointerOverNoWindow;

    QWidget* once = (shell.*GetParam().show)();
    once->move(0, 0);
    ASSERT_FALSE(main->frameGeometry().contains(overNoWindow) || once->frameGeometry().contains(overNoWindow));
    ASSERT_TRUE(keyboardComesTo(once)) << "the window never had the keyboard";

    // What Escape and Ctrl+W do to such a window.
    once->close();
    ASSERT_FALSE(once->isVisible());
    EXPECT_TRUE(keyboardComesTo(main)) << "active window: " << activeWindowName();
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyboardAfterOnceWindowCloses,
                         ::testing::Values(OnceWindowCase{"Settings", &AppShell::showSettings},
                                         OnceWindowCase{"SendToPlex", &AppShell::showSendToPlex}),
                         [](const ::testing::TestParamInfo<OnceWindowCase>& shown) { return shown.param.name; });

// A sheet closed by its keys gives the keyboard back to the window it was opened
// over, to the control that opened it: the crop sheet over a sheet, that sheet
// over the main window.
TEST(KeyboardAfterSheetCloses, ReturnsToTheWindowUnderneathAndItsControl) {
    ShellUnderX11 x11{AppShellSetup{}};
    QMainWindow* main = x11.openMainWindowWithTheKeyboard();
    ASSERT_NE(main, nullptr);
    auto* opener = main->findChild<QWidget*>(QStringLiteral("addFilesButton"));
    ASSERT_NE(opener, nullptr);
    opener->setFocus(Qt::TabFocusReason);

    auto* sheet = new QDialog(main);
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    auto* field = new QLineEdit(sheet);
    auto* other = new QLineEdit(sheet);
    layout->addWidget(field);
    layout->addWidget(other);
    sheet->open();
    ASSERT_TRUE(keyboardComesTo(sheet)) << "the sheet never had the keyboard";
    other->setFocus(Qt::TabFocusReason);

    const PendingCropArtwork pending{.imageWidth = 1920,
                                     .imageHeight = 1080,
                                     .mimeType = "image/jpeg",
                                     .slotTitle = "Poster",
                                     .shape = *ArtworkShape::forSlot(ArtworkSlotKind::poster)};
    auto* crop = CropSheetDialog::open(sheet, pending, [](const ArtworkAsset&) {}, {});
    ASSERT_TRUE(keyboardComesTo(crop)) << "the crop sheet never had the keyboard";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(keyboardComesTo(sheet)) << "active window: " << activeWindowName();
    EXPECT_EQ(QApplication::focusWidget(), other);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(sheet->isVisible());
    EXPECT_TRUE(keyboardComesTo(main)) << "active window: " << activeWindowName();
    EXPECT_EQ(QApplication::focusWidget(), opener);
    delete sheet;
}

} // namespace
} // namespace tessary

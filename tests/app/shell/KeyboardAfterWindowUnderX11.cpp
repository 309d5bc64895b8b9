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

struct OnceWindowCase {
    const char* name;
    QWidget* (AppShell::*show)();
};

void PrintTo(const OnceWindowCase& shown, std::ostream* out) {
    *out << shown.name;
}

class KeyboardAfterOnceWindowCloses : public ::testing::TestWithParam<OnceWindowCase> {};

TEST_P(KeyboardAfterOnceWindowCloses, ReturnsToTheMainWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    SavingTestSupport::SavingHarness saving;
    QtDialogs dialogs;
    testing::RecordingDesktop desktop;
    AppShellSetup setup;
    setup.terminate = [] {};
    setup.makeSettingsWindow = windowWithAField;
    setup.makeSendToPlexWindow = windowWithAField;
    const QPoint overNoWindow = pointerOverNoWindow;
    movePointerOverNoWindow();
    AppShell shell(*saving.model, dialogs, desktop, std::move(setup));
    QMainWindow* main = shell.openMainWindow();
    main->move(0, 0);
    main->activateWindow();
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return keyboardIsIn(main); }, std::chrono::seconds(30)))
        << "the main window never had the keyboard";

    QWidget* once = (shell.*GetParam().show)();
    once->move(0, 0);
    ASSERT_FALSE(main->frameGeometry().contains(overNoWindow) || once->frameGeometry().contains(overNoWindow));
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return keyboardIsIn(once); }, std::chrono::seconds(30)))
        << "the window never had the keyboard";

    // What Escape and Ctrl+W do to such a window.
    once->close();
    ASSERT_FALSE(once->isVisible());
    EXPECT_TRUE(ModelTestSupport::waitUntil([&] { return keyboardIsIn(main); }, std::chrono::seconds(30)))
        << "active window: " << activeWindowName();
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyboardAfterOnceWindowCloses,
                         ::testing::Values(OnceWindowCase{"Settings", &AppShell::showSettings},
                                         OnceWindowCase{"SendToPlex", &AppShell::showSendToPlex}),
                         [](const ::testing::TestParamInfo<OnceWindowCase>& shown) { return shown.param.name; });

// A sheet closed by its keys gives the keyboard back to the window it was opened
// over, to the control that opened it: the crop sheet over a sheet, that sheet
// over the main window.
TEST(KeyboardAfterSheetCloses, ReturnsToTheWindowUnderneathAndItsControl) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    SavingTestSupport::SavingHarness saving;
    QtDialogs dialogs;
    testing::RecordingDesktop desktop;
    AppShellSetup setup;
    setup.terminate = [] {};
    movePointerOverNoWindow();
    AppShell shell(*saving.model, dialogs, desktop, std::move(setup));
    QMainWindow* main = shell.openMainWindow();
    main->move(0, 0);
    main->activateWindow();
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return keyboardIsIn(main); }, std::chrono::seconds(30)))
        << "the main window never had the keyboard";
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
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return keyboardIsIn(sheet); }, std::chrono::seconds(30)))
        << "the sheet never had the keyboard";
    other->setFocus(Qt::TabFocusReason);

    const PendingCropArtwork pending{.imageWidth = 1920,
                                     .imageHeight = 1080,
                                     .mimeType = "image/jpeg",
                                     .slotTitle = "Poster",
                                     .shape = *ArtworkShape::forSlot(ArtworkSlotKind::poster)};
    auto* crop = CropSheetDialog::open(sheet, pending, [](const ArtworkAsset&) {}, {});
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return keyboardIsIn(crop); }, std::chrono::seconds(30)))
        << "the crop sheet never had the keyboard";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(ModelTestSupport::waitUntil([&] { return keyboardIsIn(sheet); }, std::chrono::seconds(30)))
        << "active window: " << activeWindowName();
    EXPECT_EQ(QApplication::focusWidget(), other);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(sheet->isVisible());
    EXPECT_TRUE(ModelTestSupport::waitUntil([&] { return keyboardIsIn(main); }, std::chrono::seconds(30)))
        << "active window: " << activeWindowName();
    EXPECT_EQ(QApplication::focusWidget(), opener);
    delete sheet;
}

} // namespace
} // namespace tessary

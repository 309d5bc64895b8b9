// Closing a window that exists once (Settings, Send to Plex) on a real X display
// with a window manager: twm gives the keyboard to no one when a window goes, so
// unless the shell hands it back the visible main window stays deaf to keys.
// The windows sit in the top left and the pointer in the far corner, over no
// window, so that twm's focus-follows-pointer cannot hand the keyboard back.
#include "app/model/SavingTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"
#include "widgets/platform/QtDialogs.hpp"
#include "widgets/shell/AppShell.hpp"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMainWindow>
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
    // Moved before any window shows: the pointer crossing into the root window
    // would itself take the keyboard from whichever window had it.
    const QPoint overNoWindow(1590, 990);
    QCursor::setPos(overNoWindow);
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return QCursor::pos() == overNoWindow; }));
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
        << "active window: "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->objectName().toStdString()
                                                    : std::string("none"));
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyboardAfterOnceWindowCloses,
                         ::testing::Values(OnceWindowCase{"Settings", &AppShell::showSettings},
                                         OnceWindowCase{"SendToPlex", &AppShell::showSendToPlex}),
                         [](const ::testing::TestParamInfo<OnceWindowCase>& shown) { return shown.param.name; });

} // namespace
} // namespace tessary

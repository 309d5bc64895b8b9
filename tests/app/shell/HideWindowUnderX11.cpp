// "Hide Window" on a real X display, through the shell, its real close sheet and
// a window manager, with no tray host: the main window is minimised (the window
// manager's iconic state, as outside tools read it) and the save goes on.
// Started by CTest through with-x-display (Xvfb and twm) inside with-test-keyring.
#include "app/model/SavingTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"
#include "support/TestData.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/platform/QtDialogs.hpp"
#include "widgets/shell/AppShell.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using ModelTestSupport::waitUntil;

// What an X tool prints about the window.
QString tool(const QString& program, WId window, QStringList arguments) {
    arguments.prepend(QStringLiteral("0x") + QString::number(window, 16));
    arguments.prepend(QStringLiteral("-id"));
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10'000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The state the window manager gave the window (ICCCM WM_STATE): "Normal", "Iconic" or empty.
QString managedState(WId window) {
    const QString text = tool(QStringLiteral("xprop"), window, {QStringLiteral("WM_STATE")});
    const QString marker = QStringLiteral("window state: ");
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? QString() : text.mid(at + marker.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString mapState(WId window) {
    const QString text = tool(QStringLiteral("xwininfo"), window, {});
    const QString marker = QStringLiteral("Map State: ");
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? QString() : text.mid(at + marker.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Asks the window to close from outside, as a window manager's close button does.
void sendDeleteWindow(WId window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    xcb_disconnect(connection);
}

TEST(ShellUnderX11, HideWindowWithoutATrayHostMinimisesTheWindowAndTheSaveGoesOn) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());

    SavingTestSupport::SavingHarness saving;
    QtDialogs dialogs;
    testing::RecordingDesktop desktop;
    int terminations = 0;
    AppShellSetup setup;
    setup.terminate = [&terminations] { ++terminations; };
    AppShell shell(*saving.model, dialogs, desktop, std::move(setup));
    QMainWindow* window = shell.openMainWindow();
    const WId id = window->winId();
    ASSERT_TRUE(waitUntil([&] { return managedState(id) == QStringLiteral("Normal"); }))
        << "no window manager took the main window";

    const auto copy = saving.folder / "Film (2020).mkv";
    std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), copy);
    const UUID file = saving.add(SavingTestSupport::readyFile(copy));
    saving.services->writeGate.close();
    // A failed check must not leave the save held, or the harness would wait for it for ever.
    struct GateOpener {
        SavingTestSupport::Gate& gate;
        ~GateOpener() { gate.open(); }
    } opener{saving.services->writeGate};
    saving.model->tagItem(file);
    ASSERT_TRUE(waitUntil([&] { return saving.services->writeGate.waiting() == 1; }));

    // X and the window manager may be slow to pass the request on when the machine
    // is busy, and now and then one is lost: asked again until the sheet shows.
    QMessageBox* sheet = nullptr;
    const auto sheetShown = [&] {
        sheet = window->findChild<QMessageBox*>(QStringLiteral("alert"));
        return sheet != nullptr && sheet->isVisible();
    };
    for (int attempt = 0; attempt < 30 && !sheetShown(); ++attempt) {
        sendDeleteWindow(id);
        (void)waitUntil(sheetShown, std::chrono::seconds(2));
    }
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(sheet->text(), QStringLiteral("Carry on saving with the window closed?"));
    auto* hide = sheet->findChild<QPushButton*>(QStringLiteral("alertButton0"));
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->text(), QStringLiteral("Hide Window"));
    QTest::mouseClick(hide, Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return managedState(id) == QStringLiteral("Iconic"); }))
        << "window state: " << managedState(id).toStdString();
    EXPECT_EQ(mapState(id), QStringLiteral("IsUnMapped"));
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(shell.mainWindows().size(), 1U);

    saving.services->writeGate.open();
    ASSERT_TRUE(saving.batchEnds());
    EXPECT_EQ(saving.item(file).status, QueuedFileStatus::finished);
    EXPECT_EQ(terminations, 0);
}

} // namespace
} // namespace tessary

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tessary::design::installDesign();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The program's entry: a launch while Tessary runs hands its files to the running
// instance and ends; otherwise one model, made before any window, the shell and
// the first main window.
#include "model/TessaryModel.hpp"
#include "widgets/design/AppearanceService.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/FreedesktopDesktop.hpp"
#include "widgets/platform/QtDialogs.hpp"
#include "widgets/plexsend/SendToPlexWindow.hpp"
#include "widgets/plextab/PlexSettingsTab.hpp"
#include "widgets/settings/SettingsWindow.hpp"
#include "widgets/shell/AppMainWindow.hpp"
#include "widgets/shell/AppShell.hpp"
#include "widgets/shell/SingleInstance.hpp"
#include "widgets/shell/TeardownDeadline.hpp"
#include "widgets/shell/TerminationSignals.hpp"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The files and folders named on the command line, made absolute against the
// launch's folder (the running instance may be elsewhere), as the bytes given.
std::vector<std::filesystem::path> pathsFrom(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(argv[i], error);
        if (!error) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    // Made first, so that it outlives and bounds every other part's end.
    tessary::TeardownDeadline teardown;
    // fontconfig reads its configuration (dozens of files) on a thread while Qt
    // starts, long done when the first window measures its first text.
    std::jthread fontConfiguration([] { FcInit(); });

    QApplication application(argc, argv); // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tessary"));

    // A second launch brings the running instance forward with its files.
    const QString socketName = tessary::SingleInstance::defaultName();
    const std::vector<std::filesystem::path> paths = pathsFrom(argc, argv);
    if (tessary::SingleInstance::forward(socketName, paths)) {
        // Handed over: this launch ends at once, without waiting for fontconfig.
        std::_Exit(0);
    }
    // The session bus is connected on a thread while the model is made: the
    // appearance service and the accessibility bridge (started by the window's
    // first text) would each wait for it otherwise.
    std::jthread sessionBus([] { (void)QDBusConnection::sessionBus(); });

    auto instance = std::make_unique<tessary::SingleInstanceServer>();
    instance->listen(socketName);

    tessary::design::installDesign();
    tessary::design::AppearanceService appearance;

    tessary::TessaryModel model;
    tessary::QtDialogs dialogs;
    tessary::FreedesktopDesktop desktop;
    tessary::AppShellSetup setup;
    setup.makeMainWindow = [&model, &dialogs, &desktop] {
        // Made ahead a part every 150 ms: some 60 events a second, well within
        // what a screen reader takes in while it speaks.
        return tessary::makeAppMainWindow(model, dialogs, desktop, std::chrono::milliseconds(150));
    };
    setup.makeSendToPlexWindow = [&model] { return new tessary::SendToPlexWindow(model); };
    setup.makeSettingsWindow = [&model, &dialogs, &desktop] {
        auto* window = new tessary::settings::SettingsWindow(model, desktop);
        window->setPlexTab(new tessary::PlexSettingsTab(model, dialogs));
        return window;
    };
    tessary::AppShell shell(model, dialogs, desktop, std::move(setup));
    QObject::connect(instance.get(), &tessary::SingleInstanceServer::launched, &shell,
                     [&shell](const std::vector<std::filesystem::path>& launched) { shell.openFiles(launched); });

    // A log-out or a termination signal quits as if confirmed: the file being
    // saved still finishes first.
    tessary::TerminationSignals termination;
    QObject::connect(&termination, &tessary::TerminationSignals::terminationRequested, &shell,
                     [&shell] { shell.requestQuit(true); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &shell,
                     [&shell](QSessionManager&) { shell.requestQuit(true); });

    // The palette before the first widget; the model and the shell make none.
    appearance.start();
    // Were fontconfig still reading, Qt's font database would read it all again.
    fontConfiguration.join();
    shell.openFiles(paths);
    // The icon is drawn from its SVG at every size the window system keeps: done
    // once the first window is up, it does not hold that window back.
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/tessary/tessary.svg"))); });
    const int status = QApplication::exec();
    // The quit has been decided (and the file being saved, if any, written):
    // what is left must not hold it.
    teardown.start(status, std::chrono::seconds(3));
    // A launch from now on starts afresh rather than hand its files to an
    // instance that is ending.
    instance.reset();
    return status;
}

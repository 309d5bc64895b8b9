// The program's entry: a launch while Tessary runs hands its files to the running
// instance and ends; otherwise one model, made before any window, the shell and
// the first main window.
#include "model/TessaryModel.hpp"
#include "widgets/design/AppearanceService.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/shell/AppShell.hpp"
#include "widgets/shell/SingleInstance.hpp"
#include "widgets/shell/StandInPlatform.hpp"
#include "widgets/shell/TerminationSignals.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSessionManager>

#include <filesystem>
#include <vector>

namespace {

// The files the program was given, made absolute against the launch's folder.
std::vector<std::filesystem::path> givenPaths(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path(argv[i]);
        if (path.empty() || argv[i][0] == '-') {
            continue; // Qt's own options are taken out by QApplication
        }
        paths.push_back(path.is_absolute() ? path : here / path);
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tessary"));

    // A second launch brings the running instance forward with its files.
    const QString socketName = tessary::SingleInstance::defaultName();
    const std::vector<std::filesystem::path> paths = givenPaths(argc, argv);
    if (tessary::SingleInstance::forward(socketName, paths)) {
        return 0;
    }
    tessary::SingleInstanceServer instance;
    instance.listen(socketName);

    tessary::design::installDesign();
    tessary::design::AppearanceService appearance;
    appearance.start();

    tessary::TessaryModel model;
    tessary::StandInDialogs dialogs;
    tessary::StandInDesktop desktop;
    tessary::AppShell shell(model, dialogs, desktop);
    QObject::connect(&instance, &tessary::SingleInstanceServer::launched, &shell,
                     [&shell](const std::vector<std::filesystem::path>& launched) { shell.openFiles(launched); });

    // A log-out or a termination signal quits as if confirmed: the file being
    // saved still finishes first.
    tessary::TerminationSignals termination;
    QObject::connect(&termination, &tessary::TerminationSignals::terminationRequested, &shell,
                     [&shell] { shell.requestQuit(true); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &shell,
                     [&shell](QSessionManager&) { shell.requestQuit(true); });

    shell.openFiles(paths);
    return QApplication::exec();
}

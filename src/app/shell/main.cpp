// The program's entry: one model, made before any window, and the main window.
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/design/AppearanceService.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/FreedesktopDesktop.hpp"
#include "widgets/platform/QtDialogs.hpp"

#include "model/TessaryModel.hpp"

#include <QApplication>
#include <QIcon>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The files and folders named on the command line, as the bytes given.
std::vector<std::filesystem::path> pathsFrom(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(argv[i], error);
        paths.push_back(error ? std::filesystem::path(argv[i]) : path);
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv); // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QApplication::setDesktopFileName(QStringLiteral("tessary"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tessary/tessary.svg")));
    // The program's look, following the desktop's light, dark or high-contrast choice.
    tessary::design::installDesign();
    tessary::design::AppearanceService appearance;
    appearance.start();
    // Closing the last window quits only once the file being saved is written.
    QApplication::setQuitOnLastWindowClosed(false);

    tessary::TessaryModel model;
    tessary::QtDialogs dialogs;
    tessary::FreedesktopDesktop desktop;
    tessary::MainWindow window(model, dialogs, desktop);
    // The inspector of the shown file; the desktop outlives every pane.
    const std::shared_ptr<tessary::DesktopServices> paneDesktop(&desktop, [](tessary::DesktopServices*) {});
    window.setInspectorFactory([&model, paneDesktop](const tessary::UUID& file, QWidget* parent) {
        return new tessary::InspectorPane(model, file, {.desktop = paneDesktop}, parent);
    });
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &model,
                     [&model] { model.stopForQuit([] { QCoreApplication::quit(); }); });
    window.show();
    if (const auto paths = pathsFrom(argc, argv); !paths.empty()) {
        model.addURLs(paths);
    }
    return QApplication::exec();
}

// Renders every registered scene offscreen, once per appearance, into the folder given
// as the first argument; further arguments keep only the scenes whose names contain one.
#include "Screenshots.hpp"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

namespace tessary::screenshots {
namespace {

// Matches any part of the name, with case: "plex" keeps "plexsend-after" and "settings-plex",
// "Plex" keeps neither. Several filters widen the choice, as one match is enough.
bool wanted(const std::string& name, const QStringList& filters) {
    if (filters.isEmpty()) {
        return true;
    }
    for (const QString& filter : filters) {
        if (QString::fromStdString(name).contains(filter)) {
            return true;
        }
    }
    return false;
}

// Returns the program's exit status. A scene that fails is counted and the rest still run; only a
// folder that cannot be made ends the run at once. Filters that match no scene give 0 pictures and
// status 0.
int renderAll(const QString& folder, const QStringList& filters) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "TessaryScreenshots: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    int failures = 0;
    int written = 0;
    for (const Scene* scene : registeredScenes()) {
        if (!wanted(scene->name, filters)) {
            continue;
        }
        for (const auto appearance : design::allAppearances) {
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, QString::fromStdString(scene->name),
                                          QString::fromUtf8(design::appearanceName(appearance).data()));
            // Lives for one turn of the loop, also when the turn ends in a continue, so the widget
            // and what its scene held are gone before the next appearance is applied.
            const ShownScene shown(*scene, appearance);
            if (shown.widget() == nullptr) {
                std::fprintf(stderr, "TessaryScreenshots: scene %s made no widget\n", scene->name.c_str());
                ++failures;
                continue;
            }
            // No picture is written for such a scene, so a file left by an earlier run stays as it
            // was.
            if (!shown.unsettled().empty()) {
                std::fprintf(stderr, "TessaryScreenshots: scene %s did not settle: %s\n", scene->name.c_str(),
                             shown.unsettled().c_str());
                ++failures;
                continue;
            }
            if (!shown.widget()->grab().save(file)) {
                std::fprintf(stderr, "TessaryScreenshots: cannot write %s\n", qPrintable(file));
                ++failures;
                continue;
            }
            ++written;
        }
    }
    std::printf("TessaryScreenshots: %d pictures in %s\n", written, qPrintable(folder));
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace tessary::screenshots

int main(int argc, char** argv) {
    // Qt reads these variables while the QApplication is constructed, so they must be set before
    // it; the design and the locale follow once it exists.
    tessary::screenshots::prepareSceneEnvironment();
    QApplication application(argc, argv);
    tessary::screenshots::prepareSceneApplication();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // Taking the folder out leaves just the filters in the list: "out plex shell" renders into
    // "out" the scenes with "plex" or "shell" in their names. Without arguments the folder is
    // "screenshots" under the working directory, and every scene is rendered.
    const QString folder = arguments.isEmpty() ? QStringLiteral("screenshots") : arguments.takeFirst();
    return tessary::screenshots::renderAll(folder, arguments);
}

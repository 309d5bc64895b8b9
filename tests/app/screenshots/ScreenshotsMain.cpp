// Renders every registered scene offscreen, once per appearance, into the folder given
// as the first argument; further arguments keep only the scenes whose names contain one.
#include "Screenshots.hpp"

#include "widgets/design/Palette.hpp"
#include "widgets/design/Tokens.hpp"

#include <QApplication>
#include <QDir>
#include <QThread>

#include <cstdio>
#include <map>

namespace tessary::screenshots {

namespace {

struct RegisteredScene {
    SceneFactory factory;
    SceneOptions options;
};

// Ordered by name, so runs list and write the same way.
std::map<std::string, RegisteredScene>& registry() {
    static std::map<std::string, RegisteredScene> scenes;
    return scenes;
}

} // namespace

bool SceneContext::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool registerScene(std::string name, SceneFactory factory, SceneOptions options) {
    registry().insert_or_assign(std::move(name), RegisteredScene{std::move(factory), std::move(options)});
    return true;
}

namespace {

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

// Lets layouts, queued calls and paints settle.
void settle() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

int renderAll(const QString& folder, const QStringList& filters) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "TessaryScreenshots: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    int failures = 0;
    int written = 0;
    for (const auto& [name, scene] : registry()) {
        if (!wanted(name, filters)) {
            continue;
        }
        for (const auto appearance : scene.options.appearances) {
            design::applyAppearance(appearance);
            SceneContext context{.appearance = appearance};
            std::unique_ptr<QWidget> widget = scene.factory(context);
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, QString::fromStdString(name),
                                          QString::fromUtf8(design::appearanceName(appearance).data()));
            if (!widget) {
                std::fprintf(stderr, "TessaryScreenshots: scene %s made no widget\n", name.c_str());
                ++failures;
                continue;
            }
            widget->resize(scene.options.size.isEmpty() ? widget->sizeHint() : scene.options.size);
            widget->show();
            settle();
            const bool saved = widget->grab().save(file);
            widget.reset();
            while (!context.held.empty()) {
                context.held.pop_back();
            }
            if (!saved) {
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    tessary::design::installDesign();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const QString folder = arguments.isEmpty() ? QStringLiteral("screenshots") : arguments.takeFirst();
    return tessary::screenshots::renderAll(folder, arguments);
}

// The scenes' registry and how a scene is shown, shared by the screenshot program
// and the layout check, so that both see the same widgets.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"

#include "widgets/design/Palette.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/thumbnails/Thumbnails.hpp"

#include <QApplication>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <map>

namespace tessary::screenshots {

namespace {

std::map<std::string, Scene>& sceneRegistry() {
    static std::map<std::string, Scene> scenes;
    return scenes;
}

// Lets layouts, queued calls and paints settle. An inspector makes its cards
// over turns: the scene waits for every card, then for their layouts and paints.
void settleScene(QWidget& root) {
    ModelTestSupport::waitUntil(
        [&] {
            const auto panes = root.findChildren<InspectorPane*>();
            return std::ranges::all_of(panes, [](const InspectorPane* pane) { return pane->cardsComplete(); });
        },
        std::chrono::seconds(10));
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Pictures are decoded on workers: a scene shows them, not their placeholders.
        Thumbnails::finishDecodes();
    }
}

// The size asked for; a side left at 0 comes from the size the scene gave its widget,
// else from the widget's own hint (its height for that width where it has one).
QSize sceneSize(const QWidget& widget, QSize asked) {
    const QSize own = widget.testAttribute(Qt::WA_Resized) ? widget.size() : widget.sizeHint();
    if (asked.width() <= 0) {
        asked.setWidth(own.width());
    }
    if (asked.height() <= 0) {
        const int forWidth = widget.hasHeightForWidth() ? widget.heightForWidth(asked.width()) : -1;
        asked.setHeight(forWidth > 0 ? forWidth : own.height());
    }
    return asked;
}

} // namespace

bool SceneContext::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const {
    return ModelTestSupport::waitUntil(condition, timeout);
}

bool registerScene(std::string name, SceneFactory factory, SceneOptions options) {
    Scene scene{.name = name, .factory = std::move(factory), .options = options};
    sceneRegistry().insert_or_assign(std::move(name), std::move(scene));
    return true;
}

std::vector<const Scene*> registeredScenes() {
    std::vector<const Scene*> scenes;
    for (const auto& [name, scene] : sceneRegistry()) {
        scenes.push_back(&scene);
    }
    return scenes;
}

void prepareSceneEnvironment() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_FONT_DPI", "96");
}

void prepareSceneApplication() {
    // Named as the program names itself (About shows the version).
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARY_VERSION));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    design::installDesign();
}

ShownScene::ShownScene(const Scene& scene, design::Appearance appearance) : context_{.appearance = appearance} {
    design::applyAppearance(appearance);
    widget_ = scene.factory(context_);
    if (!widget_) {
        return;
    }
    widget_->resize(sceneSize(*widget_, scene.options.size));
    widget_->show();
    settleScene(*widget_);
}

ShownScene::~ShownScene() {
    widget_.reset();
    while (!context_.held.empty()) {
        context_.held.pop_back();
    }
}

} // namespace tessary::screenshots

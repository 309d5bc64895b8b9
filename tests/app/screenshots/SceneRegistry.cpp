// The scenes' registry and how a scene is shown, shared by the screenshot program
// and the layout check, so that both see the same widgets.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"
#include "app/widgets/support/Settling.hpp"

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

// Lets layouts, queued calls and paints settle: an inspector makes its cards over
// turns and asks its model for a preview, and pictures are decoded on workers (a
// scene shows them, not their placeholders). Why it did not; empty when it did.
std::string settleScene(QWidget& root) {
    const TessaryModel* model = nullptr;
    if (const auto* pane = qobject_cast<InspectorPane*>(&root)) model = &pane->session().model();
    for (const InspectorPane* pane : root.findChildren<InspectorPane*>()) model = &pane->session().model();
    const auto settled = testing::windowSettled(root, model);
    return settled ? std::string() : std::string(settled.message());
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

bool SceneContext::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto waited = ModelTestSupport::waitUntil(condition, timeout);
    if (!waited) unsettled += std::string(unsettled.empty() ? "" : "; ") + "a wait of the scene: " + waited.message();
    return waited;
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
    if (std::string problem = settleScene(*widget_); !problem.empty()) {
        context_.unsettled += std::string(context_.unsettled.empty() ? "" : "; ") + problem;
    }
}

ShownScene::~ShownScene() {
    widget_.reset();
    while (!context_.held.empty()) {
        context_.held.pop_back();
    }
}

} // namespace tessary::screenshots

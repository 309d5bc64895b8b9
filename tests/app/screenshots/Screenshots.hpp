#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Scenes of the screenshot program (scripts/screenshots) and of the layout check
// (tests/app/layout): each area adds a source file here that registers its scenes with
// TESSARY_SCREENSHOT_SCENE; the program renders each scene once per appearance into
// build/screenshots/<scene>-<appearance>.png, the check walks each scene's widgets.
namespace tessary::screenshots {

struct SceneContext {
    design::Appearance appearance = design::Appearance::light;

    // Turns the event loop until the condition holds (workers' results arrive); false
    // after the time-out, which only a scene that would otherwise hang reaches: the
    // shown scene then says it did not settle.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // Keeps what the scene's widget relies on (a model, its folders, a fake server) until
    // the widget is gone; returns a reference to it.
    template <class Value>
    Value& hold(std::shared_ptr<Value> value) {
        held.push_back(value);
        return *value;
    }

    // Released after the widget, last held first.
    std::vector<std::shared_ptr<void>> held;
    // What the scene waited for in vain; empty when every wait ended.
    std::string unsettled;
};

struct SceneOptions {
    // The scene's size; a side left at 0: the size the factory gave the widget, else
    // the widget's own size hint.
    QSize size;
};

// Makes the scene's widget under the context's appearance (already applied). The
// program shows it offscreen, lets the event loop settle, and grabs it.
using SceneFactory = std::function<std::unique_ptr<QWidget>(SceneContext&)>;

// Returns true, so that a namespace-scope constant can register at start-up.
bool registerScene(std::string name, SceneFactory factory, SceneOptions options = {});

struct Scene {
    std::string name;
    SceneFactory factory;
    SceneOptions options;
};

// Every registered scene, ordered by name, so runs list and write the same way.
[[nodiscard]] std::vector<const Scene*> registeredScenes();

// Before the QApplication is made: offscreen, one device pixel per logical pixel, 96 dpi.
void prepareSceneEnvironment();
// After it: the program's name and version, British English and the program's design.
void prepareSceneApplication();

// One scene made under one appearance, sized, shown offscreen and settled as the
// screenshots are taken. The widget goes first when this ends, then what the scene held.
class ShownScene {
public:
    ShownScene(const Scene& scene, design::Appearance appearance);
    ~ShownScene();
    ShownScene(const ShownScene&) = delete;
    ShownScene& operator=(const ShownScene&) = delete;

    // Null when the scene made no widget.
    [[nodiscard]] QWidget* widget() const noexcept { return widget_.get(); }
    // Why the scene may not show what it will keep showing (a wait of its own or the
    // settling that ran out of time); empty when it settled.
    [[nodiscard]] const std::string& unsettled() const noexcept { return context_.unsettled; }

private:
    SceneContext context_;
    std::unique_ptr<QWidget> widget_;
};

} // namespace tessary::screenshots

// TESSARY_SCREENSHOT_SCENE(controls, "controls-gallery") { … return widget; }
// defines the scene's factory (a function of `SceneContext& context`) and registers it.
// A scene with options: TESSARY_SCREENSHOT_SCENE_WITH(id, "name", (SceneOptions{.size = {800, 600}})).
#define TESSARY_SCREENSHOT_SCENE_WITH(identifier, sceneName, options)                                             \
    static std::unique_ptr<QWidget> identifier(::tessary::screenshots::SceneContext& context);                   \
    [[maybe_unused]] static const bool identifier##Registered =                                                  \
        ::tessary::screenshots::registerScene(sceneName, &identifier, options);                                  \
    static std::unique_ptr<QWidget> identifier([[maybe_unused]] ::tessary::screenshots::SceneContext& context)
#define TESSARY_SCREENSHOT_SCENE(identifier, sceneName) \
    TESSARY_SCREENSHOT_SCENE_WITH(identifier, sceneName, ::tessary::screenshots::SceneOptions{})

#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Scenes of the screenshot program (scripts/screenshots): each area adds a source file
// here that registers its scenes with TESSARY_SCREENSHOT_SCENE; the program renders each
// scene once per appearance into build/screenshots/<scene>-<appearance>.png.
namespace tessary::screenshots {

struct SceneContext {
    design::Appearance appearance = design::Appearance::light;

    // Turns the event loop until the condition holds (workers' results arrive); false
    // after the time-out.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Keeps what the scene's widget relies on (a model, its folders, a fake server) until
    // the widget is gone; returns a reference to it.
    template <class Value>
    Value& hold(std::shared_ptr<Value> value) {
        held.push_back(value);
        return *value;
    }

    // Released after the widget, last held first.
    std::vector<std::shared_ptr<void>> held;
};

struct SceneOptions {
    // The appearances to render the scene in.
    std::vector<design::Appearance> appearances{design::allAppearances.begin(), design::allAppearances.end()};
    // The scene's size; empty: the widget's own size hint.
    QSize size;
};

// Makes the scene's widget under the context's appearance (already applied). The
// program shows it offscreen, lets the event loop settle, and grabs it.
using SceneFactory = std::function<std::unique_ptr<QWidget>(SceneContext&)>;

// Returns true, so that a namespace-scope constant can register at start-up.
bool registerScene(std::string name, SceneFactory factory, SceneOptions options = {});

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

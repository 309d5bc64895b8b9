// The settings window's scenes: each tab, the TMDB card in each key status and
// the key guide with a passed and a failed result.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"
#include "support/ScratchFolder.hpp"

#include "widgets/plextab/PlexSettingsTab.hpp"
#include "widgets/settings/KeyGuideSheet.hpp"
#include "widgets/settings/SettingsWindow.hpp"
#include "widgets/settings/SourcesTab.hpp"

#include "Credentials/InMemoryKeyStore.hpp"

namespace tessary {
namespace {

using screenshots::SceneContext;
using screenshots::SceneOptions;

// What a scene wants the model to know about TMDB keys. The defaults mean no key of either kind,
// the own key switched off and no test made, so a scene names just what differs.
struct KeySetup {
    bool useOwnKey = false;
    std::optional<std::string> storedKey;
    std::optional<TMDBKey> builtInKey;
    KeyTestResult result = KeyTestResult::idle();
};

// Builds a model in a scratch folder of its own. The folder is held before the model, and the
// context releases the last held first, so the model is gone before its folder. The reference
// returned is good for as long as the context holds the model.
TessaryModel& sceneModel(SceneContext& context, const KeySetup& keys) {
    auto& folder = context.hold(std::make_shared<testing::ScratchFolder>());
    TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
    auto store = std::make_shared<InMemoryKeyStore>();
    // Written before the model is made, so the key is already there when the model first gets the
    // store; without a stored key the store stays empty.
    if (keys.storedKey) {
        store->writeKey(*keys.storedKey);
    }
    setup.tmdbKeyStore = store;
    setup.builtInKey = keys.builtInKey;
    auto& model = context.hold(std::make_shared<TessaryModel>(setup));
    // Lets the work begun by the new model end first, so the key choice and the result below are
    // set on a model at rest.
    context.waitUntil([&] { return model.runningWorkCount() == 0; });
    model.settings().setUseOwnTMDBKey(keys.useOwnKey);
    // The result is handed in, not earned by testing the key, so a scene can pair any key with any
    // status.
    model.showKeyTestResult(keys.result);
    return model;
}

// Held by the context because the window and the guide take it by reference and must not outlive
// it.
DesktopServices& sceneDesktop(SceneContext& context) {
    return context.hold(std::make_shared<testing::RecordingDesktop>());
}

// The tab is chosen in the model before the window is made, so the window is built with that
// choice in place.
std::unique_ptr<QWidget> window(SceneContext& context, SettingsTab tab, const KeySetup& keys = {}) {
    TessaryModel& model = sceneModel(context, keys);
    model.setSettingsSelectedTab(tab);
    return std::make_unique<settings::SettingsWindow>(model, sceneDesktop(context));
}

std::unique_ptr<QWidget> keyCard(SceneContext& context, const KeySetup& keys) {
    auto card = std::make_unique<settings::TMDBKeyCard>(sceneModel(context, keys));
    // The card scenes register without a size, so the width is settled here and the height is left
    // to the card.
    card->setFixedWidth(544);
    return card;
}

const SceneOptions windowSize{.size = {580, 900}};

TESSARY_SCREENSHOT_SCENE_WITH(settingsWriting, "settings-writing", windowSize) {
    return window(context, SettingsTab::writing);
}

TESSARY_SCREENSHOT_SCENE_WITH(settingsSources, "settings-sources", windowSize) {
    // Only a built-in key is given: nothing is stored and the own key stays off.
    return window(context, SettingsTab::sources, {.builtInKey = TMDBKey::parse(ModelTestSupport::otherValidKey)});
}

// With the Plex tab the program puts in the window: no servers yet.
TESSARY_SCREENSHOT_SCENE_WITH(settingsPlex, "settings-plex", windowSize) {
    TessaryModel& model = sceneModel(context, {});
    model.setSettingsSelectedTab(SettingsTab::plex);
    auto made = std::make_unique<settings::SettingsWindow>(model, sceneDesktop(context));
    // The dialogs are held by the context, since the tab gets them by reference; the tab itself is
    // made without a parent and handed to the window.
    made->setPlexTab(new PlexSettingsTab(model, context.hold(std::make_shared<testing::ScriptedDialogs>())));
    return made;
}

TESSARY_SCREENSHOT_SCENE(settingsKeyOwnReady, "settings-key-card-own-key") {
    return keyCard(context, {.useOwnKey = true,
                             .storedKey = ModelTestSupport::validKey,
                             .result = KeyTestResult::passed("Key works.")});
}

// The own key is switched on with nothing in the store, which is the state that asks for one.
TESSARY_SCREENSHOT_SCENE(settingsKeyOwnNeeded, "settings-key-card-own-key-needed") {
    return keyCard(context, {.useOwnKey = true});
}

// The testing status is set by hand and no test runs behind it, so the card stays in that state
// for the picture.
TESSARY_SCREENSHOT_SCENE(settingsKeyBuiltIn, "settings-key-card-built-in") {
    return keyCard(context, {.builtInKey = TMDBKey::parse(ModelTestSupport::otherValidKey),
                             .result = KeyTestResult::testing()});
}

// The stored text is not a key and there is no built-in one, so neither source gives a usable key.
TESSARY_SCREENSHOT_SCENE(settingsKeyNone, "settings-key-card-no-key") {
    return keyCard(context, {.storedKey = "not a key",
                             .result = KeyTestResult::failed("That doesn't look like a TMDB key.")});
}

// The key is stored but the own key is left off; the passed result comes from the setup, as in the
// card scenes.
TESSARY_SCREENSHOT_SCENE(settingsGuidePassed, "settings-key-guide-passed") {
    TessaryModel& model = sceneModel(context, {.storedKey = ModelTestSupport::validKey,
                                               .result = KeyTestResult::passed("Key works. Save Key to use it.")});
    return std::make_unique<settings::KeyGuideSheet>(model, sceneDesktop(context));
}

TESSARY_SCREENSHOT_SCENE(settingsGuideFailed, "settings-key-guide-failed") {
    TessaryModel& model =
        sceneModel(context, {.storedKey = ModelTestSupport::otherValidKey,
                             .result = KeyTestResult::failed("TMDB didn't accept this key.")});
    return std::make_unique<settings::KeyGuideSheet>(model, sceneDesktop(context));
}

} // namespace
} // namespace tessary

// The Send-to-Plex window without servers, with its shows listed and none chosen,
// during a send and after it, over the fake Plex server and a library of real
// files; tokens in memory.
#include "Screenshots.hpp"

#include "app/model/PlexSendTestWorld.hpp"

#include "support/ScratchFolder.hpp"

#include "Credentials/InMemoryKeyStore.hpp"
#include "model/PlexSendModel.hpp"
#include "widgets/plexsend/SendToPlexWindow.hpp"

namespace tessary {
namespace {

using PlexSendTestWorld::World;
using testing::ScriptedAnswer;

struct Scene {
    World world;
    std::unique_ptr<TessaryModel> model;
};

const screenshots::SceneOptions plexSendScene{.size = {1000, 680}};

// The window over two servers, shown, with the first server's shows listed.
std::unique_ptr<SendToPlexWindow> listed(screenshots::SceneContext& context, Scene& scene) {
    auto setup = scene.world.setup();
    setup.plexTokenStore = [token = scene.world.server.token()](const std::string&) {
        return std::make_unique<InMemoryKeyStore>(token);
    };
    scene.model = std::make_unique<TessaryModel>(std::move(setup));
    auto den = scene.world.config();
    den.id = "den";
    den.name = "Den";
    scene.model->settings().setPlexServers({scene.world.config(), den});
    auto window = std::make_unique<SendToPlexWindow>(*scene.model);
    window->resize(plexSendScene.size);
    window->show();
    auto& send = *window->sendModel();
    context.waitUntil([&] { return send.listing().isLoaded(); });
    return window;
}

// The window with The Expanse chosen and its send started; the upload of the
// second episode is held when `holdSecond`.
std::unique_ptr<SendToPlexWindow> sending(screenshots::SceneContext& context, bool holdSecond) {
    auto& scene = context.hold(std::make_shared<Scene>());
    if (holdSecond) {
        scene.world.server.script("/library/metadata/112/arts", ScriptedAnswer{.holdUntilReleased = true});
    }
    auto window = listed(context, scene);
    auto& send = *window->sendModel();
    send.choose("100", *scene.model);
    context.waitUntil([&] { return !send.isReading(); });
    send.send(*scene.model);
    if (holdSecond) {
        context.waitUntil([&] { return send.finished() == 1; });
    } else {
        context.waitUntil([&] { return send.status() && !send.isSending(); });
    }
    return window;
}

TESSARY_SCREENSHOT_SCENE_WITH(plexSendNoServers, "plexsend-no-servers", plexSendScene) {
    auto& folder = context.hold(std::make_shared<testing::ScratchFolder>());
    auto& model = context.hold(std::make_shared<TessaryModel>(ModelTestSupport::setupIn(folder)));
    context.waitUntil([&] { return model.runningWorkCount() == 0; });
    return std::make_unique<SendToPlexWindow>(model);
}

TESSARY_SCREENSHOT_SCENE_WITH(plexSendChooseShow, "plexsend-choose-show", plexSendScene) {
    return listed(context, context.hold(std::make_shared<Scene>()));
}

TESSARY_SCREENSHOT_SCENE_WITH(plexSendDuring, "plexsend-during", plexSendScene) {
    return sending(context, true);
}

TESSARY_SCREENSHOT_SCENE_WITH(plexSendAfter, "plexsend-after", plexSendScene) {
    return sending(context, false);
}

} // namespace
} // namespace tessary

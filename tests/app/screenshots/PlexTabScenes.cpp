// The settings' Plex tab with two servers: one checked and connected with a
// linked folder, one whose address now reaches another server.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"
#include "support/FakePlexServer.hpp"
#include "support/ScratchFolder.hpp"

#include "widgets/design/Tokens.hpp"
#include "widgets/plextab/PlexSettingsTab.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace tessary {
namespace {

using testing::FakePlexServer;

// The settings column: the subtle background, 18 px inside.
class Column final : public QWidget {
public:
    Column() { setAutoFillBackground(false); }

protected:
    // Fills the whole widget, so the colour also shows in the margin that the layout leaves round
    // the tab.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), T::subtle()); }
};

std::string hostAndPort(const FakePlexServer& server) {
    return server.baseURL().substr(std::string_view("http://").size());
}

// The first configured server has the id its fake reports, "scene-home". The second is configured
// as "scene-den", but its address leads to the fake that calls itself "scene-office", which makes
// the mismatch this scene shows.
TESSARY_SCREENSHOT_SCENE_WITH(plexTabTwoServers, "plex-tab-two-servers",
                              (screenshots::SceneOptions{.size = {580, 1080}})) {
    auto& folder = context.hold(std::make_shared<testing::ScratchFolder>());
    auto& home = context.hold(std::make_shared<FakePlexServer>("scene-token"));
    home.setIdentity("Living Room", "scene-home");
    home.addSection({.key = "1", .title = "TV Shows", .type = "show", .locations = {"/data/tv", "/volume2/tv"}});
    home.addSection({.key = "2", .title = "Films", .type = "movie", .locations = {"/data/films"}});
    auto& office = context.hold(std::make_shared<FakePlexServer>("scene-token"));
    office.setIdentity("Office", "scene-office");

    auto setup = ModelTestSupport::setupIn(folder);
    // Whatever server id is asked for, the answer is a new store with the same token, the one both
    // fakes were made with.
    setup.plexTokenStore = [](const std::string&) { return std::make_unique<InMemoryKeyStore>("scene-token"); };
    setup.plexVolumesRoots = std::vector<std::filesystem::path>{folder.folder("volumes")};
    auto& model = context.hold(std::make_shared<TessaryModel>(std::move(setup)));
    context.waitUntil([&] { return model.runningWorkCount() == 0; });
    model.settings().setPlexServers({
        {.id = "scene-home",
         .name = "Living Room",
         .address = hostAndPort(home),
         .folders = {{"1", "TV Shows", "show", "/data/tv", "/media/shared/Media/TV Shows"}}},
        {.id = "scene-den", .name = "Den", .address = hostAndPort(office), .folders = {}},
    });
    // Drafts are keyed by the configured ids, not by the ids the fakes report, and are in place
    // before the checks start.
    model.setPlexTokenDrafts({{"scene-home", "scene-token"}, {"scene-den", "scene-token"}});
    model.checkPlexServer("scene-home");
    model.checkPlexServer("scene-den");
    // Needs both: a result for each of the two servers, and no work left that could still change
    // the tab.
    context.waitUntil([&] { return model.runningWorkCount() == 0 && model.plexCheckResults().size() == 2; });

    auto& dialogs = context.hold(std::make_shared<testing::ScriptedDialogs>());
    auto column = std::make_unique<Column>();
    auto* layout = new QVBoxLayout(column.get());
    layout->setContentsMargins(18, 18, 18, 18);
    // The column is the parent of the tab and owns the layout, so both go with it, before the held
    // model and dialogs they refer to.
    layout->addWidget(new PlexSettingsTab(model, dialogs, column.get()));
    return column;
}

} // namespace
} // namespace tessary

/*
 * Checks when the inspector footer offers a Plex refresh and what it shows while one runs. The
 * fixture gives the server one film and links its library folder to a scratch folder, so a queued
 * file's path decides whether the button appears. One test clicks the button and steps through the
 * held request to the final line. The other shows files for which the button stays hidden.
 */
#include "app/model/ModelTestSupport.hpp"
#include "support/FakePlexServer.hpp"

#include "widgets/inspector/InspectorFooter.hpp"
#include "widgets/inspector/InspectorPane.hpp"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

// The footer's Plex button against a fake Plex server on 127.0.0.1 that holds
// the shown film's folder.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::FakePlexServer;
using testing::ScriptedAnswer;

class InspectorPlex : public ::testing::Test {
protected:
    InspectorPlex() {
        server.setIdentity("Home", serverID);
        server.addSection({.key = "1", .title = "Films", .type = "movie", .agent = "tv.plex.agents.movie",
                           .locations = {"/data/films"}});
        server.addItem({.ratingKey = "200", .type = "movie", .title = "The Matrix",
                        .files = {"/data/films/The Matrix (1999)/The Matrix (1999).mkv"}, .section = "1"});
        // The token is stored before the model is built, and the server link is added only once
        // the model has settled.
        plexTokenItem(serverID).writeKey(server.token());
        model = std::make_unique<TessaryModel>(plexSetupIn(folder));
        EXPECT_TRUE(settled(*model));
        model->settings().setLookUpSkipMarkers(false);
        // The link swaps the local folder for the server's: films/The Matrix (1999)/The Matrix
        // (1999).mkv in the scratch folder stands for the same path under /data/films, which is
        // the file of item 200.
        model->settings().setPlexServers(
            {{.id = serverID, .name = "Home", .address = server.baseURL(),
              .folders = {PlexFolderLink{.libraryKey = "1", .libraryTitle = "", .libraryType = "movie",
                                         .serverPath = "/data/films", .localPath = (folder / "films").string()}}}});
    }
    // The model goes first, so it is gone before its token is deleted and before the server and
    // folder members are destroyed. A failed deletion is swallowed, because an exception leaving a
    // destructor would end the test program.
    ~InspectorPlex() override {
        model.reset();
        try {
            plexTokenItem(serverID).deleteKey();
        } catch (const std::exception&) {
        }
    }
    UUID add(const std::filesystem::path& path, MediaKind kind) {
        MediaMetadata metadata;
        metadata.kind = std::move(kind);
        metadata.item.title = "The Matrix";
        auto item = QueuedFileItem::added(path, metadata);
        item.status = QueuedFileStatus::finished;
        // Copied out before the item is moved into the model.
        const UUID id = item.id;
        model->appendItems({std::move(item)});
        return id;
    }

    testing::ScratchFolder folder;
    std::string serverID = freshServerID();
    FakePlexServer server;
    std::unique_ptr<TessaryModel> model;
};

TEST_F(InspectorPlex, TheButtonSpinsWhileSendingThenTheLineTellsTheOutcome) {
    const UUID film = add(folder / "films/The Matrix (1999)/The Matrix (1999).mkv", MediaKind::film());
    InspectorPane pane(*model, film, {.cards = {}});
    pane.show();
    auto& footer = pane.footer();
    ASSERT_TRUE(footer.plexButton().isVisible()) << "a film in a linked folder, even without a picture";
    EXPECT_EQ(footer.plexButton().toolTip(),
              "Refresh this film in Plex: its pictures and synopsis, and its match if Plex has the wrong film");
    EXPECT_EQ(footer.plexButton().accessibleName(), "Refresh film in Plex");
    EXPECT_FALSE(footer.plexLine().isVisible()) << "nothing sent yet";

    // Holding the answer keeps the request in flight, so the sending state can be checked without
    // a race.
    server.script("/library/metadata/200/refresh", ScriptedAnswer{.holdUntilReleased = true});
    footer.plexButton().click();
    ASSERT_TRUE(waitUntil([&] { return footer.view().plexSending; }));
    EXPECT_FALSE(footer.plexButton().isEnabled());
    EXPECT_EQ(footer.plexLine().text(), "Refreshing the film in Plex…");
    // The sending flag does not prove that the request has arrived, so this waits for the server
    // to record it. The size check keeps back() off an empty list.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() > 0 && server.requests().back().path ==
                                                                           "/library/metadata/200/refresh"; }));
    server.http().release();
    ASSERT_TRUE(waitUntil([&] { return !footer.view().plexSending && model->runningWorkCount() == 0; }));
    EXPECT_TRUE(footer.plexButton().isEnabled());
    EXPECT_EQ(footer.plexLine().text(), "Film refreshed in Plex");
    // The line is spoken as it comes: a notification read by its text.
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(&footer.plexLine());
    EXPECT_EQ(line->role(), QAccessible::Notification);
    EXPECT_EQ(line->text(QAccessible::Name), "Film refreshed in Plex");
}

TEST_F(InspectorPlex, NoButtonForAFileNoServerHoldsOrWithNothingToSend) {
    const UUID outside = add(folder / "elsewhere/The Matrix (1999).mkv", MediaKind::film());
    // Inside the linked folder, but the server has no item for it.
    const UUID episode = add(folder / "films/Show/Show - S01E01.mkv", MediaKind::episode());
    for (const UUID& id : {outside, episode}) {
        InspectorPane pane(*model, id, {.cards = {}});
        pane.show();
        EXPECT_FALSE(pane.footer().plexButton().isVisible());
        // Shows that the footer itself is visible, so the Plex button is not merely hidden along
        // with it.
        EXPECT_TRUE(pane.footer().saveButton().isVisible());
    }
}

} // namespace
} // namespace tessary

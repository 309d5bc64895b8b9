/*
 * Takes the window model through its steps in order: load the owners of a library, choose one,
 * then send the pictures of its files. The calls return before the server has answered, so the
 * tests wait on the model's own flags and only then read its listing, items and status. Scripted
 * answers fail a request or hold it open, which lets a test overtake, cancel or reload a step that
 * is still running. The last test swaps the transport for one that throws, to show that no step is
 * left running for ever.
 */
#include "PlexSendTestWorld.hpp"

#include "model/PlexSendModel.hpp"
#include "Network/CurlTransport.hpp"
#include "Plex/PlexClient.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <atomic>

// The Send-to-Plex model against a fake Plex server on 127.0.0.1, with its
// token in the test keyring and a library of real files on this computer.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using PlexSendTestWorld::World;
using testing::ScriptedAnswer;
using Outcome = PlexSendItem::Outcome;

class PlexSendModelTest : public ::testing::Test {
protected:
    // The checks here are EXPECT, not ASSERT: a fatal assertion returns from the function, which a
    // constructor does not allow.
    PlexSendModelTest() {
        model = std::make_unique<TessaryModel>(world.setup());
        EXPECT_TRUE(settled(*model));
        world.configure(*model);
    }

    // Loads the current library and waits for its answer.
    void load() {
        // The wait ends on whatever outcome comes first: loaded, failed, or idle when there was
        // nothing to load. A test has to check which one it got.
        send->loadOwners(*model);
        EXPECT_TRUE(waitUntil([&] { return !send->listing().isLoading(); }));
    }
    // Chooses and waits until the folder has been read.
    void choose(const std::string& key) {
        // A choice that fails also stops reading, so its result is told by status() and items(),
        // not by the end of this wait.
        send->choose(key, *model);
        EXPECT_TRUE(waitUntil([&] { return !send->isReading(); }));
    }
    [[nodiscard]] std::vector<std::string> shownTitles() const {
        std::vector<std::string> titles;
        for (const auto& owner : send->shownOwners()) {
            titles.push_back(owner.title.value_or("(none)"));
        }
        return titles;
    }
    [[nodiscard]] std::vector<std::string> itemNames() const {
        std::vector<std::string> names;
        for (const auto& item : send->items()) {
            names.push_back(item.name());
        }
        return names;
    }

    // Members are destroyed in reverse order: the reference to the window model goes first, then
    // the model, and the server and folders in the world outlive both.
    World world;
    std::unique_ptr<TessaryModel> model;
    std::shared_ptr<PlexSendModel> send = PlexSendModel::make();
};

TEST_F(PlexSendModelTest, OwnersAreSortedUntitledFirstAndTheSearchIgnoresCaseAndSurroundingSpaces) {
    load();
    ASSERT_TRUE(send->listing().isLoaded());
    // Letter case plays no part in the order: by plain character codes "elsewhere" would come
    // after "The Expanse", as small letters follow capitals.
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"(none)", "Andor", "elsewhere", "The Expanse"}));

    // A search of blanks alone counts as none and shows everyone. The search "e" leaves out Andor,
    // which has no such letter, and also the untitled owner, which has no title to match.
    const std::vector<std::pair<std::string, std::vector<std::string>>> searches{
        {"  \t ", {"(none)", "Andor", "elsewhere", "The Expanse"}},
        {" EXP ", {"The Expanse"}},
        {"e", {"elsewhere", "The Expanse"}},
        {"zzz", {}},
    };
    for (const auto& [search, titles] : searches) {
        send->setSearch(search);
        EXPECT_EQ(shownTitles(), titles) << "search \"" << search << "\"";
    }
    // A show library is asked for with type 2; the film library in the next test asks with type 1.
    EXPECT_EQ(world.server.requests().back().queryValue("type"), "2");
}

TEST_F(PlexSendModelTest, ServersAndLibrariesFallBackOnTheFirstAndLinksOfOneLibraryGiveOneEntry) {
    EXPECT_EQ(PlexSendModel::libraries(send->server(*model)),
              (std::vector<PlexSendModel::Library>{{"1", "TV", "show"}, {"2", "Films", "movie"}}));
    // Neither the server nor the library chosen here is in the settings, as after a removal. The
    // model then answers with the first of each instead of with nothing.
    send->setServerID("removed-server");
    send->setLibraryKey("99");
    EXPECT_EQ(send->server(*model)->id, world.serverID);
    EXPECT_EQ(send->currentLibrary(PlexSendModel::libraries(send->server(*model)))->key, "1");

    send->setLibraryKey("2");
    load();
    ASSERT_EQ(shownTitles(), std::vector<std::string>{"Alien"});
    EXPECT_EQ(world.server.requests().back().queryValue("type"), "1");
}

TEST_F(PlexSendModelTest, LoadsWithoutALibraryATokenOrAnAnswerSayWhy) {
    model->settings().setPlexServers({});
    // With no server there is nothing to ask, so the listing stays idle and reports no failure.
    load();
    EXPECT_TRUE(send->listing().isIdle());

    model->settings().setPlexServers({world.config()});
    // The server is back in the settings but its token is gone, so this load fails for another
    // reason than the one before.
    plexTokenItem(world.serverID).deleteKey();
    load();
    EXPECT_EQ(send->listing(), PlexSendModel::Listing::failed("There's no Plex token for Home in Settings \u2192 Plex."));

    // The token has to be back first, or the load would fail on it again and the scripted 500
    // would never be the cause.
    plexTokenItem(world.serverID).writeKey(world.server.token());
    world.server.script("/library/sections/1/all", ScriptedAnswer{.status = 500});
    load();
    EXPECT_EQ(send->listing(), PlexSendModel::Listing::failed("The Plex server answered with an error (500)."));
    EXPECT_TRUE(send->owners().empty());
}

TEST_F(PlexSendModelTest, ChoosingAShowListsItsEpisodesAndExtrasWithTheirPictures) {
    load();
    choose("100");
    EXPECT_EQ(send->ownerTitle(), "The Expanse");
    EXPECT_EQ(send->localFolder(), world.local / "tv/The Expanse");
    EXPECT_EQ(itemNames(),
              (std::vector<std::string>{"The Expanse - S01E01", "The Expanse - S01E02", "Making Of"}));
    EXPECT_EQ(send->withPicture(), 2U);
    // A file without a picture has its outcome as soon as it is listed, before any send.
    EXPECT_EQ(send->items().back().outcome, Outcome::noPicture());
    EXPECT_EQ(send->status(), std::nullopt);
}

TEST_F(PlexSendModelTest, AChoiceThatCannotBeListedSaysWhyAndKeepsNoFiles) {
    // The show must be in the library when the list is loaded, so that it can be chosen; only its
    // own page is then scripted to come back empty.
    world.server.addItem({.ratingKey = "600", .type = "show", .title = "Gone", .locations = {"/data/tv/Gone"},
                          .section = "1"});
    load();
    world.server.script("/library/metadata/600", ScriptedAnswer{.body = R"({"MediaContainer":{"size":0}})"});
    const std::vector<std::pair<std::string, std::string>> cases{
        {"600", "Plex no longer lists Gone."},
        {"400", "Plex keeps elsewhere outside the folders in Settings \u2192 Plex."},
        {"200", "Choose this computer's folder for TV in Settings \u2192 Plex first."},
        {"300", "No episodes or extras in this show's folder on this computer."},
    };
    for (const auto& [key, message] : cases) {
        // A good choice goes before each bad one. Without it the items would be empty anyway, and
        // the check that they are cleared would prove nothing.
        choose("100");
        choose(key);
        EXPECT_EQ(send->status(), message) << key;
        EXPECT_TRUE(send->items().empty()) << key;
        EXPECT_FALSE(send->isReading()) << key;
    }
}

TEST_F(PlexSendModelTest, AnOverTakenChoiceWritesNeitherItsFilesNorItsFailure) {
    load();
    world.server.script("/library/metadata/100", ScriptedAnswer{.status = 500, .holdUntilReleased = true});
    // Called directly, since the helper would wait for an answer that is held until the release
    // below. The wait after it makes sure the request is really under way before the second choice
    // overtakes it.
    send->choose("100", *model);
    ASSERT_TRUE(waitUntil([&] { return world.server.requestCount("/library/metadata/100") == 1; }));
    choose("200");
    ASSERT_EQ(send->status(), "Choose this computer's folder for TV in Settings \u2192 Plex first.");

    // The answer let go here is a 500. If the first choice still counted, its failure would
    // replace the sentence of the second.
    world.server.http().release();
    EXPECT_TRUE(settled(*model));
    EXPECT_EQ(send->selectedKey(), "200");
    EXPECT_EQ(send->status(), "Choose this computer's folder for TV in Settings \u2192 Plex first.");
    EXPECT_FALSE(send->isReading());
}

TEST_F(PlexSendModelTest, ASendUploadsEachPictureAndReportsItsProgress) {
    load();
    choose("100");
    std::vector<std::size_t> finishedSeen;
    bool registered = false;
    // Runs at each change the model reports, so it sees the states between start and end that a
    // wait could miss.
    QObject::connect(send.get(), &PlexSendModel::changed, [&] {
        finishedSeen.push_back(send->finished());
        if (send->isSending()) {
            registered = registered || model->plexWindowSendCount() == 1;
            send->send(*model); // a second press while sending changes nothing
        }
    });
    send->send(*model);
    // Status is empty after a good choice, so "not sending" alone could also describe the moment
    // before the send.
    ASSERT_TRUE(waitUntil([&] { return send->status() && !send->isSending(); }));

    EXPECT_TRUE(registered);
    EXPECT_EQ(send->status(), "2 sent \u00b7 1 without a picture");
    // Only files with a picture count as finished: three are listed, two have one, so the end is
    // 2.
    EXPECT_EQ(send->finished(), 2U);
    EXPECT_EQ(model->plexWindowSendCount(), 0U);
    // Having seen 1 shows that progress is reported between the uploads and not just at the end.
    EXPECT_NE(std::ranges::find(finishedSeen, 1U), finishedSeen.end());
    EXPECT_EQ(world.server.requestCount("/library/metadata/111/arts"), 1U);
    EXPECT_EQ(world.server.requestCount("/library/metadata/112/arts"), 1U);
}

TEST_F(PlexSendModelTest, ASendStartsOnlyFromAListedChoiceWithAToken) {
    load();
    send->send(*model);
    EXPECT_TRUE(settled(*model));
    EXPECT_FALSE(send->isSending());

    choose("100");
    // Removed only now, as loading the list needs the token. The send is then refused without a
    // sentence of its own.
    plexTokenItem(world.serverID).deleteKey();
    send->send(*model);
    EXPECT_TRUE(settled(*model));
    EXPECT_FALSE(send->isSending());
    EXPECT_EQ(model->plexWindowSendCount(), 0U);
    EXPECT_EQ(send->status(), std::nullopt);
}

TEST_F(PlexSendModelTest, CancellingThePendingSendsStopsTheWindowsSend) {
    load();
    choose("100");
    world.server.script("/library/metadata/111/arts", ScriptedAnswer{.holdUntilReleased = true});
    send->send(*model);
    ASSERT_TRUE(waitUntil([&] { return world.server.requestCount("/library/metadata/111/arts") == 1; }));
    // The model reaches the window's send through its registration, the one plexWindowSendCount()
    // counts. The held upload is not released, so the stop alone must end it.
    model->cancelPendingPlexSends();
    ASSERT_TRUE(waitUntil([&] { return !send->isSending(); }));
    EXPECT_TRUE(send->status()->starts_with("Stopped \u00b7 ")) << *send->status();
    EXPECT_EQ(model->plexWindowSendCount(), 0U);
    send->stopSending(); // after the end: harmless
}

TEST_F(PlexSendModelTest, ASendStoppedByAReloadWritesNothingAndTheNextSendIsTheNewOwners) {
    load();
    choose("100");
    world.server.script("/library/metadata/111/arts", ScriptedAnswer{.holdUntilReleased = true});
    send->send(*model);
    ASSERT_TRUE(waitUntil([&] { return world.server.requestCount("/library/metadata/111/arts") == 1; }));

    load(); // a server added or removed in the settings reloads the list
    EXPECT_FALSE(send->isSending());
    EXPECT_EQ(model->plexWindowSendCount(), 0U);
    // Lets the old upload end late. The waits after it give its result time to arrive, so the
    // empty items and status show that it was dropped.
    world.server.http().release();
    EXPECT_TRUE(settled(*model));
    ASSERT_TRUE(laterTurnsDone());
    EXPECT_TRUE(send->items().empty());
    EXPECT_EQ(send->status(), std::nullopt);

    send->setLibraryKey("2");
    load();
    // The clip and its two local files are added before the film is chosen, because choosing is
    // what reads the folder.
    world.server.addItem({.ratingKey = "510", .type = "clip", .title = "Trailer",
                          .files = {"/data/films/Alien (1979)/Trailer-trailer.mkv"}, .extraOf = "500"});
    world.local.write("films/Alien (1979)/Trailer-trailer.mkv", TestData::read("ffmpeg-stream.mkv"));
    world.local.write("films/Alien (1979)/Trailer-trailer.jpg", TestPictures::make(200, 300, ".jpg"));
    choose("500");
    ASSERT_EQ(itemNames(), std::vector<std::string>{"Trailer-trailer"});
    send->send(*model);
    ASSERT_TRUE(waitUntil([&] { return send->status() && !send->isSending(); }));
    EXPECT_EQ(itemNames(), std::vector<std::string>{"Trailer-trailer"});
    // Episode 112 was next in line when the reload stopped the first send, so no upload for it may
    // ever arrive.
    EXPECT_EQ(world.server.requestCount("/library/metadata/112/arts"), 0U);
}

TEST_F(PlexSendModelTest, OpenPlexSettingsChoosesThePlexTabThenRunsTheAction) {
    int opened = 0;
    model->setOpenSettingsAction([&] {
        // Checked inside the action, as the tab has to be set before the settings open and not
        // merely by the time the call returns.
        EXPECT_EQ(model->settingsSelectedTab(), SettingsTab::plex);
        ++opened;
    });
    model->openPlexSettings();
    EXPECT_EQ(opened, 1);
}

// Passes each request on to a live transport until broken, then throws what no
// layer over it expects.
class BreakingTransport final : public HTTPTransport {
public:
    HTTPResponse send(const HTTPRequest& request, std::stop_token stop) override {
        if (broken) {
            // An int is not a std::exception, so a handler for that type lets it pass on to
            // whatever runs the job.
            throw 42;
        }
        return live_.send(request, stop);
    }
    // Atomic because the test sets it from its own thread while background jobs may read it.
    std::atomic<bool> broken{false};

private:
    CurlTransport live_{PlexClient::transportOptions()};
};

// A send, a choice or a load whose job throws ends as one that failed: the
// window stops sending, reading or loading and says why.
TEST(PlexSendJobFailure, ASendAChoiceOrALoadThatThrowsEndsWithItsSentence) {
    const std::string generic = "Something went wrong in the background. Try again.";
    World world;
    auto transport = std::make_shared<BreakingTransport>();
    TessaryModelSetup setup = world.setup();
    setup.transport = transport;
    TessaryModel model(setup);
    ASSERT_TRUE(settled(model));
    world.configure(model);
    const auto send = PlexSendModel::make();
    send->loadOwners(model);
    ASSERT_TRUE(waitUntil([&] { return send->listing().isLoaded(); }));
    send->choose("100", model);
    ASSERT_TRUE(waitUntil([&] { return !send->isReading(); }));
    ASSERT_EQ(send->withPicture(), 2U);
    // Broken only after a good load and choice, so that there are two pictures to send and a
    // listing to lose.
    transport->broken = true;

    send->send(model);
    // Failed files count as finished too, so the count still reaches 2 although nothing was sent.
    EXPECT_TRUE(waitUntil([&] { return send->finished() == 2U && !send->isSending(); }));
    EXPECT_EQ(model.plexWindowSendCount(), 0U);
    for (const auto& item : send->items()) {
        // The file without a picture was never part of the send and keeps its own outcome.
        if (item.picture) {
            EXPECT_EQ(item.outcome, Outcome::failed(generic)) << item.name();
        }
    }

    send->choose("100", model);
    EXPECT_TRUE(waitUntil([&] { return !send->isReading(); }));
    EXPECT_EQ(send->status(), generic);

    send->loadOwners(model);
    EXPECT_TRUE(waitUntil([&] { return !send->listing().isLoading(); }));
    EXPECT_EQ(send->listing(), PlexSendModel::Listing::failed(generic));
    EXPECT_TRUE(settled(model));
}

} // namespace
} // namespace tessary

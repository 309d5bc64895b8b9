/*
 * Drives the model's Plex server settings from outside: adding, checking, re-addressing and
 * removing servers, searching the network and linking library folders. The fixture owns two fake
 * servers and a scratch folder, and a test builds its model on that folder. The model's work runs
 * in the background, so a test calls a method, waits with settled() and then compares the server
 * list, the token and address fields, the check results and the keyring. Destroying the model and
 * making another on the same folder stands for a restart. The last test needs no server and calls
 * the folder-link rule directly.
 */
#include "ModelTestSupport.hpp"

#include "Plex/PlexError.hpp"
#include "support/FakePlexServer.hpp"
#include "support/Printers.hpp"
#include "support/UDPResponder.hpp"

#include <gtest/gtest.h>

// The Plex servers of the settings against fake servers on 127.0.0.1, with the
// tokens in the test keyring.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::FakePlexServer;
using testing::FakeServer;
using testing::ScratchFolder;
using testing::UDPResponder;

std::string hostAndPort(const FakePlexServer& server) {
    return server.baseURL().substr(std::string_view("http://").size());
}

// A fake server with a TV library of two folders, a film library and a music
// library, which gets no folder link.
void addLibraries(FakePlexServer& server) {
    server.addSection({.key = "1", .title = "TV", .type = "show", .locations = {"/data/tv", "/data/tv2"}});
    server.addSection({.key = "2", .title = "Films", .type = "movie", .locations = {"/data/films"}});
    server.addSection({.key = "3", .title = "Music", .type = "artist", .locations = {"/data/music"}});
}

// Both servers accept the same token, so one server's token can be borrowed for the other. They
// also share the server path /data/tv, so a single folder on disk can be the guess for both.
class PlexServers : public ::testing::Test {
protected:
    PlexServers() {
        home.setIdentity("Home", homeID);
        addLibraries(home);
        den.setIdentity("Den", denID);
        den.addSection({.key = "7", .title = "Kids", .type = "show", .locations = {"/data/tv"}});
    }
    ~PlexServers() override {
        // The keyring outlives a test run by hand: leave nothing behind.
        for (const auto& id : {homeID, denID}) {
            // The try sits inside the loop so that a failure on the first identifier still lets
            // the second be deleted, and nothing is thrown out of the destructor.
            try {
                plexTokenItem(id).deleteKey();
            } catch (const std::exception&) {
            }
        }
    }

    std::unique_ptr<TessaryModel> makeModel(TessaryModelSetup setup) {
        auto model = std::make_unique<TessaryModel>(std::move(setup));
        // Waits for the work begun at construction, so that a test starts from a quiet model.
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(settled(*model));
        return model;
    }
    // Uses the fixture's folder each time, so a second model reads what the first one saved.
    std::unique_ptr<TessaryModel> makeModel() { return makeModel(plexSetupIn(folder)); }

    // Adds with the token field's text and waits until the add has ended.
    static void add(TessaryModel& model, const std::string& address, const std::string& token) {
        // addPlexServer is given only the address and takes the token from this draft, so the
        // draft has to be set first.
        model.setPlexTokenDraft(token);
        model.addPlexServer(address);
        EXPECT_TRUE(settled(model));
        EXPECT_FALSE(model.isAddingPlex());
    }
    // The id must be in the list. The result refers into the model's own list, so look the server
    // up again after the list changes or the model is gone.
    static const PlexServerConfig& server(const TessaryModel& model, const std::string& id) {
        const auto& servers = model.settings().plexServers();
        const auto found = std::ranges::find(servers, id, &PlexServerConfig::id);
        EXPECT_NE(found, servers.end()) << id;
        return *found;
    }
    // Keeps the list's order, which lets a test see that a replaced server stays in its place.
    static std::vector<std::string> ids(const TessaryModel& model) {
        std::vector<std::string> found;
        for (const auto& each : model.settings().plexServers()) {
            found.push_back(each.id);
        }
        return found;
    }

    ScratchFolder folder;
    std::string homeID = freshServerID();
    std::string denID = freshServerID();
    FakePlexServer home{"home-token"};
    FakePlexServer den{"home-token"};
};

TEST_F(PlexServers, AddingStoresTheServerItsTokenAndItsFoldersAndAddingAgainReplacesIt) {
    // This folder ends in /data/tv like the server path, which makes it the guess for that library
    // folder. Nothing on the disk matches /data/tv2 or /data/films.
    folder.folder("volumes/disk/data/tv");
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: plex/media-server\r\nResource-Identifier: " +
                               homeID + "\r\nName: Home\r\nPort: 32400\r\n\r\n";
    const std::string other = "HTTP/1.1 200 OK\r\nContent-Type: plex/media-server\r\nResource-Identifier: "
                              "elsewhere\r\nName: Attic\r\n\r\n";
    // Both answers come from one port, so the search has to tell servers apart by their
    // Resource-Identifier and not by where the answer came from.
    UDPResponder responder({answer, other});
    TessaryModelSetup setup = plexSetupIn(folder);
    // Sends the question to the responder on this computer instead of out to the network.
    setup.plexDiscovery = {.destinations = {"127.0.0.1"}, .port = responder.port()};
    setup.plexDiscoveryTimeout = std::chrono::milliseconds(300);
    auto model = makeModel(setup);
    model->findPlexServers();
    // The search goes on after the call returns: the flag is set at once and drops when the model
    // has settled.
    EXPECT_TRUE(model->isFindingPlex());
    ASSERT_TRUE(settled(*model));
    EXPECT_FALSE(model->isFindingPlex());
    // A busy machine can let the window pass before both loopback answers are
    // read: a search that found fewer is asked again, as a user would.
    for (int again = 0; again < 20 && model->plexFoundServers().size() < 2; ++again) {
        model->findPlexServers();
        ASSERT_TRUE(settled(*model));
    }
    ASSERT_EQ(model->plexFoundServers().size(), 2U);
    EXPECT_EQ(model->plexFoundServers()[0].name, "Attic"); // sorted by name
    EXPECT_EQ(model->plexProblem(), std::nullopt);

    // The add below is given its own address, yet a successful add empties this field along with
    // the token field.
    model->setPlexAddressDraft("typed");
    // The white space around both values must be gone from the stored address and from the stored
    // token.
    add(*model, " " + hostAndPort(home) + " \n", " home-token\n");
    EXPECT_EQ(model->plexProblem(), std::nullopt);
    ASSERT_EQ(ids(*model), std::vector<std::string>{homeID});
    // This refers into the list and is read only before the next add.
    const auto& added = server(*model, homeID);
    EXPECT_EQ(added.name, "Home");
    EXPECT_EQ(added.address, hostAndPort(home)); // as typed, trimmed: not the base address
    // A library with two folders gives two links, in the order of its locations, and the music
    // library gives none.
    const std::vector<PlexFolderLink> links{
        {"1", "TV", "show", "/data/tv", (folder / "volumes/disk/data/tv").string()},
        {"1", "TV", "show", "/data/tv2", std::nullopt},
        {"2", "Films", "movie", "/data/films", std::nullopt},
    };
    EXPECT_EQ(added.folders, links);
    EXPECT_EQ(plexTokenItem(homeID).readKey(), "home-token");
    // The per-server token field is filled with the trimmed token, so it agrees with the keyring.
    EXPECT_EQ(model->plexTokenDrafts().at(homeID), "home-token");
    EXPECT_EQ(model->plexAddressDraft(), "");
    EXPECT_EQ(model->plexTokenDraft(), "");
    // Home is configured now and leaves the list of found servers, while the one not yet added
    // stays.
    ASSERT_EQ(model->plexFoundServers().size(), 1U);
    EXPECT_EQ(model->plexFoundServers()[0].machineIdentifier, "elsewhere");

    // A second server after it; then the first again, renamed, with one folder
    // gone and one chosen by hand: same place, new name and address, the
    // chosen folder kept by its server path.
    add(*model, den.baseURL(), "home-token");
    EXPECT_EQ(ids(*model), (std::vector<std::string>{homeID, denID}));
    // A link is named by its library key and server path joined with a bar, here key 2 and
    // /data/films.
    model->setPlexLocalFolder("/mnt/films", homeID, "2|/data/films");
    // This server reports Home's identifier from another port. The identifier decides that the add
    // replaces an entry instead of appending one.
    FakePlexServer moved{"home-token"};
    moved.setIdentity("Home Server", homeID);
    moved.addSection({.key = "9", .title = "Movies", .type = "movie", .locations = {"/data/films"}});
    add(*model, hostAndPort(moved), "home-token");
    EXPECT_EQ(ids(*model), (std::vector<std::string>{homeID, denID}));
    EXPECT_EQ(server(*model, homeID).name, "Home Server");
    EXPECT_EQ(server(*model, homeID).address, hostAndPort(moved));
    // The library key went from 2 to 9 and its title changed too, so neither could have carried
    // /mnt/films over.
    EXPECT_EQ(server(*model, homeID).folders,
              (std::vector<PlexFolderLink>{{"9", "Movies", "movie", "/data/films", "/mnt/films"}}));

    // The list survives a restart.
    model.reset();
    EXPECT_EQ(ids(*makeModel()), (std::vector<std::string>{homeID, denID}));
}

TEST_F(PlexServers, AnEmptyTokenFieldBorrowsAConfiguredServersToken) {
    auto model = makeModel();
    add(*model, home.baseURL(), "home-token");
    // White space trims to nothing and counts as an empty field.
    add(*model, den.baseURL(), " \n");
    EXPECT_EQ(model->plexProblem(), std::nullopt);
    // The very first request to Den already carries the borrowed token, so no attempt is made
    // without one.
    EXPECT_EQ(den.requests().front().header("X-Plex-Token"), "home-token");
    EXPECT_EQ(plexTokenItem(denID).readKey(), "home-token");
    // The borrowed token becomes Den's own, in its keyring item and in its field.
    EXPECT_EQ(model->plexTokenDrafts().at(denID), "home-token");
}

TEST_F(PlexServers, AFailedAddNamesItsProblemAndChangesNothing) {
    // The server lives only inside the lambda. Its port was free a moment ago and nothing listens
    // there once it is destroyed.
    const auto closedPort = [] {
        FakeServer gone;
        return gone.port();
    }();
    // The first row has both faults, no token and no host, and must report the token: that is
    // looked at before the address. The second row has a token and so reaches the address problem.
    const struct {
        std::string name;
        std::string address;
        std::string token;
        std::string problem;
    } cases[] = {
        {"no token anywhere", "http://", "", "Paste your Plex token first."},
        {"no host", "http://", "home-token", "\u201Chttp://\u201D isn't an address Tessary can use for a Plex server."},
        {"refused token", home.baseURL(), "wrong", "The Plex server didn't accept the token."},
        {"closed port", "127.0.0.1:" + std::to_string(closedPort), "home-token",
         "Tessary couldn't reach the Plex server at 127.0.0.1."},
    };
    // One model runs through the rows, so a failure that left something behind would show in the
    // row after it.
    auto model = makeModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setPlexAddressDraft(c.address);
        add(*model, c.address, c.token);
        EXPECT_EQ(model->plexProblem(), c.problem);
        EXPECT_TRUE(model->settings().plexServers().empty());
        // Both fields keep their text as typed, so the user can correct it and try again.
        EXPECT_EQ(model->plexAddressDraft(), c.address);
        EXPECT_EQ(model->plexTokenDraft(), c.token);
        EXPECT_TRUE(model->plexTokenDrafts().empty());
    }
    EXPECT_EQ(plexTokenItem(homeID).readKey(), std::nullopt);
}

TEST_F(PlexServers, ACheckSaysCheckingThenConnectedAndFollowsAnotherServerAtTheAddress) {
    // Only the last part of /data/tv exists on this disk, and that is enough for a guess.
    folder.folder("volumes/disk/tv");
    auto model = makeModel();
    add(*model, home.baseURL(), "home-token");
    // Collects the result texts as the signal reports them. Repeats in a row are folded into one,
    // since the signal may fire again without a new text; a missing result would appear as
    // "(none)".
    std::vector<std::string> shown;
    QObject::connect(model.get(), &TessaryModel::plexStateChanged, [&] {
        const auto& results = model->plexCheckResults();
        const auto found = results.find(homeID);
        const std::string text = found != results.end() ? found->second : "(none)";
        if (shown.empty() || shown.back() != text) {
            shown.push_back(text);
        }
    });
    model->checkPlexServer(homeID);
    ASSERT_TRUE(settled(*model));
    // No "(none)" comes first: the checking text is already in place when the signal is sent.
    EXPECT_EQ(shown, (std::vector<std::string>{"Checking\u2026", "Connected"}));

    // The address now reaches another machine: the entry keeps its identifier
    // and takes that server's name and libraries; a folder cleared by hand is guessed again.
    model->setPlexLocalFolder(std::nullopt, homeID, "1|/data/tv");
    model->setPlexAddress(den.baseURL(), homeID);
    model->checkPlexServer(homeID);
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(model->plexCheckResults().at(homeID), "Connected, but this address is now a different Plex server.");
    EXPECT_EQ(ids(*model), std::vector<std::string>{homeID});
    EXPECT_EQ(server(*model, homeID).name, "Den");
    // Den's single library replaces the three links Home had, and its key 7 replaces key 1.
    EXPECT_EQ(server(*model, homeID).folders,
              (std::vector<PlexFolderLink>{{"7", "Kids", "show", "/data/tv", (folder / "volumes/disk/tv").string()}}));

    // Here a missing token has its own wording, naming this server's token instead of asking for a
    // first one.
    const struct {
        std::string name;
        std::string address;
        std::string token;
        std::string result;
    } failures[] = {
        {"no token", den.baseURL(), " ", "Paste this server's Plex token."},
        {"unusable address", "http://", "home-token",
         "\u201Chttp://\u201D isn't an address Tessary can use for a Plex server."},
        {"refused token", den.baseURL(), "wrong", "The Plex server didn't accept the token."},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        model->setPlexToken(c.token, homeID);
        model->setPlexAddress(c.address, homeID);
        // The token reaches the keyring in the background, so it has to be written before the
        // check begins.
        ASSERT_TRUE(settled(*model));
        model->checkPlexServer(homeID);
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(model->plexCheckResults().at(homeID), c.result);
        // A failed check leaves the name from the last successful one.
        EXPECT_EQ(server(*model, homeID).name, "Den");
    }

    // Unknown identifiers change nothing.
    const auto before = model->settings().plexServers();
    model->checkPlexServer("unknown");
    model->setPlexAddress("elsewhere", "unknown");
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(model->settings().plexServers(), before);
    EXPECT_EQ(model->plexCheckResults().count("unknown"), 0U);
}

TEST_F(PlexServers, TokensAddressesAndRemovalKeepTheKeyringAndTheFieldsInStep) {
    auto model = makeModel();
    add(*model, home.baseURL(), "home-token");
    model->checkPlexServer(homeID);
    ASSERT_TRUE(settled(*model));

    // Re-addressing trims and clears the check result.
    model->setPlexAddress(" 10.0.0.5:32401 \n", homeID);
    EXPECT_EQ(server(*model, homeID).address, "10.0.0.5:32401");
    // The old result spoke of the old address and must not stand beside the new one.
    EXPECT_EQ(model->plexCheckResults().count(homeID), 0U);

    // A token of spaces and line breaks removes the item and leaves an empty field.
    model->setPlexToken(" \n\t", homeID);
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(plexTokenItem(homeID).readKey(), std::nullopt);
    // The server is still configured, so its field stays present and empty. Removing the server
    // takes the entry away altogether.
    EXPECT_EQ(model->plexTokenDrafts().at(homeID), "");

    // Tokens asked for one after another reach the keyring in that order.
    for (int index = 0; index < 8; ++index) {
        // There is no wait between the calls, so eight writes can be under way together. Were they
        // to overtake one another, an older token could be left in the keyring. The trailing space
        // is trimmed: "token-7 " is stored as "token-7".
        model->setPlexToken("token-" + std::to_string(index) + " ", homeID);
    }
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(plexTokenItem(homeID).readKey(), "token-7");
    EXPECT_EQ(model->plexToken(homeID), "token-7");

    model->removePlexServer(homeID);
    // Removal also deletes the keyring item in the background, so wait before reading it.
    ASSERT_TRUE(settled(*model));
    EXPECT_TRUE(model->settings().plexServers().empty());
    EXPECT_EQ(plexTokenItem(homeID).readKey(), std::nullopt);
    EXPECT_TRUE(model->plexTokenDrafts().empty());
    EXPECT_TRUE(model->plexCheckResults().empty());
}

TEST_F(PlexServers, AKeyringThatRefusesTheTokenIsNamedOnTheAddedServer) {
    TessaryModelSetup setup = plexSetupIn(folder);
    // Puts a store in the keyring's place that reads as white space and refuses to save.
    setup.plexTokenStore = [](const std::string&) { return std::make_unique<RefusingKeyStore>(" \n"); };
    auto model = makeModel(setup);
    EXPECT_EQ(model->plexToken("any"), std::nullopt); // white space only is no token
    add(*model, home.baseURL(), "home-token");
    // The server is kept although its token could not be saved. The token stays in the field and
    // the failure appears as the server's check result.
    EXPECT_EQ(ids(*model), std::vector<std::string>{homeID});
    EXPECT_EQ(model->plexTokenDrafts().at(homeID), "home-token");
    EXPECT_EQ(model->plexCheckResults().at(homeID), "Tessary couldn't save the key to the keyring.");
}

TEST_F(PlexServers, NoServerAnsweringTheSearchIsSaid) {
    // With no answers to give, the responder only records what it receives.
    UDPResponder silent({});
    TessaryModelSetup setup = plexSetupIn(folder);
    setup.plexDiscovery = {.destinations = {"127.0.0.1"}, .port = silent.port()};
    setup.plexDiscoveryTimeout = std::chrono::milliseconds(300);
    auto model = makeModel(setup);
    model->findPlexServers();
    ASSERT_TRUE(settled(*model));
    // One search sends one question to its destination.
    EXPECT_EQ(silent.received().size(), 1U);
    EXPECT_TRUE(model->plexFoundServers().empty());
    EXPECT_EQ(model->plexProblem(), "No Plex servers answered on this network. Add one by its address instead.");
}

TEST_F(PlexServers, TheFolderPickerStartsAtTheLinkAndItsChoiceIsStoredInStandardForm) {
    // A modal panel: it answers before pick returns.
    struct Picker final : FilePicker {
        // Keeps the requests for comparison at the end. An empty answer stands for a cancelled
        // panel.
        std::vector<FilePickerRequest> asked;
        std::optional<std::filesystem::path> answer;
        void pick(const FilePickerRequest& request, Answer reply) override {
            asked.push_back(request);
            reply(answer);
        }
    };
    auto picker = std::make_shared<Picker>();
    // These refer into the picker the model also holds, so setting answer here changes what the
    // next pick returns.
    auto& asked = picker->asked;
    auto& answer = picker->answer;
    auto model = makeModel(plexSetupIn(folder));
    model->setFilePicker(picker);
    add(*model, home.baseURL(), "home-token");
    const std::string link = "2|/data/films";

    // The standard form drops "." and the final slash and lets "old/.." cancel out, leaving
    // /mnt/disk/films. The folder does not have to exist.
    answer = "/mnt/./disk/old/../films/";
    model->choosePlexLocalFolder(homeID, link);
    // Index 2 is the film folder, after the two folders of the TV library.
    EXPECT_EQ(server(*model, homeID).folders[2].localPath, "/mnt/disk/films");
    // Cancelling keeps the folder chosen before.
    answer.reset();
    model->choosePlexLocalFolder(homeID, link);
    EXPECT_EQ(server(*model, homeID).folders[2].localPath, "/mnt/disk/films");
    // No link has this name, yet the panel still opens, with a message that names no server path.
    model->choosePlexLocalFolder(homeID, "2|/elsewhere");

    ASSERT_EQ(asked.size(), 3U);
    const std::string message = "Choose the folder on this computer that Plex calls /data/films.";
    // The first request has no start folder because the link had none yet.
    const FilePickerRequest expected{.message = message, .choose = FilePickerRequest::Choose::folder, .prompt = "Choose"};
    EXPECT_EQ(asked[0], expected);
    FilePickerRequest startingThere = expected;
    startingThere.startFolder = "/mnt/disk/films";
    EXPECT_EQ(asked[1], startingThere);
    EXPECT_EQ(asked[2].message, "Choose the folder on this computer that Plex calls this library's folder.");

    // A folder whose name is not UTF-8 is kept byte for byte, across a restart.
    answer = std::filesystem::path("/mnt/caf\xE9");
    model->choosePlexLocalFolder(homeID, link);
    EXPECT_EQ(server(*model, homeID).folders[2].localPath, "/mnt/caf\xE9");
    model.reset();
    model = makeModel();
    EXPECT_EQ(ids(*model), std::vector<std::string>{homeID});
    EXPECT_EQ(server(*model, homeID).folders[2].localPath, "/mnt/caf\xE9");
}

// A library folder guessed on a disk whose name is not UTF-8 needs no typing;
// the list holding it must go on being saved as servers come and go.
TEST_F(PlexServers, AGuessedFolderWhoseNameIsNotUTF8IsKeptAndTheListStillSaves) {
    // The guess is taken for both servers, since each has a library at /data/tv.
    const auto guessed = folder.folder("volumes/Caf\xE9/data/tv").string();
    auto model = makeModel();
    add(*model, home.baseURL(), "home-token");
    ASSERT_EQ(server(*model, homeID).folders.at(0).localPath, guessed);
    add(*model, den.baseURL(), "home-token");
    // Changing an address saves the list again, this time with two entries holding the odd folder
    // name.
    model->setPlexAddress(" 10.0.0.9:32400 ", denID);

    model.reset();
    model = makeModel();
    EXPECT_EQ(ids(*model), (std::vector<std::string>{homeID, denID}));
    EXPECT_EQ(server(*model, homeID).folders.at(0).localPath, guessed);
    EXPECT_EQ(server(*model, denID).address, "10.0.0.9:32400");
    EXPECT_EQ(server(*model, denID).folders.at(0).localPath, guessed);

    // Removing a server is another save, and it must leave the remaining entry's folder intact.
    model->removePlexServer(denID);
    ASSERT_TRUE(settled(*model));
    model.reset();
    model = makeModel();
    EXPECT_EQ(ids(*model), std::vector<std::string>{homeID});
    EXPECT_EQ(server(*model, homeID).folders.at(0).localPath, guessed);
}

TEST(PlexFolderLinks, OnlyShowAndFilmLibrariesGetLinksThatKeepOrGuessTheirFolders) {
    ScratchFolder folder;
    const auto volumes = folder.folder("volumes");
    folder.folder("volumes/b-disk/media/tv");
    // For /srv/media/tv the folder on b-disk matches the two parts media/tv and this one only tv,
    // so b-disk wins although a-disk comes first by name.
    folder.folder("volumes/a-disk/tv"); // shorter tails lose to longer ones on any volume
    folder.folder("volumes/c-disk/films");
    folder.folder("volumes/caf\xE9/kids"); // a disk named on another system
    // Types are compared exactly, so "Movie" gets no link while "movie" does. A library without
    // locations adds nothing. Two libraries share /srv/anime, and both get a link for it.
    const std::vector<PlexLibrary> libraries{
        {.key = "1", .title = "TV", .type = "show", .locations = {"/srv/media/tv", "/srv/anime"}},
        {.key = "2", .title = "Films", .type = "movie", .locations = {"/srv/films"}},
        {.key = "3", .title = "Music", .type = "artist", .locations = {"/srv/music"}},
        {.key = "4", .title = "Home videos", .type = "Movie", .locations = {"/srv/films"}},
        {.key = "5", .title = "Also anime", .type = "show", .locations = {"/srv/anime"}},
        {.key = "6", .title = "Kids", .type = "show", .locations = {"/srv/kids"}},
        {.key = "7", .title = "Empty", .type = "show", .locations = {}},
    };
    // Old links are matched by server path alone, so key 99 still passes its folder on to
    // libraries 1 and 5. Where two old links share a path the first one counts, giving
    // /chosen/anime and not /second/anime. A path that no library has any more, /srv/gone, is
    // dropped even though its folder was chosen.
    const std::vector<PlexFolderLink> old{
        {"99", "Old", "show", "/srv/anime", "/chosen/anime"},
        {"98", "Old", "show", "/srv/anime", "/second/anime"},
        {"1", "TV", "show", "/srv/media/tv", std::nullopt}, // cleared: guessed again
        {"1", "TV", "show", "/srv/gone", "/chosen/gone"},
    };
    // Links follow the order of the libraries and, within a library, the order of its locations.
    const std::vector<PlexFolderLink> expected{
        {"1", "TV", "show", "/srv/media/tv", (volumes / "b-disk/media/tv").string()},
        {"1", "TV", "show", "/srv/anime", "/chosen/anime"},
        {"2", "Films", "movie", "/srv/films", (volumes / "c-disk/films").string()},
        {"5", "Also anime", "show", "/srv/anime", "/chosen/anime"},
        {"6", "Kids", "show", "/srv/kids", (volumes / "caf\xE9/kids").string()},
    };
    // The last argument lists the folders under which disks are looked for.
    EXPECT_EQ(TessaryModel::plexFolderLinks(libraries, old, {volumes}), expected);
}

} // namespace
} // namespace tessary

/*
 * Checks the advice that PlexRefreshCheck::whatToTagFirst gives for a film, an episode, a season
 * or a show: a sentence naming what still lacks its NFO, or nothing when all is in place. The
 * answer comes from two sides that each test sets up to match: NFO files in a scratch folder, and
 * the season and episode lists of a fake Plex server. A folder link joins them by turning a server
 * path into a path under the scratch folder. Tests write further NFOs between checks, so the order
 * of their statements decides which files each check finds.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Network/CurlTransport.hpp"
#include "Plex/PlexError.hpp"
#include "Plex/PlexRefreshCheck.hpp"
#include "support/FakePlexServer.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using testing::FakePlexServer;
using testing::ScratchFolder;
using testing::ScriptedAnswer;
using Level = PlexExtraOwner::Level;

const std::string root = "/srv/tv";
// Lies under root, so with the fixture's link this folder maps to "Severance" in the scratch
// folder, the same folder the NFOs are written to.
const std::string showLocation = root + "/Severance";

class PlexRefreshCheckTest : public ::testing::Test {
protected:
    PlexRefreshCheckTest() {
        // The scratch folder itself stands for root: "/srv/tv/Severance/tvshow.nfo" on the server
        // is "Severance/tvshow.nfo" in it.
        link = PlexFolderLink{.libraryKey = "2", .libraryTitle = "TV", .libraryType = "show", .serverPath = root,
                              .localPath = local.path().string()};
    }

    // An episode item whose file lies under the show folder; its NFO is written when asked.
    PlexItem episode(const std::string& key, const std::string& relative, bool withNFO,
                     std::optional<std::string> title = "Half Loop") {
        if (withNFO) {
            // For "Season 1/Severance - S01E01.mkv" this writes "Severance/Season 1/Severance -
            // S01E01.nfo", beside where the video would be. The video itself isn't created, so the
            // checks work from the server's file path alone.
            std::filesystem::path nfo = "Severance/" + relative;
            local.write(nfo.replace_extension(".nfo"), "<episodedetails/>");
        }
        return PlexItem{.ratingKey = key, .title = std::move(title), .index = 1, .files = {showLocation + "/" + relative}};
    }

    void addEpisodeToServer(const PlexItem& item, const std::string& season) {
        // Copies the item's files, so an episode that the check learns of from the server maps to
        // the same NFO that episode() wrote or left out.
        server.addItem({.ratingKey = item.ratingKey, .type = "episode", .title = item.title, .files = item.files,
                        .parent = season});
    }

    [[nodiscard]] std::optional<std::string> check(const PlexExtraOwner& owner) const {
        // Each check gets a new client, while the transport is shared across the test.
        const PlexClient client(server.baseURL(), server.token(), transport);
        return PlexRefreshCheck::whatToTagFirst(owner, link, client, LocalFileAccessGateway{});
    }

    PlexItem showItem{.ratingKey = "100", .title = "Severance", .locations = {showLocation}};
    ScratchFolder local;
    PlexFolderLink link;
    FakePlexServer server;
    std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>(PlexClient::transportOptions());
};

TEST_F(PlexRefreshCheckTest, FilmIsReadyWithEitherNFOAndEveryFileCounts) {
    // Moves the link's server side to the films, so "/srv/films/Heat (1995)" maps to "Heat (1995)"
    // in the scratch folder.
    link.serverPath = "/srv/films";
    const std::string film = "/srv/films/Heat (1995)/";
    local.write("Heat (1995)/movie.nfo", "<movie/>");
    local.write("Collateral (2004)/Collateral (2004).nfo", "<movie/>");
    // Only the first of the two parts gets an NFO. The case below with cd1 and cd2 still expects
    // advice, so one tagged part doesn't make the film ready.
    local.write("Alien (1979)/Alien (1979) - cd1.nfo", "<movie/>");
    const auto filmOwner = [](std::vector<std::string> files, std::optional<std::string> title) {
        return PlexExtraOwner{.level = Level::film,
                              .item = PlexItem{.ratingKey = "7", .title = std::move(title), .files = std::move(files)}};
    };
    const struct {
        std::string name;
        PlexExtraOwner owner;
        std::optional<std::string> advice;
    } cases[] = {
        {"only movie.nfo", filmOwner({film + "Heat (1995).mkv"}, "Heat"), std::nullopt},
        {"only its own NFO", filmOwner({"/srv/films/Collateral (2004)/Collateral (2004).mkv"}, "Collateral"),
         std::nullopt},
        {"second part lacks an NFO",
         filmOwner({"/srv/films/Alien (1979)/Alien (1979) - cd1.mkv", "/srv/films/Alien (1979)/Alien (1979) - cd2.mkv"},
                   "Alien"),
         "save Alien first: it has no NFO"},
        {"no file", filmOwner({}, "Alien"), "save Alien first: it has no NFO"},
        {"outside the link", filmOwner({"/elsewhere/Heat (1995)/Heat (1995).mkv"}, "Heat"),
         "save Heat first: it has no NFO"},
        {"untitled", filmOwner({"/srv/films/Nope/Nope.mkv"}, std::nullopt), "save the film first: it has no NFO"},
        {"empty title", filmOwner({"/srv/films/Nope/Nope.mkv"}, ""), "save  first: it has no NFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.owner), c.advice);
    }
    // A film is judged from the owner's own files and the local folder, so no case may cost a
    // request.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PlexRefreshCheckTest, EpisodeAdviceNamesTheEpisodeBeforeTheShow) {
    // Writes its NFO at once, before any check runs; the other two episodes stay without one.
    const auto ready = episode("111", "Season 1/Severance - S01E01.mkv", true);
    const auto bare = episode("112", "Season 1/Severance - S01E02.mkv", false);
    const auto untitled = episode("113", "Season 1/Severance - S01E03.mkv", false, std::nullopt);
    const auto owner = [&](const PlexItem& item) {
        return PlexExtraOwner{.level = Level::episode, .item = item, .show = showItem};
    };
    EXPECT_EQ(check(owner(ready)), "save Severance first: there's no tvshow.nfo");
    // Both the episode's NFO and tvshow.nfo are missing here, and only the episode is named: the
    // show comes up once the episode itself is ready.
    EXPECT_EQ(check(owner(bare)), "save Half Loop first: it has no NFO");
    EXPECT_EQ(check(owner(untitled)), "save its episode first: it has no NFO");

    local.write("Severance/tvshow.nfo", "<tvshow/>");
    EXPECT_EQ(check(owner(ready)), std::nullopt);
    EXPECT_EQ(check(owner(bare)), "save Half Loop first: it has no NFO");
    // tvshow.nfo is on disk by now, but without a show item there is no location to look for it
    // in, so it counts as missing and the wording falls back to "the show".
    EXPECT_EQ(check(PlexExtraOwner{.level = Level::episode, .item = ready, .show = std::nullopt}),
              "save the show first: there's no tvshow.nfo");
}

TEST_F(PlexRefreshCheckTest, SeasonAndShowCountTheirEpisodesAndNameTheMissingTVShowNFO) {
    server.addItem({.ratingKey = "100", .type = "show", .title = "Severance", .locations = {showLocation}, .section = "2"});
    server.addItem({.ratingKey = "101", .type = "season", .title = "Season 1", .index = 1, .parent = "100"});
    server.addItem({.ratingKey = "102", .type = "season", .index = 2, .parent = "100"});
    addEpisodeToServer(episode("111", "Season 1/Severance - S01E01.mkv", true), "101");
    addEpisodeToServer(episode("112", "Season 1/Severance - S01E02.mkv", false), "101");
    // Adds 121, 122 and 123 to the season, none with an NFO.
    for (int n = 1; n <= 3; ++n) {
        addEpisodeToServer(episode("12" + std::to_string(n), "Season 2/Severance - S02E0" + std::to_string(n) + ".mkv",
                                   false),
                           "102");
    }
    // An episode without a file has no place for an NFO and counts as lacking one. It brings this
    // season to 3 + 1 = 4.
    server.addItem({.ratingKey = "129", .type = "episode", .title = "No file", .parent = "102"});
    const PlexExtraOwner season1{.level = Level::season, .item = {.ratingKey = "101", .title = "Season 1"}, .show = showItem};
    // Left without a title, so the advice has to say "the season".
    const PlexExtraOwner season2{.level = Level::season, .item = {.ratingKey = "102"}, .show = showItem};
    const PlexExtraOwner wholeShow{.level = Level::show, .item = showItem, .show = showItem};

    EXPECT_EQ(check(season1), "save the rest of Season 1 first: 1 episode has no NFO and there's no tvshow.nfo");
    EXPECT_EQ(check(season2), "save the rest of the season first: 4 episodes have no NFO and there's no tvshow.nfo");
    // Sums over both seasons: 1 from the first and 4 from the second.
    EXPECT_EQ(check(wholeShow), "save the rest of Severance first: 5 episodes have no NFO and there's no tvshow.nfo");

    // Only the show's first Location is where Plex reads it.
    local.write("Other/tvshow.nfo", "<tvshow/>");
    // Puts the folder that has a tvshow.nfo second, so the advice must stay as it was for season1.
    PlexItem twoLocations = showItem;
    twoLocations.locations = {showLocation, root + "/Other"};
    EXPECT_EQ(check({.level = Level::season, .item = {.ratingKey = "101", .title = "Season 1"}, .show = twoLocations}),
              "save the rest of Season 1 first: 1 episode has no NFO and there's no tvshow.nfo");

    local.write("Severance/tvshow.nfo", "<tvshow/>");
    EXPECT_EQ(check(season1), "save the rest of Season 1 first: 1 episode has no NFO");
    // Without a folder on this computer every NFO is missing.
    link.localPath.reset();
    // Episode 111, whose NFO is still on disk, now counts too, which raises the number from 1 to
    // 2, and tvshow.nfo is reported missing again.
    EXPECT_EQ(check(season1), "save the rest of Season 1 first: 2 episodes have no NFO and there's no tvshow.nfo");
}

TEST_F(PlexRefreshCheckTest, ShowWithoutSeasonsNeedsOnlyItsTVShowNFOAndFailuresPassUnchanged) {
    server.addItem({.ratingKey = "100", .type = "show", .title = "Severance", .locations = {showLocation}, .section = "2"});
    const PlexExtraOwner wholeShow{.level = Level::show, .item = showItem, .show = showItem};
    // The server lists no seasons for this show, so there are no episodes to count and the advice
    // takes its short form without "the rest of".
    EXPECT_EQ(check(wholeShow), "save Severance first: there's no tvshow.nfo");
    local.write("Severance/tvshow.nfo", "<tvshow/>");
    EXPECT_EQ(check(wholeShow), std::nullopt);

    PlexItem outside = showItem;
    // Not under the link's server path, so it maps to no local folder, and the tvshow.nfo written
    // above doesn't help.
    outside.locations = {"/elsewhere/Severance"};
    EXPECT_EQ(check({.level = Level::show, .item = outside, .show = outside}),
              "save Severance first: there's no tvshow.nfo");

    // Makes the request for the show's seasons fail. The same check passed just above, so the
    // error can only come from this answer.
    server.script("/library/metadata/100/children", ScriptedAnswer{.status = 500});
    try {
        (void)check(wholeShow);
        FAIL() << "no error";
    } catch (const PlexError& error) {
        // The check must let the client's error through as it is, neither wrapping it nor turning
        // it into advice.
        EXPECT_EQ(error, PlexError::http(500));
    }
}

} // namespace
} // namespace tessary

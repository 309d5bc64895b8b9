/*
 * Checks the two steps that pair local videos with items on a Plex server. PlexSendList::items
 * walks a local folder and makes a row for each episode or extra, with its server path, picture
 * and outcome. PlexOwnerIndex takes such rows and finds the matching server item, or the episode,
 * season and show that could own an extra. The list tests use only a scratch folder, while the
 * index tests build their rows by hand and count the fake server's requests to prove that fetched
 * lists are reused.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Network/CurlTransport.hpp"
#include "Plex/PlexOwnerIndex.hpp"
#include "Plex/PlexSendList.hpp"
#include "support/FakePlexServer.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tessary {
namespace {

using testing::FakePlexServer;
using testing::ScratchFolder;
using Kind = PlexSendItem::Kind;
using Level = PlexExtraOwner::Level;
using Outcome = PlexSendItem::Outcome;

class PlexSendListTest : public ::testing::Test {
protected:
    [[nodiscard]] PlexFolderLink link(const std::string& type = "show") const {
        // The server path ends in a slash and the local one doesn't. The expected paths have a
        // single slash at the join, as in "/data/lib/Show", so the mapping has to cope with both
        // forms.
        return {.libraryKey = "2", .libraryTitle = "Library", .libraryType = type, .serverPath = "/data/lib/",
                .localPath = (local / "lib").string()};
    }
    [[nodiscard]] std::vector<PlexSendItem> list(const std::string& folder,
                                                 std::optional<std::string> prefix = std::nullopt) const {
        return PlexSendList::items(local / "lib" / folder, link(), prefix, LocalFileAccessGateway{});
    }
    // Keeps the order of the rows, so comparing the names also checks the sorting.
    static std::vector<std::string> names(const std::vector<PlexSendItem>& items) {
        std::vector<std::string> found;
        for (const auto& item : items) found.push_back(item.localURL.filename().string());
        return found;
    }

    ScratchFolder local;
};

TEST_F(PlexSendListTest, ListsTheEpisodesOfAShowFolderWithTheirPictures) {
    local.write("lib/Show/Season 01/Show - S01E01.mkv");
    local.write("lib/Show/Season 01/Show - S01E01-fanart.jpg");
    local.write("lib/Show/Season 01/Show - S01E02.mkv");
    // Hidden by its leading dot, as is the folder on the next line. Neither file may appear among
    // the rows, though both have episode names.
    local.write("lib/Show/Season 01/.Show - S01E03.mkv");
    local.write("lib/Show/.hidden/Show - S01E04.mkv");
    const auto rows = list("Show");
    const std::vector<PlexSendItem> expected{
        {.localURL = local / "lib/Show/Season 01/Show - S01E01.mkv",
         .serverPath = "/data/lib/Show/Season 01/Show - S01E01.mkv",
         .kind = Kind::episode,
         .picture = local / "lib/Show/Season 01/Show - S01E01-fanart.jpg",
         .seasonNumber = 1,
         .episodeNumber = 1,
         .inSeasonFolder = true,
         .outcome = Outcome::waiting()},
        {.localURL = local / "lib/Show/Season 01/Show - S01E02.mkv",
         .serverPath = "/data/lib/Show/Season 01/Show - S01E02.mkv",
         .kind = Kind::episode,
         .picture = std::nullopt,
         .seasonNumber = 1,
         .episodeNumber = 2,
         .inSeasonFolder = true,
         .outcome = Outcome::noPicture()},
    };
    // Compares whole rows, so a wrong season number or outcome fails as surely as a wrong path.
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rows.front().name(), "Show - S01E01");

    // Without a folder on this computer nothing maps to the server.
    auto unlinked = link();
    unlinked.localPath.reset();
    EXPECT_TRUE(PlexSendList::items(local / "lib/Show", unlinked, std::nullopt, LocalFileAccessGateway{}).empty());
    // A folder that doesn't exist gives an empty list, not an error.
    EXPECT_TRUE(list("Missing").empty());
}

TEST_F(PlexSendListTest, PictureNamesRunFromTheMostFittingAndTheFirstFoundIsTaken) {
    // The ending after the name ranks first and the extension second: all "-fanart" names, then
    // the plain ones, then "-thumb", each as jpg, jpeg, png. Extras have no "-fanart" names.
    EXPECT_EQ(PlexSendList::pictureNames("E", Kind::episode),
              (std::vector<std::string>{"E-fanart.jpg", "E-fanart.jpeg", "E-fanart.png", "E.jpg", "E.jpeg", "E.png",
                                        "E-thumb.jpg", "E-thumb.jpeg", "E-thumb.png"}));
    EXPECT_EQ(PlexSendList::pictureNames("X", Kind::extra),
              (std::vector<std::string>{"X.jpg", "X.jpeg", "X.png", "X-thumb.jpg", "X-thumb.jpeg", "X-thumb.png"}));

    local.write("lib/Show/Season 01/Show - S01E01.mkv");
    local.write("lib/Show/Season 01/Show - S01E01.jpg");
    local.write("lib/Show/Season 01/Show - S01E01-fanart.png");
    local.write("lib/Show/Featurettes/Clip.mkv");
    local.write("lib/Show/Featurettes/Clip-thumb.jpg");
    local.write("lib/Show/Featurettes/Clip.png");
    local.write("lib/Show/Featurettes/Clip.jpeg");
    const auto rows = list("Show");
    ASSERT_EQ(rows.size(), 2U);
    // The plain .jpg exists too, but a "-fanart" name wins even as a png, the last of its
    // extensions.
    EXPECT_EQ(rows[0].picture, local / "lib/Show/Season 01/Show - S01E01-fanart.png");
    // Three pictures fit this clip. The plain names come before "-thumb", and among them jpeg
    // comes before png.
    EXPECT_EQ(rows[1].picture, local / "lib/Show/Featurettes/Clip.jpeg");
    EXPECT_EQ(rows[1].kind, Kind::extra);
    EXPECT_FALSE(rows[1].inSeasonFolder);
}

TEST_F(PlexSendListTest, VideoExtensionsInAnyCaseAndFileManagerOrderWithEpisodesFirst) {
    local.write("lib/Show/Season 02/Show - S02E01.MKV");
    local.write("lib/Show/Season 02/Show - S02E02.Mp4");
    // Not among the names expected below, nor is the .webm after it: these two extensions are left
    // out, while .MKV and .Mp4 count whatever their case.
    local.write("lib/Show/Season 02/Show - S02E03.ts");
    local.write("lib/Show/Season 02/Show - S02E04.webm");
    local.write("lib/Show/Featurettes/Clip 10.mkv");
    local.write("lib/Show/Featurettes/Clip 2.mkv");
    local.write("lib/Show/Zzz/Season 01/Show - S01E01.mkv");
    // Episodes come before extras, although "Featurettes" sorts before "Season 02". Among the
    // episodes the folder path decides, not the season number, so S01E01 under "Zzz" follows
    // season 2. Numbers in names compare by value, which puts "Clip 2" before "Clip 10".
    EXPECT_EQ(names(list("Show")), (std::vector<std::string>{"Show - S02E01.MKV", "Show - S02E02.Mp4",
                                                             "Show - S01E01.mkv", "Clip 2.mkv", "Clip 10.mkv"}));
}

TEST_F(PlexSendListTest, AFilmFolderWithThePrefixLeavesOutTheFilmAndOtherNames) {
    local.write("lib/Heat (1995)/Heat (1995).mkv");
    local.write("lib/Heat (1995)/Heat (1995)-trailer.mkv");
    local.write("lib/Heat (1995)/Heat (1995)-trailer.jpg");
    local.write("lib/Heat (1995)/Other-trailer.mkv");
    // With the prefix "Heat (1995)", the film's own file is left out because nothing follows the
    // prefix in its name, and "Other-trailer" because it doesn't start with it.
    const auto rows = PlexSendList::items(local / "lib/Heat (1995)", link("movie"), "Heat (1995)", LocalFileAccessGateway{});
    EXPECT_EQ(names(rows), std::vector<std::string>{"Heat (1995)-trailer.mkv"});
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].outcome, Outcome::waiting());
}

class PlexOwnerIndexTest : public ::testing::Test {
protected:
    PlexOwnerIndexTest() {
        server.addSection({.key = "2", .title = "TV", .type = "show", .locations = {"/data/tv"}});
        server.addItem({.ratingKey = "100", .type = "show", .title = "Show", .locations = {show}, .section = "2"});
        for (int season = 1; season <= 2; ++season) {
            // Keys are built by appending digits: season 2 is "102" and its first episode "1021".
            // The tests below rely on this to tell from a key which item was found.
            const std::string key = "10" + std::to_string(season);
            server.addItem({.ratingKey = key, .type = "season", .index = season, .parent = "100"});
            for (int episode = 1; episode <= 2; ++episode) {
                server.addItem({.ratingKey = key + std::to_string(episode), .type = "episode", .index = episode,
                                .files = {episodePath(season, episode)}, .parent = key});
            }
        }
        // The accent is stored as a plain e followed by a combining mark.
        // FindLooksThroughTheRowsSeasonFirstAndFetchesEachListOncePerPass asks for the same name
        // with the single character instead.
        server.addItem({.ratingKey = "300", .type = "clip", .files = {show + "/Season 1/Behinde\u0301.mkv"}, .extraOf = "1011"});
    }

    static std::string episodePath(int season, int episode) {
        // The zeros are literal text, so this only gives two-digit numbers for seasons and
        // episodes below 10.
        return show + "/Season " + std::to_string(season) + "/Show - S0" + std::to_string(season) + "E0" +
               std::to_string(episode) + ".mkv";
    }
    [[nodiscard]] PlexOwnerIndex index(bool isShow = true) const {
        // Each call makes a separate index whose owner is item 100, both for shows and for films;
        // only isShow differs.
        return PlexOwnerIndex{.client = PlexClient(server.baseURL(), server.token(), transport),
                              .owner = PlexItem{.ratingKey = "100", .title = "Show", .locations = {show}},
                              .isShow = isShow};
    }
    static PlexSendItem row(Kind kind, std::string path, std::optional<std::int64_t> season,
                            std::optional<std::int64_t> episode, bool inSeasonFolder = true) {
        // Every row has the same local path, so a match can't come from it; the server path and
        // the numbers have to do the work.
        return {.localURL = "/local/x.mkv", .serverPath = std::move(path), .kind = kind, .seasonNumber = season,
                .episodeNumber = episode, .inSeasonFolder = inSeasonFolder};
    }
    static std::vector<std::pair<Level, std::string>> levels(const std::vector<PlexExtraOwner>& owners) {
        std::vector<std::pair<Level, std::string>> found;
        for (const auto& owner : owners) found.emplace_back(owner.level, owner.item.ratingKey);
        return found;
    }

    static inline const std::string show = "/data/tv/Show";
    FakePlexServer server;
    std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>(PlexClient::transportOptions());
};

TEST_F(PlexOwnerIndexTest, OwnersRunFromTheNearestFound) {
    auto shows = index();
    const std::string clip = show + "/Season 1/Extras/Clip.mkv";
    // The owners come nearest first, and the row's numbers pick them: season 1, episode 2 leads to
    // 1012, then its season, then the show.
    EXPECT_EQ(levels(shows.owners(row(Kind::extra, clip, 1, 2))),
              (std::vector<std::pair<Level, std::string>>{{Level::episode, "1012"}, {Level::season, "101"}, {Level::show, "100"}}));
    // Season 1 has no episode 3, so the list starts at the season instead of coming back empty.
    EXPECT_EQ(levels(shows.owners(row(Kind::extra, clip, 1, 3))),
              (std::vector<std::pair<Level, std::string>>{{Level::season, "101"}, {Level::show, "100"}}));
    // Outside a season folder the numbers are ignored: 1 and 2 would match an episode, yet only
    // the show is offered.
    EXPECT_EQ(levels(shows.owners(row(Kind::extra, show + "/Clip.mkv", 1, 2, false))),
              (std::vector<std::pair<Level, std::string>>{{Level::show, "100"}}));
    auto films = index(false);
    EXPECT_EQ(levels(films.owners(row(Kind::extra, clip, 1, 2))),
              (std::vector<std::pair<Level, std::string>>{{Level::film, "100"}}));
    // The three show lookups share one fetch of the season list, and the film lookup adds none.
    EXPECT_EQ(server.requestCount("/library/metadata/100/children"), 1U);
}

TEST_F(PlexOwnerIndexTest, FindLooksThroughTheRowsSeasonFirstAndFetchesEachListOncePerPass) {
    auto shows = index();
    // A baseline, so that the checks below count only the requests made by find.
    const std::size_t before = server.requests().size();
    EXPECT_EQ(shows.find(row(Kind::episode, episodePath(2, 1), 2, 1)), "1021");
    auto log = server.requests();
    // Two requests are enough: the show's seasons, then the episodes of season 2. Season 1 isn't
    // fetched, because the row's season number is followed first.
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before + 1].path, "/library/metadata/102/children");

    for (int episode = 1; episode <= 2; ++episode) {
        // The trailing slash isn't part of the server's path, so the match has to disregard it.
        EXPECT_EQ(shows.find(row(Kind::episode, episodePath(1, episode) + "/", 1, episode)), "101" + std::to_string(episode));
    }
    EXPECT_EQ(server.requestCount("/library/metadata/100/children"), 1U);
    EXPECT_EQ(server.requestCount("/library/metadata/101/children"), 1U);
    // Starts a new pass: the next find has to ask for the season list again, which raises its
    // count from 1 to 2.
    shows.emptyCaches();
    EXPECT_EQ(shows.find(row(Kind::episode, episodePath(1, 1), 1, 1)), "1011");
    EXPECT_EQ(server.requestCount("/library/metadata/100/children"), 2U);

    // Composition does not matter, letter case does.
    EXPECT_EQ(shows.find(row(Kind::extra, show + "/Season 1/Behind\u00E9.mkv", 1, 1)), "300");
    EXPECT_EQ(shows.find(row(Kind::extra, show + "/Season 1/BEHIND\u00E9.mkv", 1, 1)), std::nullopt);
    // The numbers point to episode 1011, but its path differs in case. Numbers only guide the
    // search; the path decides the match.
    EXPECT_EQ(shows.find(row(Kind::episode, show + "/Season 1/show - s01e01.mkv", 1, 1)), std::nullopt);
}

} // namespace
} // namespace tessary

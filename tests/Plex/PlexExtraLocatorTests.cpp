/*
 * Pins down how PlexExtraLocator gets from a file's path on the server to the Plex items that may
 * own it, and from those to the extra, episode or film itself. Most tests fill a FakePlexServer
 * with libraries and items, run a lookup through a PlexClient over libcurl, and compare both the
 * answer and the exact list of requests. The request log keeps growing during a test, so a test
 * notes its length before a call and looks only at what came later. A change in the order or
 * number of server calls therefore fails here even when the answer stays right.
 */
#include "Network/CurlTransport.hpp"
#include "Plex/PlexError.hpp"
#include "Plex/PlexExtraLocator.hpp"
#include "support/FakePlexServer.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using testing::FakePlexItem;
using testing::FakePlexServer;
using testing::LoggedRequest;
using testing::ScriptedAnswer;
using Level = PlexExtraOwner::Level;

// The folder name carries a year and an id tag beside the title, while the searches expected below
// ask for the title alone.
const std::string show = "/data/tv/Severance (2022) {tvdb-371980}";

// This root ends in a slash and the one of filmLink does not, so both spellings go through the
// path matching. A folder such as /data/tvx shares the first letters of this root and still has to
// count as outside.
const PlexFolderLink tvLink{.libraryKey = "2",
                            .libraryTitle = "TV Shows",
                            .libraryType = "show",
                            .serverPath = "/data/tv/"};
const PlexFolderLink filmLink{.libraryKey = "1",
                              .libraryTitle = "Films",
                              .libraryType = "movie",
                              .serverPath = "/data/films"};

// Season and series stay unset unless given. That lets a test choose whether a number comes from
// here or from the ParentRef inside the kind, and whether there is a series title to search for.
MediaMetadata metadata(MediaKind kind, std::optional<std::int64_t> season = std::nullopt,
                       std::optional<std::string> series = std::nullopt) {
    MediaMetadata result;
    result.kind = std::move(kind);
    if (season) result.season = SeasonMetadata{.number = *season, .title = "Season"};
    if (series) result.collection = CollectionMetadata{.isFilmCollection = false, .title = *series};
    return result;
}

// Both numbers go into the ParentRef only, and the season of the metadata itself stays empty. A
// season found for such an extra can therefore only have come from its parent.
MediaMetadata episodeExtra(std::optional<std::int64_t> season, std::optional<std::int64_t> episode) {
    return metadata(MediaKind::extra(ExtraScope::episode, ExtraCategory::featurette,
                                     ParentRef{.title = "Good News About Hell", .seasonNumber = season,
                                               .episodeNumber = episode}),
                    std::nullopt, "Severance");
}

// The requests a lookup made, as "METHOD path" with the query's "title" when it has one.
std::vector<std::string> requestsSince(const FakePlexServer& server, std::size_t before) {
    std::vector<std::string> made;
    const auto log = server.requests();
    for (std::size_t i = before; i < log.size(); ++i) {
        std::string line = log[i].path;
        // Other query values are dropped, so two requests that differ only in those compare equal.
        // The title has to stay, because a search and a full listing of a library use the same
        // path and differ here only by it.
        if (const auto title = log[i].queryValue("title")) line += "?title=" + *title;
        made.push_back(line);
    }
    return made;
}

// googletest builds a new fixture for each test, so items, scripted answers and the request log
// never leak from one test into another. Only the two libraries are set up here; each test adds
// its own items, since their titles and order decide what gets fetched.
class PlexExtraLocatorTest : public ::testing::Test {
protected:
    PlexExtraLocatorTest() {
        server.addSection({.key = "2", .title = "TV Shows", .type = "show", .locations = {"/data/tv"}});
        server.addSection({.key = "1", .title = "Films", .type = "movie", .locations = {"/data/films"}});
    }

    // A show with season 1 (episodes 1 and 2, the second with an extra) and an
    // extra of the show's own.
    void addSeverance() {
        // The parent keys form the tree 100, then 101, then 111 and 112. Only the show has a
        // folder and a section, and only the episodes have files, so a lookup has to walk down
        // from the show to reach them.
        server.addItem({.ratingKey = "100", .type = "show", .title = "Severance", .locations = {show}, .section = "2"});
        server.addItem({.ratingKey = "101", .type = "season", .title = "Season 1", .index = 1, .parent = "100"});
        server.addItem({.ratingKey = "111", .type = "episode", .title = "Good News About Hell", .index = 1,
                        .files = {show + "/Season 1/Severance - S01E01.mkv"}, .parent = "101"});
        server.addItem({.ratingKey = "112", .type = "episode", .title = "Half Loop", .index = 2,
                        .files = {show + "/Season 1/Severance - S01E02.mkv"}, .parent = "101"});
    }

    // Each call gives a new locator with a new client, so one lookup can't profit from what an
    // earlier locator object fetched. Only the transport is shared.
    [[nodiscard]] PlexExtraLocator locator() const {
        return PlexExtraLocator(PlexClient(server.baseURL(), server.token(), transport));
    }

    [[nodiscard]] static PlexItem item(std::string key) { return PlexItem{.ratingKey = std::move(key)}; }

    FakePlexServer server;
    std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>(PlexClient::transportOptions());
};

// The folder decides how deep the lookup goes, and Plex decides how much of that exists. For
// S01E05 in Season 1 the children of season 101 are 111 and 112, neither with index 5, so the
// episode drops out and 101 and 100 remain. For S03E01 there is no season 3, so the children of a
// season are never requested. In Extras the lookup stops at the show, although the metadata names
// season 1 and episode 2.
TEST_F(PlexExtraLocatorTest, OwnersFollowTheFolderLayoutAndWhatPlexLists) {
    addSeverance();
    const struct {
        std::string name;
        std::string path;
        MediaMetadata metadata;
        // The most specific owner comes first, and the comparison below depends on that order.
        std::vector<std::pair<Level, std::string>> owners; // empty: none
        std::vector<std::string> requests;
    } cases[] = {
        {"extras folder", show + "/Extras/Behind.mkv", episodeExtra(1, 2), {{Level::show, "100"}},
         {"/library/sections/2/all?title=Severance", "/library/metadata/100"}},
        {"season folder", show + "/Season 1/S01E02 - Behind.mkv", episodeExtra(1, 2),
         {{Level::episode, "112"}, {Level::season, "101"}, {Level::show, "100"}},
         {"/library/sections/2/all?title=Severance", "/library/metadata/100", "/library/metadata/100/children",
          "/library/metadata/101/children"}},
        {"episode missing", show + "/Season 1/S01E05 - Behind.mkv", episodeExtra(1, 5),
         {{Level::season, "101"}, {Level::show, "100"}},
         {"/library/sections/2/all?title=Severance", "/library/metadata/100", "/library/metadata/100/children",
          "/library/metadata/101/children"}},
        {"season missing", show + "/Season 3/S03E01 - Behind.mkv", episodeExtra(3, 1), {{Level::show, "100"}},
         {"/library/sections/2/all?title=Severance", "/library/metadata/100", "/library/metadata/100/children"}},
        {"season without episode", show + "/Specials/Behind.mkv",
         metadata(MediaKind::extra(ExtraScope::season, ExtraCategory::other), 1, "Severance"),
         {{Level::season, "101"}, {Level::show, "100"}},
         {"/library/sections/2/all?title=Severance", "/library/metadata/100", "/library/metadata/100/children"}},
        {"directly in the show folder", show + "/Behind.mkv", episodeExtra(1, 2), {{Level::show, "100"}},
         {"/library/sections/2/all?title=Severance", "/library/metadata/100"}},
        {"alternate cut", show + "/Season 1/Severance - S01E02 - Extended.mkv",
         [] {
             // An alternate cut has no ParentRef. Its episode number sits in the item part of the
             // metadata, which the helper doesn't fill, so it is set by hand.
             auto cut = metadata(MediaKind::tvAlternateCut("Extended"), 1, "Severance");
             cut.item.episodeNumber = 2;
             return cut;
         }(),
         {{Level::episode, "112"}, {Level::season, "101"}, {Level::show, "100"}},
         {"/library/sections/2/all?title=Severance", "/library/metadata/100", "/library/metadata/100/children",
          "/library/metadata/101/children"}},
        {"directly in the library", "/data/tv/Behind.mkv", episodeExtra(1, 2), {}, {}},
        {"outside the library", "/data/tvx/Severance/Behind.mkv", episodeExtra(1, 2), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server, so the count is taken anew for each of them.
        const std::size_t before = server.requests().size();
        const auto found = locator().owners(c.path, tvLink, c.metadata);
        // This comes before the check for no owners, so the cases outside a show folder also prove
        // that no request was made for them.
        EXPECT_EQ(requestsSince(server, before), c.requests);
        if (c.owners.empty()) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        // The loop below dereferences the result, so a missing one must end the test here instead
        // of merely being noted.
        ASSERT_TRUE(found);
        std::vector<std::pair<Level, std::string>> owners;
        for (const auto& owner : *found) {
            owners.emplace_back(owner.level, owner.item.ratingKey);
            // Each owner carries the show it belongs to, even the owner that is the show.
            ASSERT_TRUE(owner.show);
            EXPECT_EQ(owner.show->ratingKey, "100");
        }
        EXPECT_EQ(owners, c.owners);
    }
}

// The whole name has to fit, apart from letter case and white space around it. A number may follow
// with or without a space or a leading zero.
TEST(PlexExtraLocator, SeasonFolderNames) {
    for (const std::string name : {"Specials", " sPeCiAlS\t", "Series 3", "Season03", "season 1", "SEASON 12"}) {
        EXPECT_TRUE(PlexExtraLocator::isSeasonFolder(name)) << name;
    }
    // "Season" lacks its number, "Season 1 Extras" has text after it, and "Seasons 1" and
    // "Special" are near misses that a loose prefix match would let through.
    for (const std::string name : {"Season", "Season 1 Extras", "Extras", "Seasons 1", "Special", ""}) {
        EXPECT_FALSE(PlexExtraLocator::isSeasonFolder(name)) << name;
    }
}

// The kind decides where the numbers are read. A cut uses the season and item number of the
// metadata, which gives 2 and 7. An extra uses its ParentRef and falls back to the season of the
// metadata: with season 5 outside and only episode 4 in the parent, the result is 5 and 4.
TEST(PlexExtraLocator, OwnerNumbersByKind) {
    const auto cut = [] {
        auto m = metadata(MediaKind::tvAlternateCut("Extended"), 2);
        m.item.episodeNumber = 7;
        return m;
    }();
    const struct {
        MediaMetadata metadata;
        PlexExtraLocator::OwnerNumbers numbers;
    } cases[] = {
        {cut, {2, 7}},
        {episodeExtra(3, std::nullopt), {3, std::nullopt}},
        {metadata(MediaKind::extra(ExtraScope::season, ExtraCategory::other, ParentRef{.title = "x", .episodeNumber = 4}),
                  5),
         {5, 4}},
        {metadata(MediaKind::extra(ExtraScope::series, ExtraCategory::other), 5), {5, std::nullopt}},
        {[] {
             // Number 9 is set on purpose. The expected empty episode then shows that the kind
             // rules it out, not that the number was missing.
             auto m = metadata(MediaKind::episode(), 1);
             m.item.episodeNumber = 9;
             return m;
         }(),
         {1, std::nullopt}},
        {metadata(MediaKind::film()), {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        const auto numbers = PlexExtraLocator::ownerNumbers(c.metadata);
        EXPECT_EQ(numbers.season, c.numbers.season);
        EXPECT_EQ(numbers.episode, c.numbers.episode);
    }
}

TEST_F(PlexExtraLocatorTest, SearchResultsAreFetchedOnceAndTheListingOnlyAfterTheSearchFailed) {
    addSeverance();
    // The search lists an item the server then does not give, which is passed
    // over, and the show twice, which is fetched once.
    server.script("/library/sections/2/all",
                  ScriptedAnswer{.body = R"({"MediaContainer":{"Metadata":[{"ratingKey":"99"},{"ratingKey":"100"},)"
                                         R"({"ratingKey":"100"}]}})"});
    // The server answers with success but without an item. That has to count as "not this one" and
    // let the search go on, unlike an error status, which ends the lookup.
    server.script("/library/metadata/99", ScriptedAnswer{.body = R"({"MediaContainer":{"size":0}})"});
    std::size_t before = server.requests().size();
    auto found = locator().owners(show + "/Extras/x.mkv", tvLink, episodeExtra(1, 2));
    ASSERT_TRUE(found);
    EXPECT_EQ(requestsSince(server, before),
              (std::vector<std::string>{"/library/sections/2/all?title=Severance", "/library/metadata/99",
                                        "/library/metadata/100"}));

    // The search gives only items that are not the show: the listing follows, and
    // an item already fetched is not fetched again.
    server.addItem({.ratingKey = "200", .type = "show", .title = "Severance Pay", .locations = {"/data/tv/Pay"},
                    .section = "2"});
    // A scripted answer serves one request. The search uses this one up, and the listing that
    // follows on the same path gets the real items, 100 among them.
    server.script("/library/sections/2/all",
                  ScriptedAnswer{.body = R"({"MediaContainer":{"Metadata":[{"ratingKey":"200"}]}})"});
    before = server.requests().size();
    found = locator().owners(show + "/Extras/x.mkv", tvLink, episodeExtra(1, 2));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->at(0).item.ratingKey, "100");
    EXPECT_EQ(requestsSince(server, before),
              (std::vector<std::string>{"/library/sections/2/all?title=Severance", "/library/metadata/200",
                                        "/library/sections/2/all", "/library/metadata/100"}));
}

// Nothing here has the wanted folder, so the lookup runs into both limits before it gives up. It
// makes 1 search, 8 fetches, 1 listing and 10 more fetches, 20 requests in all.
TEST_F(PlexExtraLocatorTest, AtMostEightSearchResultsAndTenClosestListedItemsAreFetched) {
    for (int i = 1; i <= 20; ++i) {
        server.addItem({.ratingKey = "o" + std::to_string(i), .type = "show", .title = "Other " + std::to_string(i),
                        .locations = {"/data/tv/Other " + std::to_string(i)}, .section = "2"});
    }
    for (int i = 1; i <= 12; ++i) {
        // The titles resemble the folder name "Alpha Beta" but the locations differ from it, so
        // these items rank as closest without ever becoming owners. All 12 are equally close, and
        // the first ten in server order are taken.
        server.addItem({.ratingKey = "a" + std::to_string(i), .type = "show",
                        .title = "Alpha Beta " + std::to_string(i), .locations = {"/data/tv/ab" + std::to_string(i)},
                        .section = "2"});
    }
    const std::size_t before = server.requests().size();
    // The series title "Other" feeds the search, while the listing is ranked against the folder
    // name. If the series title were used for both, more of the "Other" items would be fetched
    // instead of the "Alpha Beta" ones.
    EXPECT_EQ(locator().owners("/data/tv/Alpha Beta/Extras/x.mkv", tvLink,
                               metadata(MediaKind::extra(ExtraScope::series, ExtraCategory::other), 1, "Other")),
              std::nullopt);
    std::vector<std::string> expected{"/library/sections/2/all?title=Other"};
    for (int i = 1; i <= 8; ++i) expected.push_back("/library/metadata/o" + std::to_string(i));
    expected.emplace_back("/library/sections/2/all");
    for (int i = 1; i <= 10; ++i) expected.push_back("/library/metadata/a" + std::to_string(i));
    EXPECT_EQ(requestsSince(server, before), expected);
}

TEST_F(PlexExtraLocatorTest, AnEmptyTitleGoesStraightToTheClosestListedItemsInServerOrderOnTies) {
    // The folder's title is empty, so there is no search, and the listing is
    // scored against an empty name: the fewer words, the closer.
    const std::string folder = "/data/tv/(2024)";
    // Zed, Severance and Dark have one word each and tie ahead of Dark Matter with two. Among the
    // ties the server's order holds, so k2 is tried first and turned down, and k3 matches. k1 and
    // k4 own the folder as well, which makes the key found prove the order.
    const struct {
        std::string key;
        std::string title;
        bool owns;
    } listed[] = {{"k1", "Dark Matter", true}, {"k2", "Zed", false}, {"k3", "Severance", true}, {"k4", "Dark", true}};
    for (const auto& entry : listed) {
        server.addItem({.ratingKey = entry.key, .type = "show", .title = entry.title,
                        .locations = {entry.owns ? folder : "/data/tv/" + entry.title}, .section = "2"});
    }
    const std::size_t before = server.requests().size();
    const auto found =
        locator().owners(folder + "/Extras/x.mkv", tvLink, metadata(MediaKind::extra(ExtraScope::series, ExtraCategory::other)));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->at(0).item.ratingKey, "k3");
    EXPECT_EQ(requestsSince(server, before),
              (std::vector<std::string>{"/library/sections/2/all", "/library/metadata/k2", "/library/metadata/k3"}));
}

// A server error must not look like "not found". It reaches the caller as a PlexError, and the
// lookup doesn't fall back to the listing.
TEST_F(PlexExtraLocatorTest, AFailedRequestEndsTheLookup) {
    addSeverance();
    server.script("/library/metadata/100", ScriptedAnswer{.status = 500});
    const std::size_t before = server.requests().size();
    // The error is caught by hand so that its value can be compared, status included, and not just
    // its type.
    try {
        (void)locator().owners(show + "/Extras/x.mkv", tvLink, episodeExtra(1, 2));
        ADD_FAILURE() << "no error";
    } catch (const PlexError& error) {
        EXPECT_EQ(error, PlexError::http(500));
    }
    EXPECT_EQ(requestsSince(server, before),
              (std::vector<std::string>{"/library/sections/2/all?title=Severance", "/library/metadata/100"}));
}

// Three clips compete for one file at three levels. 902 hangs on the episode, the most specific
// owner, but its path differs in letter case and doesn't match, so 901 on the season wins over 900
// on the show.
TEST_F(PlexExtraLocatorTest, TheExtraComesFromTheMostSpecificOwnerAndPathsMatchWhenCleaned) {
    addSeverance();
    const std::string file = show + "/Season 1/Am\u00e9lie - Behind.mkv";
    // The name spells the accented letter as a plain e with a combining accent and ends in a
    // slash, while the file uses the single composed character. Both differences must vanish when
    // paths are compared.
    server.addItem({.ratingKey = "900", .type = "clip", .files = {show + "/Season 1/Ame\u0301lie - Behind.mkv/"},
                    .extraOf = "100"});
    server.addItem({.ratingKey = "901", .type = "clip", .title = "Behind", .files = {file}, .extraOf = "101"});
    server.addItem({.ratingKey = "902", .type = "clip", .files = {show + "/season 1/Am\u00e9lie - Behind.mkv"},
                    .extraOf = "112"});
    const auto owners = locator().owners(file, tvLink, episodeExtra(1, 2));
    ASSERT_TRUE(owners);
    ASSERT_EQ(owners->size(), 3U);
    EXPECT_EQ(locator().find(file, *owners), (PlexExtraTarget{.ratingKey = "901", .title = "Behind"}));
    // With the show as the only owner, 900 is the match. It was added without a title, which comes
    // back as an empty string.
    EXPECT_EQ(locator().find(file, std::vector<PlexExtraOwner>{owners->back()}),
              (PlexExtraTarget{.ratingKey = "900", .title = ""}));
    const std::size_t before = server.requests().size();
    EXPECT_EQ(locator().find(file, std::vector<PlexExtraOwner>{}), std::nullopt);
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(locator().find(show + "/Season 1/Other.mkv", tvLink, episodeExtra(1, 2)), std::nullopt);
}

TEST_F(PlexExtraLocatorTest, AnEpisodeFiledUnderAnotherSeasonIsFoundAfterTheWantedSeason) {
    addSeverance();
    server.addItem({.ratingKey = "102", .type = "season", .index = 2, .parent = "100"});
    const std::string misfiled = show + "/Season 2/Severance - S02E01.mkv";
    // Its season and its index 9 both disagree with the name S02E01, so only the file path can
    // identify it.
    server.addItem({.ratingKey = "121", .type = "episode", .index = 9, .files = {misfiled}, .parent = "101"});
    // Season 2 only sets the order of the search: season 102 is asked first and 101 after it. No
    // episode number is given.
    auto wanted = metadata(MediaKind::episode(), 2, "Severance");

    const std::size_t before = server.requests().size();
    const auto found = locator().episode(misfiled, tvLink, wanted);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ratingKey, "121");
    EXPECT_EQ(requestsSince(server, before),
              (std::vector<std::string>{"/library/sections/2/all?title=Severance", "/library/metadata/100",
                                        "/library/metadata/100/children", "/library/metadata/102/children",
                                        "/library/metadata/101/children"}));
    // The wanted season is still 2 although the file is in season 1, so again the other season has
    // to be searched.
    EXPECT_EQ(locator().episode(show + "/Season 1/Severance - S01E01.mkv", tvLink, wanted)->ratingKey, "111");
    // Letter case counts in file names too, so this spelling finds nothing.
    EXPECT_EQ(locator().episode(show + "/Season 1/severance - s01e01.mkv", tvLink, wanted), std::nullopt);
    EXPECT_EQ(locator().episode("/data/tv/S01E01.mkv", tvLink, wanted), std::nullopt);
    EXPECT_EQ(locator().episode(show + "/Season 1/Severance - S01E01.mkv", filmLink, wanted), std::nullopt);
}

TEST_F(PlexExtraLocatorTest, FilmsAndTheirExtras) {
    const std::string folder = "/data/films/Alien (1979) {tmdb-348}";
    server.addItem({.ratingKey = "300", .type = "movie", .title = "Alien", .year = 1979,
                    .files = {folder + "/Alien (1979).mkv"}, .section = "1"});
    // The title differs from the file name and the file lies directly in the library, so this film
    // can only be recognised by its path.
    server.addItem({.ratingKey = "301", .type = "movie", .title = "Aliens", .files = {"/data/films/Alien.mkv"},
                    .section = "1"});
    server.addItem({.ratingKey = "302", .type = "clip", .title = "Trailer", .files = {folder + "/Trailers/T.mkv"},
                    .extraOf = "300"});

    const auto extra = metadata(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, ParentRef{.title = "Alien"}));
    const auto owners = locator().owners(folder + "/Trailers/T.mkv", filmLink, extra);
    ASSERT_TRUE(owners);
    // The expected owner holds the item exactly as the client reads it from the server. Its show
    // is left unset, since a film has none.
    EXPECT_EQ(*owners, (std::vector<PlexExtraOwner>{
                           {.level = Level::film, .item = *PlexClient(server.baseURL(), server.token(), transport).item("300")}}));
    EXPECT_EQ(locator().find(folder + "/Trailers/T.mkv", filmLink, extra),
              (PlexExtraTarget{.ratingKey = "302", .title = "Trailer"}));
    EXPECT_EQ(locator().owners(folder + "/Trailers/T.mkv", tvLink, extra), std::nullopt);

    // A film's own file, in its folder or directly in the library (named by the file).
    EXPECT_EQ(locator().film(folder + "/Alien (1979).mkv", filmLink, metadata(MediaKind::film()))->ratingKey, "300");
    const std::size_t before = server.requests().size();
    EXPECT_EQ(locator().film("/data/films/Alien.mkv", filmLink, metadata(MediaKind::film()))->ratingKey, "301");
    // The search for "Alien" also brings up "Aliens". Film 300 is fetched first and has the very
    // title asked for, but its file is another one, so the lookup goes on to 301.
    EXPECT_EQ(requestsSince(server, before),
              (std::vector<std::string>{"/library/sections/1/all?title=Alien", "/library/metadata/300",
                                        "/library/metadata/301"}));
    EXPECT_EQ(locator().film("/data/films/Alien.mkv", tvLink, metadata(MediaKind::film())), std::nullopt);
}

} // namespace
} // namespace tessary

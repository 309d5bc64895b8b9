/*
 * Runs PlexPictureSender against a FakePlexServer over HTTP and checks both the outcomes it
 * reports and the requests the server logged. The fixture fills the fake with a TV and a film
 * library, links them to folders in a scratch directory, and builds senders with delays of a
 * millisecond. A test then adds items, writes NFO files or scripts an answer, makes its calls and
 * reads the log, where the number and order of requests show what was looked up, scanned, unlocked
 * or uploaded. The last test calls static functions that choose fields and pictures, without a
 * server.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "Network/CurlTransport.hpp"
#include "Platform/Text.hpp"
#include "Plex/PlexError.hpp"
#include "Plex/PlexPictureSender.hpp"
#include "support/FakePlexServer.hpp"
#include "support/HTTPTestSupport.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::FakePlexServer;
using testing::LoggedRequest;
using testing::ScratchFolder;
using testing::ScriptedAnswer;
using testing::UnreachableTransport;

const std::string severanceFolder = "/data/tv/Severance";
const std::string filmFolder = "/data/films/The Matrix (1999)";
const Bytes jpegBytes{0xFF, 0xD8, 0xFF, 0xD9};

// A transport that never gets an answer.
MediaMetadata episodeMetadata() {
    MediaMetadata metadata;
    metadata.kind = MediaKind::episode();
    metadata.season = SeasonMetadata{.number = 1, .title = "Season 1"};
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Severance"};
    // Season 1 and episode 2 have to agree with the indexes of the fake's items: season 101 has
    // index 1, and the episode added later has index 2.
    metadata.item.episodeNumber = 2;
    return metadata;
}

MediaMetadata extraMetadata() {
    MediaMetadata metadata;
    metadata.kind = MediaKind::extra(ExtraScope::series, ExtraCategory::featurette);
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Severance"};
    return metadata;
}

MediaMetadata filmMetadata(std::optional<std::string> tmdb, std::optional<std::string> imdb = std::nullopt,
                           std::optional<std::string> summary = std::nullopt) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film();
    metadata.item.title = "The Matrix";
    metadata.item.summary = std::move(summary);
    metadata.externalIDs.tmdb = std::move(tmdb);
    metadata.externalIDs.imdb = std::move(imdb);
    return metadata;
}

std::size_t countWhere(const FakePlexServer& server, const std::function<bool(const LoggedRequest&)>& test) {
    const auto log = server.requests();
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), test));
}

class PlexPictureSenderTest : public ::testing::Test {
protected:
    // The TV library is given no agent, so its extras need no NFO file; the film library names
    // one. A show and its season exist from the start, but no episode, extra or film, so a test
    // decides when those appear.
    PlexPictureSenderTest() {
        server.addSection({.key = "2", .title = "TV", .type = "show", .locations = {"/data/tv"}});
        server.addSection({.key = "1", .title = "Films", .type = "movie", .agent = "tv.plex.agents.movie",
                           .locations = {"/data/films"}});
        server.addItem({.ratingKey = "100", .type = "show", .title = "Severance", .locations = {severanceFolder}, .section = "2"});
        server.addItem({.ratingKey = "101", .type = "season", .title = "Season 1", .index = 1, .parent = "100"});
    }

    [[nodiscard]] PlexFolderLink tvLink() const {
        return {.libraryKey = "2", .libraryTitle = "TV", .libraryType = "show", .serverPath = "/data/tv",
                .localPath = (local / "tv").string()};
    }
    [[nodiscard]] PlexFolderLink filmLink() const {
        return {.libraryKey = "1", .libraryTitle = "Films", .libraryType = "movie", .serverPath = "/data/films",
                .localPath = (local / "films").string()};
    }
    // EXPECT is used because ASSERT can't appear in a function that returns a value. An empty list
    // therefore goes on to a made-up failure for the caller's comparison to reject, instead of
    // calling front() on nothing.
    [[nodiscard]] PlexSendOutcome only(const std::vector<PlexSendOutcome>& outcomes) const {
        EXPECT_EQ(outcomes.size(), 1U);
        return outcomes.empty() ? PlexSendOutcome::failed("", "none") : outcomes.front();
    }
    // With no servers given, the sender gets one, with id m1 and both links. Tests with other
    // needs replace token, transport or retryDelays on the returned object.
    [[nodiscard]] PlexPictureSender sender(std::vector<PlexServerConfig> servers = {}) const {
        if (servers.empty()) {
            servers.push_back({.id = "m1", .name = "Home", .address = server.baseURL(),
                               .folders = {tvLink(), filmLink()}});
        }
        return PlexPictureSender{.servers = std::move(servers),
                                 .token = [token = server.token()](std::string_view id) -> std::optional<std::string> {
                                     // Other ids get no token, which is how the Tokenless server
                                     // below comes to fail. The token was copied when the sender
                                     // was built, so a sender for another fake server needs its
                                     // own function.
                                     if (id == "m1") return token;
                                     return std::nullopt;
                                 },
                                 .transport = transport,
                                 .retryDelays = {1ms, 1ms, 1ms, 1ms, 1ms}};
    }
    [[nodiscard]] std::filesystem::path tvFile(const std::string& relative) const { return local / "tv/Severance" / relative; }
    [[nodiscard]] std::filesystem::path filmFile() const {
        return local / "films/The Matrix (1999)/The Matrix (1999).mkv";
    }
    void addFilm(std::vector<std::string> externalIDs, std::optional<std::string> summary = std::nullopt,
                 std::vector<std::string> locked = {}) {
        server.addItem({.ratingKey = "200", .type = "movie", .title = "The Matrix",
                        .files = {filmFolder + "/The Matrix (1999).mkv"}, .section = "1", .guid = "plex://movie/old",
                        .summary = std::move(summary), .externalIDs = std::move(externalIDs),
                        .lockedFields = std::move(locked)});
    }
    // Edits use the same path with PUT, so the method and the title query are both needed to count
    // searches alone.
    [[nodiscard]] std::size_t lookups(const std::string& section) const {
        return countWhere(server, [&](const LoggedRequest& r) {
            return r.path == "/library/sections/" + section + "/all" && r.method == "GET" && r.queryValue("title");
        });
    }
    [[nodiscard]] std::size_t edits(const std::string& key) const {
        return countWhere(server, [&](const LoggedRequest& r) {
            return r.method == "PUT" && r.path == "/library/sections/1/all" && r.queryValue(key);
        });
    }

    // These are built in the order written and before the constructor body, which already uses
    // server. They are destroyed in reverse, so the fixture lets go of its transport before the
    // server.
    ScratchFolder local;
    FakePlexServer server;
    std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>(PlexClient::transportOptions());
};

TEST_F(PlexPictureSenderTest, ServersHoldingAFileAreFoundByCleanedPathsAndEachGetsOneOutcome) {
    const auto link = [](std::optional<std::string> localPath) {
        return PlexFolderLink{.libraryKey = "2", .serverPath = "/data/tv", .localPath = std::move(localPath)};
    };
    // Server a has no usable folder, and d links the file itself, which isn't inside itself. That
    // leaves b for the first file; c holds the second although its name is in the other Unicode
    // form.
    const std::vector<PlexServerConfig> configured{
        {.id = "a", .name = "No folder", .folders = {link(std::nullopt), link("")}},
        {.id = "b", .name = "Trailing slash", .folders = {link("/media/tv/")}},
        {.id = "c", .name = "Decomposed", .folders = {link("/media/Se\u0301ries")}},
        {.id = "d", .name = "Exact file", .folders = {link("/media/tv/Show/S01E01.mkv")}},
    };
    const auto names = [&](const std::filesystem::path& file) {
        std::vector<std::string> found;
        for (const auto& each : PlexPictureSender::serversHolding(file, configured)) found.push_back(each.name);
        return found;
    };
    EXPECT_EQ(names("/media/tv/Show/S01E01.mkv"), std::vector<std::string>{"Trailing slash"});
    EXPECT_EQ(names("/media/S\u00E9ries/x.mkv"), std::vector<std::string>{"Decomposed"});

    // Address before token; two links holding the file give one outcome; a
    // server without a token or address is no reason to stop.
    PlexServerConfig twoLinks{.id = "m1", .name = "Home", .address = server.baseURL(), .folders = {tvLink(), tvLink()}};
    // Server x has neither an address nor a token, so the text of its failure shows which is
    // checked first. Outcomes come back in the order of the servers.
    const auto outcomes = sender({{.id = "x", .name = "Broken", .address = "", .folders = {tvLink()}},
                                  {.id = "y", .name = "Tokenless", .address = server.baseURL(), .folders = {tvLink()}},
                                  twoLinks})
                              .refreshFilm(tvFile("Extras/Clip.mkv"), filmMetadata(std::nullopt), {});
    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_EQ(outcomes[0], PlexSendOutcome::failed("Broken", PlexError::badAddress("").errorDescription()));
    EXPECT_EQ(outcomes[1], PlexSendOutcome::failed("Tokenless", "There's no Plex token for Tokenless in Settings."));
    EXPECT_TRUE(outcomes[2].isNotInPlex());

    const std::size_t before = server.requests().size();
    // A file outside the links gives an empty list, not a failure, and must cost no request.
    EXPECT_TRUE(sender().send(jpegBytes, local / "elsewhere/x.mkv", episodeMetadata()).empty());
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(PlexPictureSenderTest, EpisodeBackgroundWaitsForOneScanAndThreeLookups) {
    const auto missing = only(sender().send(jpegBytes, tvFile("Season 1/Severance - S01E02.mkv"), episodeMetadata()));
    EXPECT_EQ(missing, PlexSendOutcome::notInPlex("Home", "Plex hasn't found this episode yet; send it again once it has"));
    // Four title searches: the first, then three after the scan, although the sender has five
    // delays to use.
    EXPECT_EQ(lookups("2"), 4U);
    const auto scans = countWhere(server, [](const LoggedRequest& r) { return r.path == "/library/sections/2/refresh"; });
    EXPECT_EQ(scans, 1U);
    // The last request lists the season's children, so the search got as far as show and season
    // and missed only the episode.
    EXPECT_EQ(server.requests().back().path, "/library/metadata/101/children");
    const auto scan = server.requests();
    const auto scanRequest = std::find_if(scan.begin(), scan.end(),
                                          [](const LoggedRequest& r) { return r.path == "/library/sections/2/refresh"; });
    // Only the folder of the file is scanned, under its server path, not the whole library.
    EXPECT_EQ(scanRequest->queryValue("path"), severanceFolder + "/Season 1");

    server.addItem({.ratingKey = "112", .type = "episode", .index = 2,
                    .files = {severanceFolder + "/Season 1/Severance - S01E02.mkv"}, .parent = "101", .appearsAfterScan = true});
    EXPECT_EQ(only(sender().send(jpegBytes, tvFile("Season 1/Severance - S01E02.mkv"), episodeMetadata())),
              PlexSendOutcome::sent("Home"));
    // The picture goes to the episode's own key, 112, not to its season or show, and the body is
    // the bare bytes.
    const auto upload = server.requests().back();
    EXPECT_EQ(upload.path, "/library/metadata/112/arts");
    EXPECT_EQ(upload.body, std::string(jpegBytes.begin(), jpegBytes.end()));
}

TEST_F(PlexPictureSenderTest, ExtraPosterAsksForItsOwnerThenRefreshesItOrGivesNFOAdvice) {
    const auto clip = tvFile("Featurettes/Clip.mkv");
    const std::string clipOnServer = severanceFolder + "/Featurettes/Clip.mkv";

    // No owner at all: the owner's folder is scanned and looked up after every delay.
    MediaMetadata unknownShow = extraMetadata();
    // No item has this title or folder, so the outcome speaks of the missing show or film, not of
    // the extra.
    unknownShow.collection->title = "Unknown";
    EXPECT_EQ(only(sender().send(jpegBytes, local / "tv/Unknown/Featurettes/Clip.mkv", unknownShow)),
              PlexSendOutcome::notInPlex("Home", "Plex hasn't found this show or film yet; send it again once it has"));
    const auto scanned = countWhere(server, [](const LoggedRequest& r) {
        return r.path == "/library/sections/2/refresh" && r.queryValue("path") == "/data/tv/Unknown";
    });
    EXPECT_EQ(scanned, 1U);

    // The extra appears once its owner is refreshed (a library without agent reads no NFO).
    server.addItem({.ratingKey = "300", .type = "clip", .files = {clipOnServer}, .extraOf = "100", .appearsAfterScan = true});
    EXPECT_EQ(only(sender().sendExtraPoster(jpegBytes, clip, extraMetadata())), PlexSendOutcome::sent("Home"));
    // The owner, key 100, is refreshed once, but the poster goes to the extra's own key, 300.
    EXPECT_EQ(server.requestCount("/library/metadata/100/refresh"), 1U);
    EXPECT_EQ(server.requests().back().path, "/library/metadata/300/posters");
}

TEST_F(PlexPictureSenderTest, AnAgentNamingNFOInCapitalsGetsAdviceInsteadOfARefresh) {
    FakePlexServer nfoServer;
    nfoServer.addSection({.key = "2", .title = "TV", .type = "show", .agent = "tv.plex.agents.NFO", .locations = {"/data/tv"}});
    nfoServer.addItem({.ratingKey = "100", .type = "show", .title = "Severance", .locations = {severanceFolder}, .section = "2"});
    auto nfoSender = sender({{.id = "m1", .name = "Home", .address = nfoServer.baseURL(), .folders = {tvLink()}}});
    // The fixture's function would hand out the other server's token. This one captures by
    // reference, so nfoServer must outlive the calls made through it.
    nfoSender.token = [&](std::string_view) { return std::optional(nfoServer.token()); };
    // The agent reads NFO files and the show's local folder has none yet, so the answer is advice
    // and no refresh is sent.
    EXPECT_EQ(only(nfoSender.send(jpegBytes, tvFile("Featurettes/Clip.mkv"), extraMetadata())),
              PlexSendOutcome::notInPlex("Home", "save Severance first: there's no tvshow.nfo"));
    EXPECT_EQ(nfoServer.requestCount("/library/metadata/100/refresh"), 0U);

    // The empty list of delays still refreshes once, then answers at once.
    local.write("tv/Severance/tvshow.nfo", "<tvshow/>");
    nfoSender.retryDelays.clear();
    // With the NFO file in place the refresh goes out, but no extra was added to this server, so
    // the outcome asks for patience and the refresh count rises from 0 to 1.
    EXPECT_EQ(only(nfoSender.send(jpegBytes, tvFile("Featurettes/Clip.mkv"), extraMetadata())),
              PlexSendOutcome::notInPlex("Home", "Plex is still catching up; send it again in a minute"));
    EXPECT_EQ(nfoServer.requestCount("/library/metadata/100/refresh"), 1U);
}

TEST_F(PlexPictureSenderTest, FilmIsRematchedOnlyWhenItsIdentifierCallsForIt) {
    const std::string candidates2 =
        R"({"MediaContainer":{"SearchResult":[{"guid":"plex://movie/a"},{"guid":"plex://movie/b"}]}})";
    const std::string candidate1 = R"({"MediaContainer":{"SearchResult":[{"guid":"plex://movie/new","name":"The Matrix"}]}})";
    const struct {
        std::string name;
        MediaMetadata metadata;
        std::vector<std::string> listed;
        std::optional<std::string> matches; // scripted answer
        // Title query of the matches request, or nullopt when no search is expected. "movie/603"
        // is searched as tmdb-603. "collection/2344" can't serve, so " TT0133093" is trimmed, put
        // in lower case and searched as imdb-tt0133093.
        std::optional<std::string> searched;
        std::optional<std::string> note;
        std::size_t rematches;
    } cases[] = {
        {"stored white space", filmMetadata(" 603"), {"imdb://tt0133093", "TMDB://603"}, std::nullopt, std::nullopt,
         std::nullopt, 0},
        {"tv identifier and no imdb", filmMetadata("tv/603", "nm01"), {}, std::nullopt, std::nullopt, std::nullopt, 0},
        {"two candidates", filmMetadata("movie/603"), {}, candidates2, "tmdb-603",
         "Plex has matched a different film; use Fix Match in Plex", 0},
        {"one new candidate by imdb", filmMetadata("collection/2344", " TT0133093"), {}, candidate1, "imdb-tt0133093",
         "now matched to the right film", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own server, so the log counted below and the scripted answer belong to
        // that row alone.
        FakePlexServer fresh;
        fresh.addSection({.key = "1", .title = "Films", .type = "movie", .agent = "tv.plex.agents.movie",
                          .locations = {"/data/films"}});
        fresh.addItem({.ratingKey = "200", .type = "movie", .title = "The Matrix",
                       .files = {filmFolder + "/The Matrix (1999).mkv"}, .section = "1", .guid = "plex://movie/old",
                       .externalIDs = c.listed});
        if (c.matches) fresh.script("/library/metadata/200/matches", ScriptedAnswer{.body = *c.matches});
        auto filmSender = sender({{.id = "m1", .name = "Home", .address = fresh.baseURL(), .folders = {filmLink()}}});
        filmSender.token = [&](std::string_view) { return std::optional(fresh.token()); };
        local.write("films/The Matrix (1999)/movie.nfo", "<movie/>");

        EXPECT_EQ(only(filmSender.refreshFilm(filmFile(), c.metadata, {"thumb"})), PlexSendOutcome::sent("Home", c.note));
        std::optional<std::string> searched;
        std::size_t rematches = 0, unlocks = 0;
        for (const auto& request : fresh.requests()) {
            if (request.path == "/library/metadata/200/matches") searched = request.queryValue("title");
            rematches += request.path == "/library/metadata/200/match" ? 1 : 0;
            unlocks += request.queryValue("thumb.locked") ? 1 : 0;
        }
        EXPECT_EQ(searched, c.searched);
        EXPECT_EQ(rematches, c.rematches);
        EXPECT_EQ(unlocks, 1U);
        // The refresh has to come last, so that Plex works from the new match and the unlocked
        // field.
        EXPECT_EQ(fresh.requests().back().path, "/library/metadata/200/refresh");
    }
}

TEST_F(PlexPictureSenderTest, FilmSynopsisIsNotResentWhenPlexHoldsItLocked) {
    local.write("films/The Matrix (1999)/movie.nfo", "<movie/>");
    addFilm({"tmdb://603"}, "Neo wakes.", {"summary"});
    // White space around the text is ignored: " Neo wakes.\n" equals the summary Plex holds, which
    // is locked already, so no edit is needed.
    EXPECT_EQ(only(sender().refreshFilm(filmFile(), filmMetadata("603", std::nullopt, " Neo wakes.\n"), {})),
              PlexSendOutcome::sent("Home"));
    EXPECT_EQ(edits("summary.value"), 0U);
    EXPECT_EQ(only(sender().refreshFilm(filmFile(), filmMetadata("603", std::nullopt, "Neo sleeps."), {})),
              PlexSendOutcome::sent("Home"));
    EXPECT_EQ(edits("summary.value"), 1U);
    // A blank synopsis isn't sent, so it can't wipe the one Plex holds; the count stays at 1.
    EXPECT_EQ(only(sender().refreshFilm(filmFile(), filmMetadata("603", std::nullopt, " \n"), {})),
              PlexSendOutcome::sent("Home"));
    EXPECT_EQ(edits("summary.value"), 1U);
    // An empty list of fields unlocks nothing.
    EXPECT_EQ(edits("thumb.locked"), 0U);
}

TEST_F(PlexPictureSenderTest, FilmNotInPlexAndATokenInAnErrorText) {
    EXPECT_EQ(only(sender().refreshFilm(filmFile(), filmMetadata("603"), {})),
              PlexSendOutcome::notInPlex("Home", "Plex hasn't found this film yet; send it again once it has"));

    // The address is the same text as the token, so an error that quotes the address would reveal
    // the token unless it is redacted.
    auto unreachable = sender({{.id = "m1", .name = "Home", .address = "sekrit-token", .folders = {filmLink()}}});
    unreachable.token = [](std::string_view) { return std::optional<std::string>("sekrit-token"); };
    unreachable.transport = std::make_shared<UnreachableTransport>();
    EXPECT_EQ(only(unreachable.refreshFilm(filmFile(), filmMetadata("603"), {})),
              PlexSendOutcome::failed("Home", "Tessary couldn't reach the Plex server at [redacted]."));
}

TEST(PlexPictureSenderStatic, FilmFieldsAndPictures) {
    const ArtworkAsset asset{.data = jpegBytes, .mimeType = "image/jpeg"};
    MediaMetadata posterAndFanart = filmMetadata("603");
    posterAndFanart.artwork.poster = asset;
    posterAndFanart.artwork.fanart = asset;
    posterAndFanart.artwork.landscape = asset;
    MediaMetadata everything = posterAndFanart;
    everything.artwork.clearlogo = asset;
    everything.artwork.square = asset;
    const struct {
        // The last row binds this reference to a temporary. Brace initialisation of an aggregate
        // extends the temporary's life to that of the array; a constructor taking the reference
        // would leave it dangling.
        const MediaMetadata& metadata;
        bool fromBackdrop;
        bool written;
        // squareArt is expected either from a square picture in the metadata or, without one, when
        // both flags are true. Landscape art is set in the first four rows and adds no field, and
        // with no artwork at all the flags add nothing.
        std::vector<std::string> fields;
    } cases[] = {
        {posterAndFanart, true, false, {"thumb", "art"}},
        {posterAndFanart, true, true, {"thumb", "art", "squareArt"}},
        {posterAndFanart, false, true, {"thumb", "art"}},
        {everything, false, true, {"thumb", "art", "clearLogo", "squareArt"}},
        {filmMetadata("603"), true, true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlexPictureSender::filmFields(c.metadata, c.fromBackdrop, c.written), c.fields);
    }

    using Size = std::pair<std::int64_t, std::int64_t>;
    // Anything but a JPEG gives nullopt, so the sizes expected below also prove that the PNG put
    // in was converted.
    const auto dimensions = [](const std::optional<Bytes>& bytes) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        if (!bytes) return std::nullopt;
        const auto found = ArtworkProcessor::inspect(*bytes);
        if (!found || found->mimeType != "image/jpeg") return std::nullopt;
        return std::pair{found->width, found->height};
    };
    MediaMetadata episode = episodeMetadata();
    // Scaling to a height of 1080 alone would give a width of about 1902 (3840 x 1080 / 2180), yet
    // a picture this close to 16:9 is expected to fill 1920 by 1080 exactly.
    episode.artwork.landscape = ArtworkAsset{.data = TestPictures::make(3840, 2180, ".png"), .mimeType = "image/png"};
    EXPECT_EQ(dimensions(PlexPictureSender::picture(episode)), Size(1920, 1080));
    // A 4:3 picture keeps its shape: 1200 to 1080 is a factor of 0.9, and 1600 x 0.9 is 1440.
    episode.artwork.landscape = ArtworkAsset{.data = TestPictures::make(1600, 1200, ".png"), .mimeType = "image/png"};
    EXPECT_EQ(dimensions(PlexPictureSender::picture(episode)), Size(1440, 1080));
    MediaMetadata extra = extraMetadata();
    // Fanart serves an extra that has no landscape picture, and one smaller than the frame isn't
    // enlarged.
    extra.artwork.fanart = ArtworkAsset{.data = TestPictures::make(1000, 1000, ".png"), .mimeType = "image/png"};
    EXPECT_EQ(dimensions(PlexPictureSender::picture(extra)), Size(1000, 1000));
    // A film gives no picture here even though it has landscape and fanart; the episode below
    // gives none because it has no artwork.
    EXPECT_EQ(PlexPictureSender::picture(posterAndFanart), std::nullopt);
    EXPECT_EQ(PlexPictureSender::picture(episodeMetadata()), std::nullopt);
}

} // namespace
} // namespace tessary

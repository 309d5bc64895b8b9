/*
 * Drives PlexFolderSender against a FakePlexServer and checks the texts it reports, the outcome
 * each row ends with and how often the server is asked. A row goes in either waiting, with a
 * picture, or marked as having none. The send looks up the waiting files, asks for a library scan
 * and then for a refresh of the owners of missing extras, and uploads the pictures one row at a
 * time. Reports pile up over all sends of a test, so later checks mostly look at the last one. The
 * delays are passed in, and their number sets how often a lookup is repeated.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Network/CurlTransport.hpp"
#include "Plex/PlexFolderSender.hpp"
#include "Plex/PlexSendList.hpp"
#include "support/ExternalTool.hpp"
#include "support/FakePlexServer.hpp"
#include "support/HTTPTestSupport.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stop_token>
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
using Kind = PlexSendItem::Kind;
using Outcome = PlexSendItem::Outcome;

const std::string showFolder = "/data/tv/Show";
const std::string notFound = "Plex hasn't found it yet; send again in a minute";

class PlexFolderSenderTest : public ::testing::Test {
protected:
    PlexFolderSenderTest() { addShow(server); }

    // The server is a parameter because some tests fill a second one to get fresh request counts.
    // The agent is set only where a test needs a library that works with NFO files.
    static void addShow(FakePlexServer& to, std::optional<std::string> agent = std::nullopt) {
        to.addSection({.key = "2", .title = "TV", .type = "show", .agent = std::move(agent), .locations = {"/data/tv"}});
        to.addItem({.ratingKey = "100", .type = "show", .title = "Show", .locations = {showFolder}, .section = "2"});
        to.addItem({.ratingKey = "101", .type = "season", .index = 1, .parent = "100"});
    }
    // The number has to be a single digit, because the key and the file name are built by
    // appending it: 3 gives key 113 and S01E03. With afterScan the item stays hidden until the
    // library has been scanned.
    static void addEpisode(FakePlexServer& to, int number, bool afterScan = false) {
        to.addItem({.ratingKey = "11" + std::to_string(number), .type = "episode", .index = number,
                    .files = {episodePath(number)}, .parent = "101", .appearsAfterScan = afterScan});
    }
    // Server items and rows both take their path from here, which is what lets the sender match
    // them.
    static std::string episodePath(int number) {
        return showFolder + "/Season 1/Show - S01E0" + std::to_string(number) + ".mkv";
    }

    // The server path /data/tv and the scratch folder's tv stand for the same folder, so files
    // written there correspond to paths on the server.
    [[nodiscard]] PlexFolderLink link() const {
        return {.libraryKey = "2", .libraryTitle = "TV", .libraryType = "show", .serverPath = "/data/tv",
                .localPath = (local / "tv").string()};
    }
    // A row with a real picture beside it (or none).
    [[nodiscard]] PlexSendItem episodeRow(int number, bool picture = true) const {
        return row(Kind::episode, episodePath(number), 1, number, true, picture);
    }
    [[nodiscard]] PlexSendItem extraRow(const std::string& name, bool picture = true) const {
        return row(Kind::extra, showFolder + "/Featurettes/" + name + ".mkv", std::nullopt, std::nullopt, false, picture);
    }
    [[nodiscard]] PlexSendItem row(Kind kind, const std::string& serverPath, std::optional<std::int64_t> season,
                                   std::optional<std::int64_t> episode, bool inSeasonFolder, bool picture) const {
        // The server root is cut off and the rest put under the scratch folder:
        // /data/tv/Show/Season 1/Show - S01E01.mkv becomes tv/Show/Season 1/Show - S01E01.mkv. The
        // video itself isn't created.
        const std::filesystem::path file = local / ("tv" + serverPath.substr(std::string("/data/tv").size()));
        std::optional<std::filesystem::path> pictureFile;
        if (picture) {
            pictureFile = file.parent_path() / (file.stem().string() + ".png");
            // The sender reads the picture from disk, so it has to be a real image. The path is
            // made relative because the scratch folder adds its own root.
            local.write(std::filesystem::relative(*pictureFile, local.path()), TestPictures::make(64, 36, ".png"));
        }
        // The outcome has to agree with the picture: waiting rows are the ones the send picks up,
        // and the others pass through unchanged.
        return {.localURL = file, .serverPath = serverPath, .kind = kind, .picture = pictureFile,
                .seasonNumber = season, .episodeNumber = episode, .inSeasonFolder = inSeasonFolder,
                .outcome = picture ? Outcome::waiting() : Outcome::noPicture()};
    }

    // The stop token goes into the client as well, so that a stop can break off a request that is
    // under way and not only the steps between requests.
    [[nodiscard]] PlexFolderSender sender(const FakePlexServer& to, std::vector<std::chrono::milliseconds> delays,
                                          std::stop_token stop = {}) const {
        return PlexFolderSender{.client = PlexClient(to.baseURL(), to.token(), transport, stop),
                                .link = link(),
                                .token = to.token(),
                                .retryDelays = std::move(delays)};
    }

    // Sends and keeps every report.
    std::vector<PlexSendItem> send(const PlexFolderSender& with, std::vector<PlexSendItem> items,
                                   const std::function<void(const std::string&)>& onReport = {},
                                   std::stop_token stop = {}) {
        // The show is handed over ready made, so the sender starts with the show's children or
        // extras and the request counts below hold no search for it.
        return with.send(
            std::move(items), PlexItem{.ratingKey = "100", .title = "Show", .locations = {showFolder}}, showFolder,
            [&](const std::string& text, const std::vector<PlexSendItem>& asTheyStand) {
                reports.push_back(text);
                // The rows are copied at each report and share its index with the text, so a test
                // can see how they stood at that moment.
                reportedItems.push_back(asTheyStand);
                // This runs inside the send, after the report was kept and before the next step,
                // which lets a test request a stop at an exact point.
                if (onReport) onReport(text);
            },
            stop);
    }

    static std::vector<Outcome> outcomes(const std::vector<PlexSendItem>& items) {
        std::vector<Outcome> found;
        for (const auto& item : items) found.push_back(item.outcome);
        return found;
    }

    ScratchFolder local;
    FakePlexServer server;
    std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>(PlexClient::transportOptions());
    std::vector<std::string> reports;
    std::vector<std::vector<PlexSendItem>> reportedItems;
};

// Both rows are already marked as having no picture, so the send returns them as they came after
// one report, without contacting the server.
TEST_F(PlexFolderSenderTest, NothingWaitingSendsNothing) {
    const std::vector<PlexSendItem> items{episodeRow(1, false), extraRow("Clip", false)};
    EXPECT_EQ(send(sender(server, {1ms}), items), items);
    EXPECT_EQ(reports, std::vector<std::string>{"Nothing to send: no pictures beside these files"});
    EXPECT_TRUE(server.requests().empty());
}

// Of six rows five have a picture, hence "5 files". Episodes 1 and 2 are found at once, which
// leaves episode 3 and the two clips for the scan. The clips also need a refresh of their owner,
// so a third step follows for those two.
TEST_F(PlexFolderSenderTest, AFullSendReportsEachStepInOrder) {
    addEpisode(server, 1);
    addEpisode(server, 2);
    addEpisode(server, 3, true);
    server.addItem({.ratingKey = "300", .type = "clip", .files = {showFolder + "/Featurettes/Clip.mkv"}, .extraOf = "100",
                    .appearsAfterScan = true, .appearsOnlyAfterRefresh = true});
    server.addItem({.ratingKey = "301", .type = "clip", .files = {showFolder + "/Featurettes/Clip 2.mkv"}, .extraOf = "100",
                    .appearsAfterScan = true, .appearsOnlyAfterRefresh = true});
    const std::vector<PlexSendItem> items{episodeRow(1), episodeRow(2), episodeRow(3), episodeRow(4, false),
                                          extraRow("Clip"), extraRow("Clip 2")};
    const auto result = send(sender(server, {1ms, 1ms, 1ms, 1ms, 1ms}), items);
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "Finding 5 files in Plex\u2026", "Asking Plex to look for 3 new files\u2026",
                           "Asking Plex to pick up 2 new extras\u2026", "Sending 1 of 5\u2026", "Sending 2 of 5\u2026",
                           "Sending 3 of 5\u2026", "Sending 4 of 5\u2026", "Sending 5 of 5\u2026",
                           "5 sent \u00B7 1 without a picture"}));
    EXPECT_EQ(outcomes(result), (std::vector<Outcome>{Outcome::sent(), Outcome::sent(), Outcome::sent(),
                                                      Outcome::noPicture(), Outcome::sent(), Outcome::sent()}));
    // Each report carries the rows as they stood: before the first upload all wait.
    EXPECT_EQ(outcomes(reportedItems[3])[0], Outcome::waiting());
    EXPECT_EQ(outcomes(reportedItems[4])[0], Outcome::sent());
    EXPECT_EQ(server.requestCount("/library/sections/2/refresh"), 1U);
    // The two clips share owner 100, so one refresh serves both.
    EXPECT_EQ(server.requestCount("/library/metadata/100/refresh"), 1U);
    // An episode's picture is uploaded as art and an extra's as a poster.
    EXPECT_EQ(server.requestCount("/library/metadata/111/arts"), 1U);
    EXPECT_EQ(server.requestCount("/library/metadata/301/posters"), 1U);
}

TEST_F(PlexFolderSenderTest, TheScanStepUsesFourDelaysAndTheExtrasStepAll) {
    // Each pass over the episodes asks once for the show's children, so this count equals the
    // number of passes.
    const auto passes = [&](FakePlexServer& on) { return on.requestCount("/library/metadata/100/children"); };
    const std::vector<std::chrono::milliseconds> six{1ms, 1ms, 1ms, 1ms, 1ms, 1ms};

    // Missing episodes alone: 1 + 4 passes, and no library list, owners or refresh.
    EXPECT_EQ(outcomes(send(sender(server, six), {episodeRow(5)})), std::vector<Outcome>{Outcome::notInPlex(notFound)});
    EXPECT_EQ(passes(server), 5U);
    EXPECT_EQ(server.requestCount("/library/sections"), 0U);
    EXPECT_EQ(reports.back(), "0 sent \u00B7 1 not in Plex yet");

    // Two extras of one owner: one refresh, then one pass per delay.
    FakePlexServer extras;
    addShow(extras);
    const auto result = send(sender(extras, six), {extraRow("A"), extraRow("B")});
    EXPECT_EQ(outcomes(result), (std::vector<Outcome>{Outcome::notInPlex(notFound), Outcome::notInPlex(notFound)}));
    EXPECT_EQ(extras.requestCount("/library/metadata/100/refresh"), 1U);
    // One pass comes first, four follow the scan and six the refresh, 11 in all. Both extras have
    // the same owner, so a pass costs one request, not two.
    EXPECT_EQ(extras.requestCount("/library/metadata/100/extras"), 1U + 4U + 6U);
    EXPECT_EQ(extras.requestCount("/library/sections"), 1U);

    // No delays: no pass is repeated, the scan and the refresh still happen.
    FakePlexServer none;
    addShow(none);
    (void)send(sender(none, {}), {extraRow("A")});
    EXPECT_EQ(none.requestCount("/library/metadata/100/extras"), 1U);
    EXPECT_EQ(none.requestCount("/library/sections/2/refresh"), 1U);
    EXPECT_EQ(none.requestCount("/library/metadata/100/refresh"), 1U);
}

// The scratch folder holds no tvshow.nfo, so a refresh couldn't bring the extras in. Their rows
// get the advice to save the show first instead of the usual text about sending again.
TEST_F(PlexFolderSenderTest, InAnNFOLibraryOwnersWithAdviceAreNotRefreshedNorWaitedFor) {
    FakePlexServer nfo;
    addShow(nfo, "tv.plex.agents.NFO");
    const auto result = send(sender(nfo, {1ms, 1ms, 1ms, 1ms, 1ms}), {extraRow("A"), extraRow("B"), extraRow("C", false)});
    const auto advice = Outcome::notInPlex("save Show first: there's no tvshow.nfo");
    EXPECT_EQ(outcomes(result), (std::vector<Outcome>{advice, advice, Outcome::noPicture()}));
    EXPECT_EQ(nfo.requestCount("/library/metadata/100/refresh"), 0U);
    // The scan step still runs with its four delays. The fifth is left for the refresh step, which
    // doesn't happen here.
    EXPECT_EQ(nfo.requestCount("/library/metadata/100/extras"), 1U + 4U);
    EXPECT_EQ(reports.back(), "0 sent \u00B7 1 without a picture \u00B7 2 not in Plex yet");
}

TEST_F(PlexFolderSenderTest, FailedUploadsAndUnreadablePicturesFailOnlyTheirRow) {
    addEpisode(server, 1);
    addEpisode(server, 2);
    addEpisode(server, 3);
    server.script("/library/metadata/111/arts", ScriptedAnswer{.status = 500});
    server.script("/library/metadata/112/arts", ScriptedAnswer{.status = 502});
    auto unreadable = episodeRow(3);
    // The row has to be built first, since that writes the picture. Removing it afterwards leaves
    // a waiting row whose file is gone.
    std::filesystem::remove(*unreadable.picture);
    const auto result = send(sender(server, {1ms}), {episodeRow(1), episodeRow(2)});
    EXPECT_EQ(outcomes(result), (std::vector<Outcome>{Outcome::failed("The Plex server answered with an error (500)."),
                                                      Outcome::failed("The Plex server answered with an error (502).")}));
    EXPECT_EQ(reports.back(), "0 sent \u00B7 2 failed");

    // A waiting row without a picture path covers the message that can't name a file.
    auto noLocation = episodeRow(2);
    noLocation.picture.reset();
    noLocation.outcome = Outcome::waiting();
    // The scripted error for episode 1 was used up by the first send, so its upload now succeeds,
    // after two rows that failed before it.
    EXPECT_EQ(outcomes(send(sender(server, {1ms}), {unreadable, noLocation, episodeRow(1)})),
              (std::vector<Outcome>{Outcome::failed("Tessary couldn't read Show - S01E03.png"),
                                    Outcome::failed("Tessary couldn't read its picture"), Outcome::sent()}));
}

TEST_F(PlexFolderSenderTest, AStopDuringAWaitEndsTheSendAtOnce) {
    std::stop_source stop;
    std::chrono::steady_clock::time_point stopped;
    // The server has no episodes, so the sender asks for a scan and would then wait ten minutes.
    // The stop is requested from within the report just before that wait.
    const auto result = send(sender(server, {10min, 10min}, stop.get_token()), {episodeRow(1), episodeRow(2, false)},
                             [&](const std::string& text) {
                                 if (!text.starts_with("Asking Plex to look for")) return;
                                 stopped = std::chrono::steady_clock::now();
                                 stop.request_stop();
                             },
                             stop.get_token());
    // Far below the ten minutes it would have waited.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 60s);
    // The row keeps waiting and isn't marked as missing in Plex, because the search for it was
    // never finished.
    EXPECT_EQ(outcomes(result), (std::vector<Outcome>{Outcome::waiting(), Outcome::noPicture()}));
    EXPECT_EQ(reports.back(), "Stopped \u00B7 0 sent \u00B7 1 without a picture");
}

TEST_F(PlexFolderSenderTest, AStopDuringAnUploadFailsThatUploadAndEndsBeforeTheNext) {
    addEpisode(server, 1);
    addEpisode(server, 2);
    std::stop_source stop;
    const auto result = send(sender(server, {1ms}, stop.get_token()), {episodeRow(1), episodeRow(2)},
                             [&](const std::string& text) {
                                 // The report comes before its upload, so the stop is already set
                                 // when the first request for a picture goes out. That row fails,
                                 // and the second is left waiting without a request.
                                 if (text == "Sending 1 of 2\u2026") stop.request_stop();
                             },
                             stop.get_token());
    ASSERT_EQ(result.size(), 2U);
    EXPECT_TRUE(result[0].outcome.isFailed());
    EXPECT_EQ(result[1].outcome, Outcome::waiting());
    EXPECT_EQ(reports.back(), "Stopped \u00B7 0 sent \u00B7 1 failed");
    EXPECT_EQ(server.requestCount("/library/metadata/112/arts"), 0U);
}

TEST_F(PlexFolderSenderTest, NoReportedTextHoldsTheToken) {
    const std::string token = "sekrit-token";
    // The token is also the host name, so an error text that names the server would give it away.
    // The transport can't reach anything, which forces such a text.
    const PlexFolderSender unreachable{
        .client = PlexClient("http://" + token + ":32400", token, std::make_shared<UnreachableTransport>()),
        .link = link(),
        .token = token,
        .retryDelays = {1ms}};
    (void)send(unreachable, {episodeRow(1)});
    EXPECT_EQ(reports.back(), "Plex: Tessary couldn't reach the Plex server at [redacted].");
    for (const auto& text : reports) EXPECT_EQ(text.find(token), std::string::npos) << text;
}

// The JPEG's size from the header of djpeg's PPM output.
std::pair<int, int> decodedSize(const Bytes& jpeg, const ScratchFolder& scratch) {
    // Each upload goes through the same scratch file name and is measured before the next one is
    // written.
    return ExternalTool::jpegSize(scratch.write("upload.jpg", jpeg));
}

// Goes the whole way from files on disk to the bytes the server received. The pictures use three
// cases: a -fanart name, a PNG and a JPEG named like their videos, and episode 2 also needs the
// scan.
TEST_F(PlexFolderSenderTest, AShowFolderReachesTheServerOverLibcurlAsJPEGsThatFit) {
    const Bytes video = TestData::read("mkvmerge-full.mkv");
    local.write("tv/Show/Season 1/Show - S01E01.mkv", video);
    local.write("tv/Show/Season 1/Show - S01E01-fanart.jpg", TestPictures::make(3000, 2000, ".jpg"));
    local.write("tv/Show/Season 1/Show - S01E02.mkv", video);
    local.write("tv/Show/Season 1/Show - S01E02.png", TestPictures::make(4000, 1000, ".png"));
    local.write("tv/Show/Featurettes/Clip.mkv", video);
    local.write("tv/Show/Featurettes/Clip.jpg", TestPictures::make(800, 1200, ".jpg"));
    addEpisode(server, 1);
    addEpisode(server, 2, true);
    server.addItem({.ratingKey = "300", .type = "clip", .files = {showFolder + "/Featurettes/Clip.mkv"}, .extraOf = "100"});

    const auto items = PlexSendList::items(local / "tv/Show", link(), std::nullopt, LocalFileAccessGateway{});
    ASSERT_EQ(items.size(), 3U);
    const auto result = send(sender(server, {1ms, 1ms}), items);
    EXPECT_EQ(reports.back(), "3 sent");

    std::vector<std::pair<int, int>> sizes;
    for (const auto& request : server.requests()) {
        // Lookups are logged too, and only the POST requests carry a picture to decode.
        if (request.method != "POST") continue;
        const auto size = decodedSize(Bytes(request.body.begin(), request.body.end()), local);
        EXPECT_LE(size.first, 1920);
        EXPECT_LE(size.second, 1080);
        sizes.push_back(size);
    }
    // Each picture shrinks by one factor until both sides fit into 1920 by 1080. 3000x2000 is
    // bound by its height, factor 0.54, and gives 1620x1080; 4000x1000 by its width, factor 0.48,
    // and gives 1920x480; 800x1200 by its height, factor 0.9, and gives 720x1080.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{1620, 1080}, {1920, 480}, {720, 1080}}));
}

} // namespace
} // namespace tessary

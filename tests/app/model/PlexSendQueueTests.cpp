/*
 * Puts items into the model, hands their ids to the send queue and then reads two results: the
 * Plex status kept on each item and the requests the server received. The queue is one drain that
 * takes files in turn, and a cancel empties it while the send already running comes to its own
 * end. Holding an upload open on the server freezes that drain midway, so a test can add files or
 * cancel at a known moment. The last test needs no server and checks the sentence an item makes
 * from its status.
 */
#include "ModelTestSupport.hpp"

#include "support/ExternalTool.hpp"
#include "support/FakePlexServer.hpp"
#include "support/Printers.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

// The queue that sends each saved file's picture, or refreshes its film, on the
// Plex servers holding it; against a fake server on 127.0.0.1.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::FakePlexServer;
using testing::ScratchFolder;
using testing::ScriptedAnswer;

// The series folder as the server names it. The fixture links /data/tv to tv in the scratch
// folder, so a local file is matched to an episode by the rest of its path.
const std::string show = "/data/tv/Severance";

// Without a backdrop the episode has nothing to send. The bytes are taken as they come, so a test
// can also pass some that are no picture.
MediaMetadata episode(int number, std::optional<Bytes> backdrop) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::episode();
    metadata.season = SeasonMetadata{.number = 1, .title = "Season 1"};
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Severance"};
    metadata.item.title = "Episode " + std::to_string(number);
    metadata.item.episodeNumber = number;
    if (backdrop) {
        metadata.artwork.episodeBackdrop = ArtworkAsset{.data = *backdrop, .mimeType = "image/jpeg"};
    }
    return metadata;
}

// Made for numbers of one digit: 3 gives S01E03, but 10 would give S01E010.
std::string episodeName(int number) { return "Severance - S01E0" + std::to_string(number) + ".mkv"; }

class PlexSendQueue : public ::testing::Test {
protected:
    PlexSendQueue() {
        server.setIdentity("Home", serverID);
        server.addSection({.key = "2", .title = "TV", .type = "show", .locations = {"/data/tv"}});
        server.addSection({.key = "1", .title = "Films", .type = "movie", .agent = "tv.plex.agents.movie",
                           .locations = {"/data/films"}});
        server.addItem({.ratingKey = "100", .type = "show", .title = "Severance", .locations = {show}, .section = "2"});
        server.addItem({.ratingKey = "101", .type = "season", .title = "Season 1", .index = 1, .parent = "100"});
        // Episodes 1 to 3 get the keys 111 to 113, which is how the tests tell their uploads apart
        // by path.
        for (int number = 1; number <= 3; ++number) {
            server.addItem({.ratingKey = "11" + std::to_string(number), .type = "episode", .index = number,
                            .files = {show + "/Season 1/" + episodeName(number)}, .parent = "101"});
        }
        server.addItem({.ratingKey = "200", .type = "movie", .title = "The Matrix",
                        .files = {"/data/films/The Matrix (1999)/The Matrix (1999).mkv"}, .section = "1"});
        plexTokenItem(serverID).writeKey(server.token());
        model = std::make_unique<TessaryModel>(plexSetupIn(folder));
        EXPECT_TRUE(settled(*model));
        const auto link = [&](std::string key, std::string type, std::string serverPath, std::string local) {
            return PlexFolderLink{.libraryKey = std::move(key), .libraryTitle = "", .libraryType = std::move(type),
                                  .serverPath = std::move(serverPath), .localPath = (folder / local).string()};
        };
        // The links pair each server folder with a local one. A file outside both, such as one
        // under "elsewhere", belongs to no server.
        model->settings().setPlexServers({{.id = serverID, .name = "Home", .address = server.baseURL(),
                                           .folders = {link("2", "show", "/data/tv", "tv"),
                                                       link("1", "movie", "/data/films", "films")}}});
    }
    // The model goes first, so that no send is still running when its token is removed. A failure
    // of the keyring is swallowed because an exception leaving a destructor would end the whole
    // test program.
    ~PlexSendQueue() override {
        model.reset();
        try {
            plexTokenItem(serverID).deleteKey();
        } catch (const std::exception&) {
        }
    }

    // Queues a saved episode of the shown series; returns its id.
    UUID addEpisode(int number, std::optional<Bytes> backdrop) {
        // No file is written at this path; the picture comes from the metadata, and the path
        // serves to find the episode on the server.
        auto item = QueuedFileItem::added(folder / "tv/Severance/Season 1" / episodeName(number),
                                          episode(number, std::move(backdrop)));
        item.status = QueuedFileStatus::finished;
        const UUID id = item.id;
        model->appendItems({std::move(item)});
        return id;
    }
    // Unlike addEpisode, this leaves the status as a newly added item has it. Each call appends
    // another item for the same path.
    UUID addFilm(ArtworkSet artwork) {
        MediaMetadata metadata;
        metadata.kind = MediaKind::film();
        metadata.item.title = "The Matrix";
        metadata.artwork = std::move(artwork);
        auto item = QueuedFileItem::added(folder / "films/The Matrix (1999)/The Matrix (1999).mkv", metadata);
        const UUID id = item.id;
        model->appendItems({std::move(item)});
        return id;
    }
    [[nodiscard]] PlexPictureStatus status(const UUID& id) const {
        // The id must be one of the model's items: the result of the search is used without a
        // check for the end.
        return std::ranges::find(model->items(), id, &QueuedFileItem::id)->plexStatus;
    }
    [[nodiscard]] bool isDone(const UUID& id) const {
        // Done means that the send has ended, not that it worked; its outcomes may be failures.
        return std::holds_alternative<PlexPictureStatus::Done>(status(id).value);
    }
    // The queue is idle again and nothing is in flight.
    [[nodiscard]] bool idle() const {
        // All three are needed: after a cancel the queue is gone at once, while the send it had
        // started is still in flight.
        return !model->hasPlexSendQueue() && model->plexSendInFlightCount() == 0 && model->runningWorkCount() == 0;
    }
    // Paths come in the order the server received them. A film's refresh has another ending and is
    // not among them.
    [[nodiscard]] std::vector<std::string> uploads() const {
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) {
            if (request.path.ends_with("/arts")) {
                paths.push_back(request.path);
            }
        }
        return paths;
    }
    // Has to be scripted before the file is queued, or the upload could be answered before the
    // hold is in place.
    void holdUpload(const std::string& ratingKey) {
        server.script("/library/metadata/" + ratingKey + "/arts", ScriptedAnswer{.holdUntilReleased = true});
    }
    // True once the request has reached the server, even while its answer is held.
    [[nodiscard]] bool uploadArrived(const std::string& ratingKey) const {
        return server.requestCount("/library/metadata/" + ratingKey + "/arts") > 0;
    }

    ScratchFolder folder;
    std::string serverID = freshServerID();
    FakePlexServer server;
    std::unique_ptr<TessaryModel> model;
    Bytes picture = TestPictures::make(320, 180, ".jpg");
};

TEST_F(PlexSendQueue, FilesGoOneAfterAnotherInOrderAndOneDrainTakesLateArrivals) {
    const UUID first = addEpisode(1, picture);
    const UUID second = addEpisode(2, picture);
    const UUID third = addEpisode(3, picture);
    // With the first upload held, the queue cannot run empty before the third file is added.
    holdUpload("111");
    model->queuePictureForPlex(first);
    model->queuePictureForPlex(second);
    model->queuePictureForPlex(first); // handed in twice: sent twice
    // Nothing has been waited for since the calls, so the first file still stands in the list
    // along with the others.
    EXPECT_EQ(model->plexSendPendingIDs(), (std::vector<UUID>{first, second, first}));
    ASSERT_TRUE(model->plexSendQueueID().has_value());
    // Kept to show later that a file added during the run joins the same drain and starts no
    // second one.
    const UUID run = *model->plexSendQueueID();
    EXPECT_TRUE(model->busyWorkState().isSendingToPlex);

    // The request and the item's status are seen by different routes, so both are awaited before
    // the counts are read.
    ASSERT_TRUE(waitUntil([&] { return uploadArrived("111") && status(first) == PlexPictureStatus::sending(); }));
    EXPECT_EQ(model->plexSendInFlightCount(), 1);
    model->queuePictureForPlex(third);
    EXPECT_EQ(model->plexSendQueueID(), run);
    server.http().release();

    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(model->plexSendQueueID(), std::nullopt);
    EXPECT_TRUE(model->plexSendPendingIDs().empty());
    EXPECT_FALSE(model->busyWorkState().isSendingToPlex);
    // The order is that of the calls: the file handed in twice keeps both its places, and the late
    // one comes last.
    EXPECT_EQ(uploads(), (std::vector<std::string>{"/library/metadata/111/arts", "/library/metadata/112/arts",
                                                   "/library/metadata/111/arts", "/library/metadata/113/arts"}));
    for (const auto& id : {first, second, third}) {
        EXPECT_EQ(status(id), PlexPictureStatus::done({PlexSendOutcome::sent("Home")}));
    }

    // What reached Plex is a JPEG another decoder reads.
    const auto requests = server.requests();
    // Episode 2 was sent just once, so this finds its only upload.
    const auto upload = std::ranges::find_if(requests, [](const auto& r) { return r.path.ends_with("/112/arts"); });
    const auto file = folder.write("upload.jpg", upload->body);
    const auto decoded = ExternalTool::run("djpeg", {"-pnm", file.string()});
    EXPECT_EQ(decoded.exitStatus, 0) << decoded.errors;
    // The decoder writes a header with width and height, so this also shows that the picture
    // arrived in its own size of 320 by 180.
    EXPECT_TRUE(decoded.output.starts_with("P6\n320 180\n"));
}

TEST_F(PlexSendQueue, FilesWithNothingToSendOrNoServerAreNeverQueued) {
    const UUID noPicture = addEpisode(1, std::nullopt);
    auto outside = QueuedFileItem::added(folder / "elsewhere" / episodeName(2), episode(2, picture));
    model->appendItems({outside});
    // Three reasons to be refused at the door: an id the model does not know, an episode without a
    // picture, and a file outside every linked folder. None of them starts a queue.
    for (const auto& id : {UUID::random(), noPicture, outside.id}) {
        model->queuePictureForPlex(id);
    }
    EXPECT_TRUE(model->plexSendPendingIDs().empty());
    EXPECT_FALSE(model->hasPlexSendQueue());
    EXPECT_FALSE(model->busyWorkState().isSendingToPlex);

    // A picture that cannot be rendered is not sent, and the status stays.
    const UUID broken = addEpisode(3, Bytes{'n', 'o', 't'});
    model->queuePictureForPlex(broken);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // The status is none rather than a Done with a failure, so the item shows no outcome for a
    // send that never took place.
    EXPECT_TRUE(status(broken).isNone());
    EXPECT_TRUE(uploads().empty());
    EXPECT_FALSE(model->busyWorkState().isSendingToPlex);
}

TEST_F(PlexSendQueue, AFilmIsRefreshedWithTheFieldsOfItsSidecarPictures) {
    const ArtworkAsset art{.data = picture, .mimeType = "image/jpeg"};
    // The poster goes with the field "thumb" and the fanart with "art". With sidecar pictures off
    // nothing is unlocked, although the film has both.
    const struct {
        std::string name;
        ArtworkSet artwork;
        bool sidecarArtwork;
        std::vector<std::string> unlocked;
    } cases[] = {
        {"no pictures", {}, true, {}},
        {"poster and fanart", {.poster = art, .fanart = art}, true, {"thumb", "art"}},
        {"sidecar pictures off", {.poster = art, .fanart = art}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->settings().setWriteSidecarArtwork(c.sidecarArtwork);
        const UUID film = addFilm(c.artwork);
        // The server's log runs on through all the cases, so only requests from this position on
        // belong to the current one.
        const std::size_t before = server.requests().size();
        ASSERT_TRUE(model->canSendToPlex(model->items().back()));
        model->sendPictureToPlex(film); // the inspector's send, outside the queue
        EXPECT_EQ(model->plexSendInFlightCount(), 1);
        ASSERT_TRUE(waitUntil([&] { return isDone(film) && idle(); }));
        EXPECT_EQ(status(film), PlexPictureStatus::done({PlexSendOutcome::sent("Home")}));
        std::vector<std::string> unlocked;
        // Taken once into a local, so that both ends of the loop belong to the same list.
        const auto requests = server.requests();
        for (auto request = requests.begin() + static_cast<std::ptrdiff_t>(before); request != requests.end();
             ++request) {
            for (const auto& item : request->query) {
                if (request->method == "PUT" && item.name.ends_with(".locked")) {
                    // The ending ".locked" has 7 characters: "thumb.locked" has 12, and the first
                    // 5 leave "thumb".
                    unlocked.push_back(item.name.substr(0, item.name.size() - 7));
                }
            }
        }
        EXPECT_EQ(unlocked, c.unlocked);
        // The refresh must be the last request, after the fields are unlocked.
        EXPECT_EQ(requests.back().path, "/library/metadata/200/refresh");
    }
}

TEST_F(PlexSendQueue, CancellingEmptiesTheQueueAtOnceAndTheRunningSendStillEnds) {
    const UUID first = addEpisode(1, picture);
    const UUID second = addEpisode(2, picture);
    std::vector<int> stopCalls(2, 0);
    const UUID window1 = UUID::random(), window2 = UUID::random();
    // Stands for an open window that is sending: the model keeps a call that stops it, and the
    // counter shows how often it was used.
    model->addPlexWindowSend(window1, [&] { ++stopCalls[0]; });
    model->addPlexWindowSend(window2, [&] { ++stopCalls[1]; });
    holdUpload("111");
    model->queuePictureForPlex(first);
    model->queuePictureForPlex(second);
    ASSERT_TRUE(waitUntil([&] { return uploadArrived("111"); }));

    model->cancelPendingPlexSends();
    EXPECT_TRUE(model->plexSendPendingIDs().empty());
    EXPECT_FALSE(model->hasPlexSendQueue());
    EXPECT_EQ(model->plexSendQueueID(), std::nullopt);
    EXPECT_EQ(stopCalls, (std::vector<int>{1, 1}));
    // A cancel asks the windows to stop but does not strike them off; each stays registered until
    // it is removed below.
    EXPECT_EQ(model->plexWindowSendCount(), 2U);

    // The held upload is cut short by the stop, not released.
    ASSERT_TRUE(waitUntil([&] { return isDone(first) && idle(); }));
    const auto ended = status(first);
    // Refers into the local copy above. Taken straight from status(), which returns by value, it
    // would refer to something already destroyed.
    const auto& outcomes = std::get<PlexPictureStatus::Done>(ended.value).outcomes;
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_TRUE(outcomes[0].isFailed());
    // The second file was still waiting when the queue was emptied, so it never got a status.
    EXPECT_TRUE(status(second).isNone());
    EXPECT_TRUE(model->busyWorkState().isSendingToPlex); // the windows still send
    model->removePlexWindowSend(window1);
    model->removePlexWindowSend(window2);
    EXPECT_FALSE(model->busyWorkState().isSendingToPlex);
    // Removing a window does not call its stop again.
    EXPECT_EQ(stopCalls, (std::vector<int>{1, 1}));
}

TEST_F(PlexSendQueue, FilesQueuedAfterACancelAreSentWhileTheCancelledSendEnds) {
    const UUID first = addEpisode(1, picture);
    const UUID second = addEpisode(2, picture);
    const UUID third = addEpisode(3, picture);
    holdUpload("111");
    model->queuePictureForPlex(first);
    ASSERT_TRUE(waitUntil([&] { return uploadArrived("111"); }));
    model->cancelPendingPlexSends();
    // Queued while the upload of the first file is still held, so a new drain has to start
    // although the old send has not ended.
    model->queuePictureForPlex(second);
    model->queuePictureForPlex(third);
    ASSERT_TRUE(waitUntil([&] { return idle() && isDone(first) && isDone(second) && isDone(third); }));
    // Being done would also be true of a failure, so the outcome itself is checked: the earlier
    // cancel must not have stopped this send.
    EXPECT_EQ(status(third), PlexPictureStatus::done({PlexSendOutcome::sent("Home")}));
}

// The sentence depends on the kind of file: an episode speaks of its background, an extra of its
// picture and a film of being refreshed.
TEST(PlexSummary, NamesWhatWasSentWhereAndTheFirstProblemOfEachKind) {
    MediaMetadata film;
    film.kind = MediaKind::film("Director's Cut", std::nullopt);
    MediaMetadata extra;
    extra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    const MediaMetadata anEpisode = episode(1, std::nullopt);
    using O = PlexSendOutcome;
    // Servers are named only when there are several outcomes: one failure reads "Plex: No.", but
    // next to a sent one it reads "B: No.". Notes follow the same rule. The parts come in a fixed
    // order: sent, not in Plex yet, failed. In the last case C and D repeat a kind of problem
    // already told, so only those of A and B are shown.
    const struct {
        const MediaMetadata& metadata;
        PlexPictureStatus status;
        // Empty where there is nothing to say, which holds for a Done without outcomes just as for
        // no status.
        std::optional<std::string> summary;
    } cases[] = {
        {anEpisode, PlexPictureStatus::none(), std::nullopt},
        {anEpisode, PlexPictureStatus::done({}), std::nullopt},
        {anEpisode, PlexPictureStatus::sending(), "sending the background to Plex\u2026"},
        {extra, PlexPictureStatus::sending(), "sending the picture to Plex\u2026"},
        {film, PlexPictureStatus::sending(), "refreshing the film in Plex\u2026"},
        {anEpisode, PlexPictureStatus::done({O::sent("A")}), "background sent to Plex"},
        {film, PlexPictureStatus::done({O::sent("A", "now matched")}), "film refreshed in Plex \u00B7 now matched"},
        {anEpisode, PlexPictureStatus::done({O::notInPlex("A", "scan")}), "not in Plex yet (scan)"},
        {extra, PlexPictureStatus::done({O::failed("A", "No.")}), "Plex: No."},
        {anEpisode, PlexPictureStatus::done({O::sent("A"), O::sent("B")}), "background sent to A and B"},
        {anEpisode, PlexPictureStatus::done({O::sent("A"), O::failed("B", "No.")}),
         "background sent to A \u00B7 B: No."},
        {extra, PlexPictureStatus::done({O::sent("A"), O::notInPlex("B", "scan"), O::failed("C", "No.")}),
         "picture sent to A \u00B7 not in B yet (scan) \u00B7 C: No."},
        {film, PlexPictureStatus::done({O::sent("A", "n1"), O::sent("B"), O::sent("C", "n3")}),
         "film refreshed in A, B and C \u00B7 A: n1 \u00B7 C: n3"},
        {anEpisode,
         PlexPictureStatus::done({O::notInPlex("A", "r1"), O::failed("B", "m2"), O::notInPlex("C", "r3"),
                                  O::failed("D", "m4")}),
         "not in A yet (r1) \u00B7 B: m2"},
    };
    for (const auto& c : cases) {
        auto item = QueuedFileItem::added("/media/x.mkv", c.metadata);
        item.plexStatus = c.status;
        EXPECT_EQ(item.plexSummary(), c.summary);
    }
}

} // namespace
} // namespace tessary

/*
 * Drives the model's save path on small files in a scratch folder, then checks the result with the
 * file system, track extraction and a fresh parse. The fixture builds a model that talks to local
 * fake servers and lets it settle before any setting changes. A test then queues a file, starts
 * tagging, waits for the batch to end and reads the row again, since the work goes on in the
 * background. Settings and server replies are put in place before tagging starts, so that the save
 * works with them.
 */
#include "SavingTestSupport.hpp"
#include "model/ChapterList.hpp"

#include "support/FakePlexServer.hpp"
#include "support/FakeServer.hpp"
#include "support/InPlaceWriteSupport.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

// Batches over real MKV files with the live services: the tagging service, the
// cast photos from a fake TMDB on 127.0.0.1, and what independent tools read back.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace ModelTestSupport;
using namespace SavingTestSupport;
using InPlaceWriteSupport::extractTracks;
using InPlaceWriteSupport::identify;
using InPlaceWriteSupport::opensCleanly;
using testing::FakeServer;
using testing::readFile;

class RealBatch : public ::testing::Test {
protected:
    RealBatch() {
        server.addPicture("actor.jpg", TestPictures::make(40, 60, ".jpg"));
        TessaryModelSetup setup = setupIn(folder);
        // The thumbURL given in addFilm names the public image host, while the picture itself is
        // held by the local server, which this image base points to.
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")};
        setup.builtInKey = TMDBKey::parse(validKey);
        setup.skipDBBaseURL = server.url("/");
        // Ignores its argument and fills a new store with the fake server's token on each call. It
        // captures the fixture, so the model must not outlive it.
        setup.plexTokenStore = [this](const std::string&) { return std::make_unique<InMemoryKeyStore>(plex.token()); };
        setup.plexRetryDelays = {};
        model = std::make_unique<TessaryModel>(setup);
        EXPECT_TRUE(settled(*model));
        model->settings().setWriteSidecarNFO(true);
        model->settings().setWriteSidecarArtwork(true);
        // Off unless a test asks for it: the chapter test turns it on again before it adds its
        // film.
        model->settings().setLookUpSkipMarkers(false);
    }

    // A copy of a committed sample in a folder of its own, read as the queue reads it.
    UUID addFilm(const std::string& title, const std::string& sample = "mkvmerge-full.mkv") {
        // A folder for each title keeps the sidecars and the .actors folder of one film apart from
        // another's. Titles must differ within a test, because copy_file refuses a target that
        // exists.
        const fs::path video = folder / "Films" / title / (title + ".mkv");
        fs::create_directories(video.parent_path());
        fs::copy_file(TestData::path(sample), video);
        QueuedFileItem item = readyFile(video, MatroskaParser::parse(video, ClusterScan::automatic));
        item.metadata.item.summary = "The story of " + title + ".";
        item.metadata.item.cast = {CastMember{.actor = "Ann Actor",
                                              .character = "Herself",
                                              .thumbURL = "https://image.tmdb.org/t/p/w185/actor.jpg"}};
        // Taken before the move below, after which the local item may no longer hold it.
        const UUID id = item.id;
        model->appendItems({std::move(item)});
        return id;
    }
    // Searches the list on each call, so a call after a batch finds the row as it is then. The id
    // must belong to a row in the list, because the search result is dereferenced directly.
    const QueuedFileItem& item(const UUID& id) const {
        return *std::ranges::find(model->items(), id, &QueuedFileItem::id);
    }
    // Waits for two things, the end of writing and of the other running work, for up to 60
    // seconds. It returns false on a timeout, so tests assert it before they look at results.
    bool batchEnds() const {
        return waitUntil([&] { return !model->isWritingBatch() && model->runningWorkCount() == 0; },
                         std::chrono::seconds(60));
    }

    // Members are destroyed in reverse order: the model goes first, while the servers and the
    // folder it uses still exist.
    testing::ScratchFolder folder;
    FakeServer server;
    testing::FakePlexServer plex;
    std::unique_ptr<TessaryModel> model;
};

TEST_F(RealBatch, SavesInPlaceWithSidecarsAndCastPhotos) {
    const UUID first = addFilm("Alpha");
    const UUID second = addFilm("Beta", "ffmpeg-cues.mkv");
    std::vector<std::vector<Bytes>> tracksBefore;
    for (const UUID& id : {first, second}) {
        // Extracted before tagging, because an in-place save leaves no old file to compare with
        // afterwards.
        tracksBefore.push_back(extractTracks(item(id).url, identify(item(id).url), folder.path()));
    }
    model->tagAllReady();
    ASSERT_TRUE(batchEnds());

    // The index moves on only at the track comparison: 0 for Alpha, 1 for Beta, the order in which
    // tracksBefore was filled.
    for (std::size_t index = 0; const UUID& id : {first, second}) {
        const QueuedFileItem& saved = item(id);
        SCOPED_TRACE(saved.url.filename().string());
        EXPECT_EQ(saved.status, QueuedFileStatus::finished) << saved.errorMessage.value_or("");
        EXPECT_EQ(saved.outputURL, saved.url);
        EXPECT_GT(saved.writtenSidecarCount, 0);
        // The structure read back replaces the one read at the start.
        EXPECT_EQ(saved.parsedMKV->fileSize, fs::file_size(saved.url));
        const auto identified = identify(saved.url);
        ASSERT_TRUE(opensCleanly(identified));
        // A missing title reads as an empty string and so fails against "Alpha" or "Beta".
        EXPECT_EQ(identified["container"]["properties"].value("title", ""), saved.url.stem().string());
        EXPECT_EQ(extractTracks(saved.url, identified, folder.path()), tracksBefore[index++]);
        const auto tags = ExternalTool::run("mkvextract", {saved.url.string(), "tags", "-"});
        EXPECT_NE(tags.output.find("The story of " + saved.url.stem().string() + "."), std::string::npos);
        // The cast photo fetched for the write is beside the file, not in the queue.
        EXPECT_TRUE(fs::exists(saved.url.parent_path() / ".actors" / "Ann_Actor.jpg"));
        EXPECT_FALSE(saved.metadata.item.cast[0].photo);
    }
    ASSERT_EQ(model->finished().size(), 2u);
    // Alpha was queued first but is expected second, so the list runs from the latest save to the
    // earliest.
    EXPECT_EQ(model->finished()[0].fileName, "Beta.mkv");
    EXPECT_EQ(model->finished()[1].fileName, "Alpha.mkv");
    EXPECT_TRUE(model->finished()[0].summary.starts_with("Done in "));
    EXPECT_NE(model->finished()[0].summary.find(" s · In file · "), std::string::npos);
    EXPECT_EQ(model->savedSidecarsRevision(), 2);
    EXPECT_DOUBLE_EQ(model->batchProgress(), 1.0);
}

TEST_F(RealBatch, TimingsBecomeChaptersAndTheSavedFilmIsRefreshedInPlex) {
    // The same IMDb id ties three things together: these segments, the Plex item below and the
    // queued film. The intro runs from 0 to 1000 ms, so its chapter is expected first.
    server.setSkipSegments("tt0113277", R"({"segments":{"intro":{"start_ms":0,"end_ms":1000,"match":"exact","confidence":0.9}}})");
    plex.setIdentity("Home", "home-id");
    plex.addSection({.key = "1", .title = "Films", .type = "movie", .agent = "tv.plex.agents.movie",
                     .locations = {"/data/films"}});
    plex.addItem({.ratingKey = "200", .type = "movie", .title = "Heat",
                  .files = {"/data/films/Heat/Heat.mkv"}, .section = "1",
                  .externalIDs = {"imdb://tt0113277"}});
    // The folder link maps local paths to the server's: Films/Heat/Heat.mkv in the scratch folder
    // corresponds to /data/films/Heat/Heat.mkv, the file listed for item 200.
    model->settings().setPlexServers({PlexServerConfig{
        .id = "home-id",
        .name = "Home",
        .address = plex.baseURL(),
        .folders = {PlexFolderLink{.libraryKey = "1", .libraryTitle = "Films", .libraryType = "movie",
                                   .serverPath = "/data/films", .localPath = (folder / "Films").string()}}}});
    model->settings().setLookUpSkipMarkers(true);
    const UUID id = addFilm("Heat", "chapters-none.mkv");
    model->modifyItem(id, [](QueuedFileItem& file) { file.metadata.externalIDs.imdb = "tt0113277"; });
    model->tagItem(id);
    ASSERT_TRUE(batchEnds());

    const QueuedFileItem& saved = item(id);
    EXPECT_EQ(saved.status, QueuedFileStatus::finished) << saved.errorMessage.value_or("");
    EXPECT_EQ(saved.skipLookup, SkipLookupState::done());
    const auto identified = identify(saved.url);
    ASSERT_TRUE(opensCleanly(identified));
    ASSERT_FALSE(identified["chapters"].empty());
    // The intro became a chapter of its own, marked as one to skip.
    ASSERT_FALSE(saved.parsedMKV->chapters.editions.empty());
    const auto& atoms = saved.parsedMKV->chapters.editions[0].atoms;
    // Stops the test here if there are no atoms, since atoms[0] below needs one.
    ASSERT_FALSE(atoms.empty());
    EXPECT_EQ(atoms[0].name, "Intro");
    EXPECT_TRUE(atoms[0].skipType);
    // The file read back comes with its chapter list, made where it was read.
    ASSERT_NE(saved.parsedMKV.chapters(), nullptr);
    // Compares pointers, so the model must hand out the very list held with the file, not an equal
    // one built again.
    EXPECT_EQ(model->chapterList(saved), saved.parsedMKV.chapters());
    EXPECT_EQ(saved.parsedMKV.chapters()->size(), atoms.size());
    // The Plex status is waited for separately, and the row is looked up anew at each poll.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<PlexPictureStatus::Done>(item(id).plexStatus.value); }));
    EXPECT_EQ(item(id).plexStatus, PlexPictureStatus::done({PlexSendOutcome::sent("Home")}))
        << item(id).plexSummary().value_or("");
}

TEST_F(RealBatch, SavesANewCopyAndLeavesTheOriginal) {
    model->settings().setSaveMode(SaveMode::newCopy);
    const UUID id = addFilm("Gamma");
    const fs::path original = item(id).url;
    const Bytes before = readFile(original);
    const auto structure = item(id).parsedMKV;
    model->tagItem(id);
    ASSERT_TRUE(batchEnds());
    const QueuedFileItem& saved = item(id);
    EXPECT_EQ(saved.status, QueuedFileStatus::finished) << saved.errorMessage.value_or("");
    ASSERT_TRUE(saved.outputURL);
    EXPECT_NE(*saved.outputURL, original);
    EXPECT_TRUE(opensCleanly(identify(*saved.outputURL)));
    EXPECT_EQ(readFile(original), before);
    // The row still describes the original, unlike after an in-place save, where the size must
    // match the rewritten file.
    EXPECT_EQ(saved.parsedMKV->fileSize, structure->fileSize);
    ASSERT_EQ(model->finished().size(), 1u);
    // The finished entry carries the name of the copy, not that of the original.
    EXPECT_EQ(model->finished()[0].fileName, saved.outputURL->filename().string());
}

// A name that is not UTF-8 (Latin-1 from an old disk): the file keeps its bytes,
// while the title written into it and its NFO reads as Windows-1252.
TEST_F(RealBatch, ANameThatIsNotUTF8IsSavedWithItsTextAndKeepsItsBytes) {
    // The byte E9 is é in Latin-1 and Windows-1252, but followed by a space it is not valid UTF-8.
    // The space also ends the hex escape.
    const fs::path video = folder / "Films" / "Caf\xE9 (1999)" / "Caf\xE9 (1999).mkv";
    fs::create_directories(video.parent_path());
    fs::copy_file(TestData::path("ffmpeg-cues.mkv"), video);
    // With no lookup, the title checked below has to come from the file name, without its year.
    model->settings().setLookupOnAdd(false);
    model->settings().setWriteSidecarArtwork(false);
    model->addURLs({video});
    ASSERT_TRUE(waitUntil([&] { return model->readyItems().size() == 1; }));
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(model->items().front().metadata.item.title, "Caf\u00E9");
    model->tagAllReady();
    ASSERT_TRUE(batchEnds());

    const QueuedFileItem& saved = model->items().front();
    ASSERT_EQ(saved.status, QueuedFileStatus::finished) << saved.errorMessage.value_or("");
    EXPECT_EQ(saved.url, video);
    EXPECT_EQ(MatroskaParser::parse(video, ClusterScan::automatic).info->title, "Caf\u00E9");
    const Bytes nfoBytes = readFile(video.parent_path() / "movie.nfo");
    const std::string nfo(nfoBytes.begin(), nfoBytes.end());
    EXPECT_NE(nfo.find("<title>Caf\u00E9</title>"), std::string::npos) << nfo;
    // U+FFFD would show that the byte had been replaced as undecodable instead of read as é.
    EXPECT_EQ(nfo.find("\uFFFD"), std::string::npos);
}

TEST_F(RealBatch, AFileThatIsNoMKVFailsUnchanged) {
    const fs::path fake = folder / "Fake.mkv";
    testing::writeFile(fake, Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'M', 'K', 'V', '\n'});
    const Bytes before = readFile(fake);
    // No parsed structure is passed, so the row counts as ready and the refusal has to come from
    // the save itself.
    QueuedFileItem file = readyFile(fake);
    const UUID id = file.id;
    model->appendItems({std::move(file)});
    model->tagItem(id);
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(item(id).status, QueuedFileStatus::failed);
    EXPECT_EQ(item(id).errorTitle, "Writing stopped — original file wasn't changed");
    EXPECT_FALSE(item(id).fileWasRestored) << "refused before a byte was written: nothing to restore";
    EXPECT_EQ(readFile(fake), before);
    // A failed save adds no entry to the finished list.
    EXPECT_TRUE(model->finished().empty());
}

} // namespace
} // namespace tessary

/*
 * Runs the model's whole way from a dropped folder to a stored match: files are copied into a
 * scratch library, dropped, read and looked up over HTTP. The fixture starts the fake server
 * first, since the model's TMDB addresses are made from the server's. Each test then creates its
 * files, calls drop, which waits for the automatic lookup, and inspects the items and the requests
 * the server recorded.
 */
#include "ModelTestSupport.hpp"

#include "support/FakeServer.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

// Folders dropped on the model and looked up through libcurl against a fake
// TMDB on 127.0.0.1 serving the recorded answers.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::FakeServer;
using testing::FakeServerOptions;
using testing::ScratchFolder;

class LookupEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorded answers, and a title search without a year that finds the film.
        std::filesystem::copy(TestData::path("tmdb"), folder / "answers");
        // The fixture name carries the search terms, with the year as its last part. The copy
        // without that part answers the yearless search with the same film.
        std::filesystem::copy_file(folder / "answers" / "search_movie__the-matrix__1999.json",
                                   folder / "answers" / "search_movie__the-matrix.json");
        server = std::make_unique<FakeServer>(FakeServerOptions{.fixtures = folder / "answers"});
        TessaryModelSetup setup = setupIn(folder);
        setup.builtInKey = TMDBKey::parse(validKey);
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server->url("/3/"), .imageBaseURL = server->url("/t/p/")};
        model = std::make_unique<TessaryModel>(setup);
        // Lets the work begun at start-up end first. A fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(settled(*model));
    }

    // Each call needs a path of its own, because copy_file throws when the target exists. The
    // content is the same for every file, so the folder and file names are what tells the films
    // and episodes apart.
    std::filesystem::path sample(const std::filesystem::path& relative) {
        const auto path = folder / "library" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), path);
        return path;
    }
    // The url must be in the list, as the search result is dereferenced unchecked by its callers'
    // agreement. The reference points into the model's items and should not be kept across a
    // change of the list.
    const QueuedFileItem& item(const std::filesystem::path& url) const {
        return *std::ranges::find(model->items(), url, &QueuedFileItem::url);
    }
    // Drops the paths and waits until their reading and automatic lookup ended.
    void drop(const std::vector<std::filesystem::path>& paths, std::size_t queued) {
        // The files join the list some time after this call, so their number is awaited before the
        // model is asked to settle. The number is that of the whole list, not of this drop.
        model->addURLs(paths);
        ASSERT_TRUE(waitUntil([&] { return model->items().size() == queued; }));
        ASSERT_TRUE(settled(*model));
        ASSERT_FALSE(model->isLookingUp());
    }
    // A request without a Host header fails too, since the empty fallback lacks the prefix.
    void expectOnlyLoopback() const {
        for (const auto& request : server->requests()) {
            EXPECT_TRUE(request.header("Host").value_or("").starts_with("127.0.0.1:")) << request.path;
        }
    }

    // Destroyed in reverse order: the model goes first, while its server and folder still exist.
    ScratchFolder folder;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TessaryModel> model;
};

TEST_F(LookupEndToEnd, AFilmFolderIsMatchedAndASuggestionAccepted) {
    const auto film = sample("Films/The Matrix (1999)/The Matrix (1999).mkv");
    const auto unsure = sample("Films/The Matrix/The Matrix.mkv");
    drop({film.parent_path(), unsure.parent_path()}, 2);
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
    // A null pointer means another state, so the assertion has to come before the fields are read.
    const auto* matched = item(film).matchStatus.asMatched();
    ASSERT_NE(matched, nullptr) << ::testing::PrintToString(item(film).matchStatus);
    EXPECT_EQ(matched->tmdbID, 603);
    EXPECT_EQ(item(film).metadata.item.title, "The Matrix");
    EXPECT_EQ(item(film).status, QueuedFileStatus::ready);

    // Without a year the search only suggests; accepting applies the film by hand.
    const auto* suggestion = item(unsure).matchStatus.asCheckMatch();
    ASSERT_NE(suggestion, nullptr) << ::testing::PrintToString(item(unsure).matchStatus);
    EXPECT_EQ(suggestion->suggestedTMDBID, 603);
    // The callback writes to this local, which is why the test waits for it before going on.
    bool done = false;
    model->acceptSuggestedMatch(item(unsure).id, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
    const auto* chosen = item(unsure).matchStatus.asMatched();
    ASSERT_NE(chosen, nullptr) << ::testing::PrintToString(item(unsure).matchStatus);
    EXPECT_EQ(chosen->method, MatchMethod::manual);
    EXPECT_EQ(item(unsure).metadata.collection->title, "The Matrix Collection");
    EXPECT_GT(model->cacheSizeBytes(), 0u);
    expectOnlyLoopback();
}

// Checks the requests rather than a match: a title search, then the details of the series with id
// 1399. For the item it asks only that the lookup is over.
TEST_F(LookupEndToEnd, AShowFolderFindsItsSeries) {
    const auto episode = sample("TV/Game of Thrones (2011)/Season 01/Game of Thrones (2011) - S01E02.mkv");
    drop({folder / "library" / "TV"}, 1);
    EXPECT_EQ(model->lookupProblem(), std::nullopt);
    std::vector<std::string> paths;
    for (const auto& request : server->requests()) paths.push_back(request.path);
    EXPECT_NE(std::ranges::find(paths, "/3/search/tv"), paths.end());
    EXPECT_NE(std::ranges::find(paths, "/3/tv/1399"), paths.end());
    EXPECT_FALSE(item(episode).matchStatus.isLookingUp());
    expectOnlyLoopback();
}

// Season 1 and episode 2 agree with the S01E02 in the file name, while the id is that of the
// series, not of the episode.
TEST_F(LookupEndToEnd, AShowFolderEpisodesAreMatched) {
    const auto episode = sample("TV/Game of Thrones (2011)/Season 01/Game of Thrones (2011) - S01E02.mkv");
    drop({folder / "library" / "TV"}, 1);
    const auto* matched = item(episode).matchStatus.asMatched();
    ASSERT_NE(matched, nullptr) << ::testing::PrintToString(item(episode).matchStatus);
    EXPECT_EQ(matched->tmdbID, 1399);
    EXPECT_EQ(matched->seasonNumber, 1);
    EXPECT_EQ(matched->episodeNumber, 2);
    expectOnlyLoopback();
}

} // namespace
} // namespace tessary

/*
 * Builds one fake Plex server with a show, a season and its episodes, then times two ways of
 * sending the same pictures to it. A single fixture, made on first use, holds the server, the
 * queue items and the server settings, so both benchmarks work on equal input. The queue benchmark
 * hands the items to a model and turns the Qt event loop until no send or other work is left; the
 * loop benchmark calls the sender directly on a copy. Both end each iteration in the same check,
 * which throws unless every item was sent.
 */
#include "BenchFiles.hpp"
#include "ModelBench.hpp"
#include "Credentials/InMemoryKeyStore.hpp"
#include "Network/CurlTransport.hpp"
#include "Plex/PlexPictureSender.hpp"
#include "model/TessaryModel.hpp"
#include "support/FakePlexServer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ranges>
#include <stdexcept>
#include <string>
#include <vector>

// The model's Plex picture-send queue sending 200 saved episodes whose items
// all exist (tokens, a worker and a status change per file), against
// PlexPictureSender::picture and send in a plain loop over the same files to the
// same server (the goal: at most 1.1 times the loop).
namespace {

using namespace tessary;

constexpr int episodes = 200;
// The show's folder as the server sees it. It has to lie under the section's location and the
// config's serverPath, both "/data/tv".
const std::string queueShow = "/data/tv/Show";

// The one token of the fake server, for every server identifier.
class SharedTokenStore final : public KeyStore {
public:
    // Each store holds its own copy of the token, so a write or delete through one store leaves
    // the others as they were.
    explicit SharedTokenStore(std::string token) : token_(std::move(token)) {}
    [[nodiscard]] std::optional<std::string> readKey() const override { return token_; }
    void writeKey(const std::string& key) override { token_ = key; }
    void deleteKey() override { token_.reset(); }

private:
    std::optional<std::string> token_;
};

struct SendQueueFixture {
    std::filesystem::path folder;
    testing::FakePlexServer server;
    std::vector<QueuedFileItem> items;
    PlexServerConfig config;

    SendQueueFixture()
        : folder(std::filesystem::temp_directory_path() /
                 fmt::format("tessary-plex-queue-{}", std::chrono::steady_clock::now().time_since_epoch().count())) {
        std::filesystem::create_directories(folder);
        server.setIdentity("Home", "bench-machine");
        server.addSection({.key = "2", .title = "TV", .type = "show", .locations = {"/data/tv"}});
        server.addItem({.ratingKey = "1", .type = "show", .title = "Show", .locations = {queueShow}, .section = "2"});
        server.addItem({.ratingKey = "s1", .type = "season", .index = 1, .parent = "1"});
        const Bytes picture = BenchFiles::coverPicture(1280, 720, 90);
        for (int episode = 1; episode <= episodes; ++episode) {
            // The same name ends the server's path and the local one. Episode 7 is
            // "/data/tv/Show/Season 1/Show - S01E007.mkv" on the server and "tv/Show/Season 1/Show
            // - S01E007.mkv" under the fixture's folder, so the two differ only in the prefix that
            // the config maps.
            const std::string name = fmt::format("Show - S01E{:03}.mkv", episode);
            server.addItem({.ratingKey = fmt::format("e{}", episode), .type = "episode", .index = episode,
                            .files = {queueShow + "/Season 1/" + name}, .parent = "s1"});
            MediaMetadata metadata;
            metadata.kind = MediaKind::episode();
            metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"};
            metadata.season = SeasonMetadata{.number = 1, .title = "Season 1"};
            metadata.item.episodeNumber = episode;
            metadata.artwork.episodeBackdrop = ArtworkAsset{.data = picture, .mimeType = "image/jpeg"};
            auto item = QueuedFileItem::added(folder / "tv/Show/Season 1" / name, std::move(metadata));
            // No save runs here, so the finished state is set by hand.
            item.status = QueuedFileStatus::finished;
            items.push_back(std::move(item));
        }
        // The id repeats the server's identity and libraryKey the section's key; serverPath and
        // localPath are the two prefixes of the episode paths. Change these together with the
        // calls above.
        config = {.id = "bench-machine",
                  .name = "Home",
                  .address = server.baseURL(),
                  .folders = {{.libraryKey = "2", .libraryTitle = "TV", .libraryType = "show",
                               .serverPath = "/data/tv", .localPath = (folder / "tv").string()}}};
    }
    ~SendQueueFixture() { std::filesystem::remove_all(folder); }
};

// Both benchmarks call this before their timed loops, so building the fixture is not measured. The
// static instance lives until the program ends, and its folder is removed then.
SendQueueFixture& sendQueueFixture() {
    static SendQueueFixture instance;
    return instance;
}

void checkAllSent(const std::ranges::range auto& items) {
    for (const auto& item : items) {
        // The whole status is compared: done, with exactly one outcome, sent to "Home", which is
        // the name in the config. A failed send thus stops the run instead of passing as a fast
        // one.
        if (item.plexStatus != PlexPictureStatus::done({PlexSendOutcome::sent("Home")})) {
            throw std::runtime_error("a file was not sent: " + item.url.string());
        }
    }
}

void plexSendQueue(benchmark::State& state) {
    auto& f = sendQueueFixture();
    (void)ModelBench::application();
    // Inside the fixture's folder, so the fixture's destructor removes the model's files too.
    const auto folder = f.folder / "model";
    TessaryModelSetup setup{
        .configDirectory = folder / "config",
        .dataDirectory = folder / "data",
        .cacheDirectory = folder / "cache",
        .tmdbKeyStore = std::make_shared<InMemoryKeyStore>(),
        .plexTokenStore = [token = f.server.token()](
                              const std::string&) { return std::make_unique<SharedTokenStore>(token); },
        .builtInKey = std::optional<TMDBKey>{},
        .mountTable = (folder / "no-mountinfo").string(),
        .plexRetryDelays = {},
    };
    TessaryModel model(std::move(setup));
    model.settings().setPlexServers({f.config});
    // All three must hold: an empty queue alone could still leave a send in flight or other work
    // running.
    const auto idle = [&] {
        return !model.hasPlexSendQueue() && model.plexSendInFlightCount() == 0 && model.runningWorkCount() == 0;
    };
    // Work begun by the start and by the new server settings ends here, outside the timed loop.
    while (!idle()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (auto _ : state) {
        // Puts back the fixture's unsent items, so that the second and third iterations do not
        // start from statuses already done.
        model.setItems(f.items);
        for (const auto& item : f.items) {
            model.queuePictureForPlex(item.id);
        }
        while (!idle()) {
            // Sleeps until an event comes rather than spinning, so waiting takes no processor time
            // from the sends.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        checkAllSent(model.items());
    }
}
BENCHMARK(plexSendQueue)->Unit(benchmark::kMillisecond)->Iterations(3);

void plexPictureAndSendLoop(benchmark::State& state) {
    auto& f = sendQueueFixture();
    const PlexPictureSender sender{
        .servers = {f.config},
        .token = [token = f.server.token()](std::string_view) { return std::optional(token); },
        .transport = std::make_shared<CurlTransport>(PlexClient::transportOptions()),
        .retryDelays = {},
    };
    for (auto _ : state) {
        // A fresh copy each time, as the queue gets its items anew; the copying is part of the
        // measured time.
        std::vector<QueuedFileItem> items = f.items;
        for (auto& item : items) {
            const auto picture = PlexPictureSender::picture(item.metadata);
            if (!picture) throw std::runtime_error("no picture");
            // Wrapped in the same status that the queue leaves on its items, so one check serves
            // both.
            item.plexStatus = PlexPictureStatus::done(sender.send(*picture, item.url, item.metadata));
        }
        checkAllSent(items);
    }
}
BENCHMARK(plexPictureAndSendLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

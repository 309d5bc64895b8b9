/*
 * Times two ways to gather the same pictures from a fake server with canned answers. One drives
 * the picker controller and turns the Qt event loop until its list exists; the other calls the
 * client directly, with a thread for each episode. Both build a new model and tear it down while
 * the clock is paused, so the timed part holds just the requests and the handling of their
 * answers. Each also reports how many pictures it got, which shows whether the two did the same
 * work.
 */
#include "BenchFiles.hpp"
#include "ModelBench.hpp"

#include "presenters/picker/ArtworkPickerTabs.hpp"
#include "widgets/picker/ArtworkPickerController.hpp"

#include "TMDB/TMDBClient.hpp"
#include "support/FakeServer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QCoreApplication>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The goal of the artwork picker's "season-fanart" tab: an episode of a season of 30
// episodes with 8 stills each, and the series' backdrops, from the fake server on
// 127.0.0.1 (each answer after 20 ms), through the application's limiter (4 at once, 20
// starts a second), until the tab's list is stored. It takes at most 1.1 times the same
// requests made directly through the model's client (season, the 30 episodes' stills
// from 30 threads at once, series), each run with an empty cache.
namespace {

using namespace tessary;
using namespace tessary::testing;

constexpr int episodeCount = 30;
constexpr int stillsPerEpisode = 8;
constexpr auto latency = std::chrono::milliseconds(20);

// Doubled braces are fmt's escape for literal ones, so only the path is filled in.
std::string image(const std::string& path) {
    return fmt::format(R"({{"file_path":"{}","width":1920,"height":1080,"iso_639_1":null}})", path);
}

// The answers of series 100, season 1, by request path.
const std::map<std::string, std::string>& answers() {
    // Built on the first call and constant from then on, so the server's responder can read it
    // without a lock while requests overlap.
    static const std::map<std::string, std::string> bodies = [] {
        std::map<std::string, std::string> result;
        std::string episodes;
        for (int number = 1; number <= episodeCount; ++number) {
            // The first placeholder takes the separator: nothing before episode 1, a comma before
            // each later one, as JSON allows no trailing comma.
            episodes += fmt::format(R"({}{{"id":{},"name":"E","episode_number":{},"season_number":1}})",
                                    number == 1 ? "" : ",", number, number);
            std::string stills;
            for (int still = 0; still < stillsPerEpisode; ++still) {
                // Episode and still number together make each path distinct, from /e1s0.jpg to
                // /e30s7.jpg, so no still can pass for a duplicate of another.
                stills += (still == 0 ? "" : ",") + image(fmt::format("/e{}s{}.jpg", number, still));
            }
            result[fmt::format("/3/tv/100/season/1/episode/{}/images", number)] = R"({"stills":[)" + stills + "]}";
        }
        result["/3/tv/100/season/1"] = R"({"season_number":1,"episodes":[)" + episodes + "]}";
        result["/3/tv/100"] = R"({"id":100,"name":"Show","images":{"backdrops":[)" + image("/b1.jpg") + "," +
                              image("/b2.jpg") + "]}}";
        return result;
    }();
    return bodies;
}

FakeServerOptions serverOptions() {
    return FakeServerOptions{.responder = [](const LoggedRequest& request) -> std::optional<ScriptedAnswer> {
        const auto found = answers().find(request.path);
        if (found == answers().end()) {
            // An unknown path waits as long as a known one, so a wrong request shows up in the
            // result and not as a faster run.
            return ScriptedAnswer{.status = 404, .body = R"({"status_code":34})", .delay = latency};
        }
        return ScriptedAnswer{.body = found->second, .delay = latency};
    }};
}

QueuedFileItem episode() {
    QueuedFileItem item = QueuedFileItem::added("/library/Show/Season 01/Show - S01E05.mkv", MediaMetadata{});
    item.metadata.kind = MediaKind::episode();
    item.metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"};
    // This ID and the season number below have to agree with the paths in answers(), which exist
    // just for series 100, season 1.
    item.metadata.collection->externalIDs.tmdb = "100";
    item.metadata.season = SeasonMetadata{.number = 1, .title = "Season 1"};
    item.metadata.item.episodeNumber = 5;
    return item;
}

void BM_PickerSeasonBackdropTab(benchmark::State& state) {
    ModelBench::application();
    FakeServer server(serverOptions());
    const auto& tab = ArtworkPickerSheet::tabOrFirst(ArtworkPickerSheet::tabsFor(MediaKind::episode()), "season-fanart");
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = ModelBench::modelOverFakeTMDB(server);
        auto picker =
            std::make_unique<ArtworkPickerController>(*fresh->model, episode(), "season-fanart", std::nullopt);
        state.ResumeTiming();

        picker->loadCandidates(tab);
        // Sleeps until the worker's queued result arrives, so the wait takes no processor from the requests.
        while (!picker->hasList("season-fanart")) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }

        state.PauseTiming();
        listed = picker->candidates("season-fanart").size();
        // The picker was built on the model inside fresh, so it goes first.
        picker.reset();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["candidates"] = static_cast<double>(listed);
}
// Real time is what counts here, as most of a run is spent waiting for answers and on other
// threads, which the main thread's processor time would leave out.
BENCHMARK(BM_PickerSeasonBackdropTab)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PickerSeasonBackdropDirect(benchmark::State& state) {
    ModelBench::application();
    FakeServer server(serverOptions());
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = ModelBench::modelOverFakeTMDB(server);
        auto& client = fresh->model->tmdbClient();
        state.ResumeTiming();

        // The season has to come first, since its answer supplies the episode numbers for the
        // requests below.
        const auto season = client.fetchSeason(100, 1, "en-GB", false, false, {});
        std::vector<std::future<TMDBEpisodeImagesResponse>> stills;
        for (const auto& entry : *season.episodes) {
            // Without std::launch::async the calls could be deferred and run one by one inside
            // get(). The number is captured by value, so each thread has its own.
            stills.push_back(std::async(std::launch::async, [&client, number = entry.episodeNumber] {
                return client.fetchEpisodeImages(100, 1, number, "en-GB", false, false, {});
            }));
        }
        listed = 0;
        for (auto& answer : stills) {
            // get() blocks until that episode's answer is there. The canned answers hold 30 × 8 =
            // 240 stills, and the series adds 2 backdrops, 242 pictures in all.
            listed += answer.get().stills->size();
        }
        const auto series = client.fetchSeries(100, "en-GB", false, {});
        listed += series.images->backdrops->size();

        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["candidates"] = static_cast<double>(listed);
}
BENCHMARK(BM_PickerSeasonBackdropDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

#include "BenchFiles.hpp"
#include "ModelBench.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Model/MKVFileDiscovery.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "model/TessaryModel.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A drop of 2,000 small MKV files until every one is read, as the model does it
// (discovery, first guesses, one read at a time off the main thread, results
// applied on it), against reading the same files in a plain loop. Goal: at most
// 1.2 times the loop. Warm, and cold.
namespace {

using namespace tessary;

constexpr int showCount = 20;
constexpr int episodesPerShow = 100;

// 20 shows of 100 episodes, each a copy of a small sample.
class Library {
public:
    Library() {
        for (int show = 1; show <= showCount; ++show) {
            const auto season = root() / ("Show " + std::to_string(show)) / "Season 01";
            std::filesystem::create_directories(season);
            for (int episode = 1; episode <= episodesPerShow; ++episode) {
                char name[64];
                std::snprintf(name, sizeof name, "Show %d - S01E%03d.mkv", show, episode);
                std::filesystem::copy_file(TESSARY_BENCH_SAMPLE_MKV, season / name);
            }
        }
    }
    [[nodiscard]] std::filesystem::path root() const { return folder_.path() / "TV"; }
    [[nodiscard]] const std::filesystem::path& scratch() const { return folder_.path(); }

private:
    BenchFiles::TemporaryFolder folder_;
};

const Library& library() {
    static const Library made;
    return made;
}

void runEventsUntil(const std::function<bool()>& condition) {
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Cold: every file's pages are dropped before each drop (fincore shows them
// 0 % cached), so that each read comes from the disk, as for a library not
// opened since the machine started.
void addFilesToTheModel(benchmark::State& state, bool cold) {
    (void)ModelBench::application();
    const Library& files = library();
    const std::size_t total = static_cast<std::size_t>(showCount * episodesPerShow);
    const auto found = cold ? MKVFileDiscovery::discoverMKVFiles({files.root()}) : std::vector<std::filesystem::path>{};
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<TessaryModel>(ModelBench::setupIn(files.scratch() / "model"));
        model->settings().setLookupOnAdd(false);
        runEventsUntil([&] { return model->runningWorkCount() == 0; });
        for (const auto& url : found) BenchFiles::dropPages(url);
        state.ResumeTiming();

        // The drop's last job ends after every file's result was applied.
        model->addURLs({files.root()});
        runEventsUntil([&] { return model->runningWorkCount() == 0; });

        state.PauseTiming();
        const bool allReady = model->items().size() == total &&
                              std::ranges::all_of(model->items(), [](const auto& item) {
                                  return item.status == QueuedFileStatus::ready;
                              });
        if (!allReady) {
            state.SkipWithError("not every file was read");
        }
        model.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(total);
}

void addingFilesToTheModel(benchmark::State& state) { addFilesToTheModel(state, false); }
BENCHMARK(addingFilesToTheModel)->Unit(benchmark::kMillisecond)->UseRealTime();

void addingColdFilesToTheModel(benchmark::State& state) { addFilesToTheModel(state, true); }
BENCHMARK(addingColdFilesToTheModel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same files parsed and their tags laid over their names, one after another.
void readingFilesInALoop(benchmark::State& state) {
    const Library& files = library();
    const auto found = MKVFileDiscovery::discoverMKVFiles({files.root()});
    for (auto _ : state) {
        LocalFolderCache folders(std::make_shared<LocalFileAccessGateway>());
        std::size_t read = 0;
        for (const auto& url : found) {
            const auto parsed = MatroskaParser::parse(url, ClusterScan::automatic);
            const auto merged = PlexNameParser::parseWithSaved(url, parsed, &folders);
            benchmark::DoNotOptimize(merged);
            ++read;
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["files"] = static_cast<double>(found.size());
}
BENCHMARK(readingFilesInALoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The work a drop cannot leave out, without the model or Qt: discovery in the
// collator's order, every file's first guess from the names before any read,
// then each file read and its tags laid over its first guess, kept as the queue
// keeps them. The floor under the first benchmark, beside the loop above.
void requiredWorkInALoop(benchmark::State& state) {
    const Library& files = library();
    for (auto _ : state) {
        const auto found = MKVFileDiscovery::discoverMKVFiles({files.root()});
        LocalFolderCache folders(std::make_shared<LocalFileAccessGateway>());
        std::vector<MediaMetadata> firstGuesses;
        firstGuesses.reserve(found.size());
        for (const auto& url : found) {
            firstGuesses.push_back(PlexNameParser::parse(url, &folders));
        }
        std::vector<std::pair<MatroskaFile, MediaMetadata>> kept;
        kept.reserve(found.size());
        for (std::size_t index = 0; index < found.size(); ++index) {
            auto parsed = MatroskaParser::parse(found[index], ClusterScan::automatic);
            auto merged = PlexNameParser::overlaySaved(std::move(firstGuesses[index]), parsed);
            kept.emplace_back(std::move(parsed), std::move(merged.first));
        }
        benchmark::DoNotOptimize(kept);
        // The queue outlives the drop: its teardown is not part of adding.
        state.PauseTiming();
        kept.clear();
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(showCount * episodesPerShow);
}
BENCHMARK(requiredWorkInALoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

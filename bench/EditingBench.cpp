/*
 * Measures two model operations that concern a whole series within a queue of 5,000 files: writing
 * a shared synopsis and counting the episodes that share a picture. Both go through one helper
 * that builds the queue, gives the model a temporary folder and then hands over to the benchmark's
 * own loop, so that the setup stays untimed. Both start from the queue's first file, which is an
 * episode of the large series.
 */
#include "Credentials/InMemoryKeyStore.hpp"
#include "model/TessaryModel.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessary;

// 5,000 queued files of which 2,000 are episodes of one series (over five
// seasons); the rest are films, extras and episodes of other series, as a large
// library drop gives them.
std::vector<QueuedFileItem> libraryQueue() {
    std::vector<QueuedFileItem> files;
    files.reserve(5'000);
    for (int index = 0; index < 5'000; ++index) {
        MediaMetadata metadata;
        const int kind = index % 5;
        // Remainders 0 and 1 of 5 give the 2,000 episodes of the large series; 2, 3 and 4 give
        // 1,000 files each.
        if (kind < 2) {
            metadata.kind = MediaKind::episode();
            metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Harbour Lights"};
            // One series id in two spellings: a quarter of these episodes, index 0 among them,
            // carry the "tv/" prefix and the others the bare number.
            metadata.collection->externalIDs.tmdb = index % 4 == 0 ? "tv/4242" : "4242";
            metadata.season = SeasonMetadata{.number = 1 + index % 5, .title = {}};
        } else if (kind == 2) {
            // The same title as the large series but ids from 100 to 106, so the title alone can't
            // tell these episodes from those of 4242.
            metadata.kind = MediaKind::episode();
            metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Harbour Lights"};
            metadata.collection->externalIDs.tmdb = "tv/" + std::to_string(100 + index % 7);
            metadata.season = SeasonMetadata{.number = 1, .title = {}};
        } else if (kind == 3) {
            metadata.kind = MediaKind::film();
            metadata.item.title = "Film " + std::to_string(index);
        } else {
            metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, ParentRef{.title = "Film"});
        }
        metadata.item.summary = "A synopsis of a few sentences, as TMDB gives it for most files of a library.";
        QueuedFileItem item = QueuedFileItem::added("/srv/media/file " + std::to_string(index) + ".mkv", metadata);
        item.status = QueuedFileStatus::ready;
        files.push_back(std::move(item));
    }
    return files;
}

template <class Body> void withModel(benchmark::State& state, Body body) {
    // The process id keeps benchmark processes running side by side out of each other's folders.
    const auto folder =
        std::filesystem::temp_directory_path() / ("tessary-bench-editing-" + std::to_string(::getpid()));
    TessaryModelSetup setup;
    setup.configDirectory = folder / "config";
    setup.dataDirectory = folder / "data";
    setup.cacheDirectory = folder / "cache";
    setup.tmdbKeyStore = std::make_shared<InMemoryKeyStore>();
    setup.builtInKey = std::optional<TMDBKey>{};
    setup.mountTable = (folder / "none").string();
    {
        // The inner scope destroys the model before its folders are deleted.
        TessaryModel model(setup);
        model.setItems(libraryQueue());
        body(state, model);
    }
    std::filesystem::remove_all(folder);
}

// A series synopsis typed on one episode, reaching the 2,000 episodes of its
// series with one change signal each (an observer is connected).
void sharedSummaryOverLargeQueue(benchmark::State& state) {
    withModel(state, [](benchmark::State& run, TessaryModel& model) {
        std::size_t changes = 0;
        // Connected without a receiver object, the lambda runs directly inside each emit, so the
        // count is complete when setSharedSummary returns.
        QObject::connect(&model, &TessaryModel::itemsChanged, [&changes] { ++changes; });
        const UUID id = model.items().front().id;
        std::size_t round = 0;
        for (auto _ : run) {
            // The round number makes each text differ from the last, so no call writes a synopsis
            // that is already there.
            model.setSharedSummary("A harbour town, round " + std::to_string(round++),
                                   TessaryModel::SharedSummaryLevel::series, id);
        }
        run.counters["signals/call"] = static_cast<double>(changes) / static_cast<double>(round);
    });
}
BENCHMARK(sharedSummaryOverLargeQueue)->Unit(benchmark::kMillisecond);

// The count the artwork picker shows before a series picture is chosen.
void sharedEpisodeCountOverLargeQueue(benchmark::State& state) {
    withModel(state, [](benchmark::State& run, TessaryModel& model) {
        // Copied once before the loop, so the copy isn't part of the measured time.
        const QueuedFileItem file = model.items().front();
        for (auto _ : run) {
            benchmark::DoNotOptimize(
                model.sharedEpisodeCount(file, TessaryModel::ArtworkPickerTargetScope::series(ArtworkSlotKind::poster)));
        }
    });
}
BENCHMARK(sharedEpisodeCountOverLargeQueue)->Unit(benchmark::kMillisecond);

} // namespace

#include "ModelBench.hpp"
#include "model/TessaryModel.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessary;

// A queue of 5,000 files as a large library drop gives it: films with and
// without editions, episodes of a few series over several seasons, extras, in
// every status. Deterministic, so runs compare.
std::vector<QueuedFileItem> queuedFiles(std::size_t count) {
    const std::vector<std::string> titles{"The Long Road", "Am\u00E9lie", "Night Train", "Blue Harbour", "1917"};
    const std::vector<std::string> series{"Office Hours", "Deep Space", "Harbour Lights"};
    std::mt19937 random(20261212);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<QueuedFileItem> files;
    files.reserve(count);
    while (files.size() < count) {
        MediaMetadata metadata;
        std::string name;
        switch (pick(4)) {
        case 0:
        case 1: {
            const auto& show = series[pick(series.size())];
            const auto season = static_cast<std::int64_t>(pick(6));
            const auto episode = static_cast<std::int64_t>(1 + pick(24));
            metadata.kind = MediaKind::episode();
            metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = show};
            metadata.season = SeasonMetadata{.number = season, .title = {}};
            metadata.item.episodeNumber = episode;
            name = show + " - S" + std::to_string(season) + "E" + std::to_string(episode) + ".mkv";
            break;
        }
        case 2:
            metadata.kind = MediaKind::film(pick(3) == 0 ? std::optional<std::string>("Director's Cut") : std::nullopt);
            metadata.item.title = titles[pick(titles.size())] + " " + std::to_string(pick(400));
            name = metadata.item.title + ".mkv";
            break;
        default:
            metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer,
                                             ParentRef{.title = titles[pick(titles.size())]});
            name = "Trailer " + std::to_string(pick(1000)) + ".mkv";
            break;
        }
        QueuedFileItem item = QueuedFileItem::added("/srv/media/" + name, metadata);
        item.status = static_cast<QueuedFileStatus>(pick(5));
        if (pick(2) == 0) {
            MatroskaFile parsed;
            parsed.fileSize = 1'000'000 + pick(40'000'000'000);
            item.parsedMKV = std::move(parsed);
        }
        item.writeDuration = 1.5;
        files.push_back(std::move(item));
    }
    return files;
}

// One recomputation of the file list: the sections, and every file's status line.
void queueViews(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("tessary-bench-" + std::to_string(::getpid()));
    const TessaryModelSetup setup = ModelBench::setupIn(folder);
    {
        TessaryModel model(setup);
        model.setItems(queuedFiles(5'000));
        TagWriteOptions options{};
        options.writeEmbeddedTags = true;
        options.writeSidecarNFO = true;
        for (auto _ : state) {
            const auto groups = model.groupedItems();
            std::size_t characters = 0;
            for (const auto& group : groups) {
                for (const auto& item : group.items) {
                    characters += item->oneLineSummary(options).size();
                }
            }
            benchmark::DoNotOptimize(characters);
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(queueViews)->Unit(benchmark::kMillisecond);

} // namespace

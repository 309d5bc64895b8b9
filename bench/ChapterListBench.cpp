#include "ModelBench.hpp"
#include "model/TessaryModel.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

// What the inspector's chapters and skip-timing cards ask of a queued file on
// every redraw, for a file of 300 chapters with a names-only import pending,
// against applying that import alone.
namespace {

using namespace tessary;

constexpr std::size_t chapterCount = 300;
constexpr std::uint64_t chapterSpacingNs = 10'000'000'000;

// One edition as a file gives it: every chapter with its stored payload and a
// generic name, ten seconds apart.
std::vector<ChapterEdition> fileEditions() {
    ChapterEdition edition{.uid = 7, .isDefault = true};
    for (std::size_t i = 0; i < chapterCount; ++i) {
        const std::string number = (i < 9 ? "0" : "") + std::to_string(i + 1);
        edition.atoms.push_back(ChapterAtom{
            .uid = 1000 + i,
            .startNs = i * chapterSpacingNs,
            .name = "Chapter " + number,
            .originalPayload = Bytes(56, static_cast<std::uint8_t>(i)),
        });
    }
    return {edition};
}

// A chapter file naming every chapter, its starts a few milliseconds off.
ChapterImport chapterImport(std::string_view flavour) {
    static constexpr std::array<std::string_view, 8> words{"Harbour", "Night Train", "Café Scene", "The Letter",
                                                          "Rooftops", "Old Friends", "The Bridge", "Homecoming"};
    ChapterImport result{.chapters = {}, .sourceFileName = "Film.chapters.txt", .mode = ChapterImportMode::namesOnly};
    for (std::size_t i = 0; i < chapterCount; ++i) {
        result.chapters.push_back(ImportedChapter{.startNs = i * chapterSpacingNs + 3'000'000,
                                                  .name = std::string(words[i % words.size()]) + " " +
                                                          std::string(flavour) + " Part"});
    }
    return result;
}

QueuedFileItem fileWithImport(std::string_view flavour) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film();
    metadata.item.title = "Film";
    metadata.externalIDs.imdb = "tt0113277";
    auto item = QueuedFileItem::added("/srv/media/Film.mkv", metadata);
    item.status = QueuedFileStatus::ready;
    MatroskaFile parsed;
    parsed.info = SegmentInfoSummary{};
    parsed.info->durationSeconds = 3060.25;
    parsed.chapters.editions = fileEditions();
    item.parsedMKV = std::move(parsed);
    item.chapterImport = chapterImport(flavour);
    item.chapterNameEdits = {{4, "  My own name "}, {120, "Chapter 121"}};
    return item;
}

struct ModelFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tessary-bench-chapters-" + std::to_string(::getpid()));
    ~ModelFolder() { std::filesystem::remove_all(path); }

    [[nodiscard]] TessaryModelSetup setup() const { return ModelBench::setupIn(path); }
};

// The baseline: the names-only import applied to the file's chapters.
void chapterImportApplied(benchmark::State& state) {
    const auto item = fileWithImport("Blue");
    for (auto _ : state) {
        auto editions = ChapterImporter::apply(*item.chapterImport, item.parsedMKV->chapters.editions);
        benchmark::DoNotOptimize(editions);
    }
}
BENCHMARK(chapterImportApplied)->Unit(benchmark::kMicrosecond);

// The three queries the chapter and skip-timing cards make on each redraw.
void redraw(TessaryModel& model, const QueuedFileItem& item) {
    auto rows = model.editableChapters(item);
    auto places = model.chaptersToTidy(item);
    auto key = model.skipLookupKey(item);
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(places);
    benchmark::DoNotOptimize(key);
}

// One redraw per iteration. Each iteration shows another file than the
// one before (two alternate, with different imports), so every iteration is a
// first call for its file.
void chapterCardsFirstRedraw(benchmark::State& state) {
    const ModelFolder folder;
    TessaryModel model(folder.setup());
    model.setItems({fileWithImport("Blue"), fileWithImport("Red")});
    std::size_t turn = 0;
    for (auto _ : state) {
        const QueuedFileItem& item = model.items()[turn++ % 2];
        redraw(model, item);
    }
}
BENCHMARK(chapterCardsFirstRedraw)->Unit(benchmark::kMicrosecond);

// The same queries redrawn for the file already shown.
void chapterCardsRedrawAgain(benchmark::State& state) {
    const ModelFolder folder;
    TessaryModel model(folder.setup());
    model.setItems({fileWithImport("Blue")});
    for (auto _ : state) {
        const QueuedFileItem& item = model.items().front();
        redraw(model, item);
    }
}
BENCHMARK(chapterCardsRedrawAgain)->Unit(benchmark::kMicrosecond);

} // namespace

#include "BenchFiles.hpp"
#include "ModelBench.hpp"
#include "SilentServices.hpp"
#include "model/TessaryModel.hpp"
#include "presenters/main/FileListState.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"

#include <QCoreApplication>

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
            const auto& seriesTitle = series[pick(series.size())];
            const auto season = static_cast<std::int64_t>(pick(6));
            const auto episode = static_cast<std::int64_t>(1 + pick(24));
            metadata.kind = MediaKind::episode();
            metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = seriesTitle};
            metadata.season = SeasonMetadata{.number = season, .title = {}};
            metadata.item.episodeNumber = episode;
            name = seriesTitle + " - S" + std::to_string(season) + "E" + std::to_string(episode) + ".mkv";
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

// A ready file of that many chapters, as a read gives them (each with its stored
// payload), with the renames a save would make: two typed names, or an import
// that replaces every chapter.
QueuedFileItem fileWithChapters(const std::string& name, std::size_t count, bool replacingImport) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film();
    metadata.item.title = name;
    QueuedFileItem item = QueuedFileItem::added("/srv/media/films/" + name + ".mkv", metadata);
    item.status = QueuedFileStatus::ready;
    MatroskaFile parsed;
    parsed.fileSize = 4'000'000'000;
    ChapterEdition edition{.uid = 7, .isDefault = true};
    edition.atoms.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        edition.atoms.push_back(ChapterAtom{.uid = 1000 + i,
                                            .startNs = i * 10'000'000'000,
                                            .name = "Chapter " + std::to_string(i + 1),
                                            .originalPayload = Bytes(40, static_cast<std::uint8_t>(i))});
    }
    parsed.chapters.editions = {std::move(edition)};
    item.parsedMKV = std::move(parsed);
    if (replacingImport) {
        ChapterImport import{.chapters = {}, .sourceFileName = name + ".txt", .mode = ChapterImportMode::replace};
        for (std::size_t i = 0; i < count; ++i) {
            import.chapters.push_back({.startNs = i * 10'000'000'000, .name = "Part " + std::to_string(i + 1)});
        }
        item.chapterImport = std::move(import);
    } else {
        item.chapterNameEdits = {{4, "Opening"}, {120, "Finale"}};
    }
    return item;
}

// The row of a 160,000-chapter file with two renames planned, from the model's queue.
void rowOfHugeChapterFile(benchmark::State& state) {
    const BenchFiles::TemporaryFolder folder;
    TessaryModel model(ModelBench::setupIn(folder.path()));
    std::vector<QueuedFileItem> items;
    items.push_back(fileWithChapters("Huge", 160'000, false));
    model.setItems(std::move(items));
    const QueuedFileItem& item = model.items().front();
    const TagWriteOptions options{};
    for (auto _ : state) {
        const FileRowState row = fileRowState(item, false, options, "FILM|Huge");
        if (row.summary != "4.00 GB \u00B7 2 chapters renamed") state.SkipWithError(row.summary.c_str());
        benchmark::DoNotOptimize(row.summary.data());
    }
}
BENCHMARK(rowOfHugeChapterFile)->Unit(benchmark::kMicrosecond);

// The main window, shown, over a queue of 2,000 files: one with 160,000 chapters
// and two renames planned, one with 20,000 chapters that an import replaces, the
// rest as queuedFiles() makes them. Members go in reverse order: the model before its folder.
struct BigQueue {
    BenchFiles::TemporaryFolder folder;
    std::unique_ptr<TessaryModel> model;
    bench::SilentDialogs dialogs;
    bench::SilentDesktop desktop;
    std::unique_ptr<MainWindow> window;
    UUID huge;
    UUID large;

    BigQueue() {
        ModelBench::application();
        design::installDesign();
        model = std::make_unique<TessaryModel>(ModelBench::setupIn(folder.path()));
        std::vector<QueuedFileItem> items = queuedFiles(1'998);
        items.insert(items.begin() + 700, fileWithChapters("Huge", 160'000, false));
        items.insert(items.begin() + 1400, fileWithChapters("Large", 20'000, true));
        huge = items[700].id;
        large = items[1400].id;
        model->setItems(std::move(items));
        window = std::make_unique<MainWindow>(*model, dialogs, desktop);
        window->resize(1200, 800);
        window->show();
        settle();
    }
    // The delayed layout and the paint the change asked for, as the event loop does them.
    static void settle() { QCoreApplication::processEvents(); }
};

// One file's title changes, which moves its row to another section.
void queueOneFileMoves(benchmark::State& state) {
    BigQueue scene;
    const UUID id = scene.model->items()[100].id;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        scene.model->modifyItem(id, [&](QueuedFileItem& item) {
            item.metadata.kind = MediaKind::film();
            item.metadata.item.title = flip ? "Zebra Crossing" : "Aardvark Morning";
        });
        BigQueue::settle();
    }
}
BENCHMARK(queueOneFileMoves)->Unit(benchmark::kMicrosecond);

// The whole queue given again (every file told changed): every row is worked out again.
void queueEveryFileChanged(benchmark::State& state) {
    BigQueue scene;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        auto items = scene.model->items();
        items[100].status = flip ? QueuedFileStatus::failed : QueuedFileStatus::ready;
        scene.model->setItems(std::move(items));
        BigQueue::settle();
    }
}
BENCHMARK(queueEveryFileChanged)->Unit(benchmark::kMicrosecond);

// The selection goes from one file to another and back: the big files among them.
void queueSelectionChanges(benchmark::State& state) {
    BigQueue scene;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        scene.model->setSelectedID(flip ? scene.huge : scene.large);
        BigQueue::settle();
    }
}
BENCHMARK(queueSelectionChanges)->Unit(benchmark::kMicrosecond);

// One file's write progress, as a save reports it.
void queueOneFileProgress(benchmark::State& state) {
    BigQueue scene;
    const UUID id = scene.model->items()[1000].id;
    scene.model->modifyItem(id, [](QueuedFileItem& item) { item.status = QueuedFileStatus::writing; });
    BigQueue::settle();
    double progress = 0;
    for (auto _ : state) {
        progress = progress > 0.9 ? 0 : progress + 0.01;
        scene.model->modifyItem(id, [&](QueuedFileItem& item) { item.writeProgress = progress; });
        BigQueue::settle();
    }
}
BENCHMARK(queueOneFileProgress)->Unit(benchmark::kMicrosecond);

// A chapter of the 160,000-chapter file is renamed, by turns to two names.
void queueHugeFileChapterRenamed(benchmark::State& state) {
    BigQueue scene;
    scene.model->setSelectedID(scene.huge);
    BigQueue::settle();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        scene.model->setChapterName(flip ? "Interlude" : "Intermission", 9, scene.huge);
        BigQueue::settle();
    }
}
BENCHMARK(queueHugeFileChapterRenamed)->Unit(benchmark::kMicrosecond);

} // namespace

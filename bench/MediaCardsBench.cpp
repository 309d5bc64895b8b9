#include "BenchFiles.hpp"
#include "ModelBench.hpp"

#include "widgets/inspector/InspectorSession.hpp"
#include "widgets/media/ArtworkPictureLoads.hpp"
#include "widgets/media/ChapterListView.hpp"
#include "widgets/media/ChaptersCardWidget.hpp"

#include <QImage>
#include <QLineEdit>
#include <QThread>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>

// The media cards on the main thread: one keystroke in a chapter name of a
// 300-chapter list (the model's commit and the card's re-apply), a file of
// 20,000 and 160,000 chapters shown and one of its names changed, and the
// longest time the main thread is held while a 24-megapixel picture is loaded,
// trimmed to its slot's shape and applied.
namespace {

using namespace tessary;
using Clock = std::chrono::steady_clock;

// The calling thread's own processor time, in seconds: what it spent working,
// without the time the scheduler gave to other programs meanwhile.
double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

QueuedFileItem filmWithChapters(std::size_t count) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film();
    metadata.item.title = "Film";
    auto item = QueuedFileItem::added("/srv/media/Film.mkv", metadata);
    item.status = QueuedFileStatus::ready;
    MatroskaFile parsed;
    parsed.info = SegmentInfoSummary{};
    parsed.info->durationSeconds = static_cast<double>(count) * 10.0;
    ChapterEdition edition{.uid = 7, .isDefault = true};
    for (std::size_t i = 0; i < count; ++i) {
        edition.atoms.push_back(ChapterAtom{.uid = 1000 + i,
                                            .startNs = i * 10'000'000'000ULL,
                                            .name = "Chapter 0" + std::to_string(i + 1),
                                            .originalPayload = Bytes(56, static_cast<std::uint8_t>(i))});
    }
    parsed.chapters.count = static_cast<std::int64_t>(count);
    parsed.chapters.editions = {edition};
    item.parsedMKV = std::move(parsed);
    return item;
}

const QueuedFileItem& itemOf(const TessaryModel& model, const UUID& id) {
    return *std::ranges::find(model.items(), id, &QueuedFileItem::id);
}

void MediaCardsChapterKeystroke(benchmark::State& state) {
    ModelBench::application();
    const BenchFiles::TemporaryFolder folder;
    TessaryModel model(ModelBench::setupIn(folder.path()));
    auto file = filmWithChapters(300);
    const UUID id = file.id;
    model.setItems({std::move(file)});
    InspectorSession session(model, id);
    ChaptersCardWidget card(session);
    card.resize(420, 600);
    card.apply(itemOf(model, id));
    card.show();
    QLineEdit* field = card.list()->editName(150);
    bool longer = false;
    for (auto _ : state) {
        // What the field does on a key: the whole text to the model, then the pane re-applies the card.
        longer = !longer;
        const QString text = longer ? QStringLiteral("Scene 151 Night") : QStringLiteral("Scene 151 Nigh");
        field->setText(text);
        emit field->textEdited(text);
        card.apply(itemOf(model, id));
    }
    state.counters["rows"] = static_cast<double>(card.rowCount());
}
BENCHMARK(MediaCardsChapterKeystroke)->Unit(benchmark::kMillisecond);

// A file of many chapters newly shown: a card made for it, applied, shown and
// painted once, as the inspector does when the file is selected. Two files
// alternate, so the model works out each one's chapters again.
void MediaCardsChaptersShowHugeFile(benchmark::State& state) {
    auto& application = ModelBench::application();
    const BenchFiles::TemporaryFolder folder;
    TessaryModel model(ModelBench::setupIn(folder.path()));
    const auto count = static_cast<std::size_t>(state.range(0));
    auto first = filmWithChapters(count);
    auto second = filmWithChapters(count);
    const std::array<UUID, 2> ids{first.id, second.id};
    model.setItems({std::move(first), std::move(second)});
    std::size_t turn = 0;
    std::size_t rows = 0;
    std::size_t widgets = 0;
    std::array<double, 2> seconds{}; // the card made and applied, then shown and painted
    for (auto _ : state) {
        const UUID id = ids[turn++ % 2];
        const auto start = Clock::now();
        {
            InspectorSession session(model, id);
            ChaptersCardWidget card(session);
            card.resize(420, 600);
            card.apply(itemOf(model, id));
            const auto applied = Clock::now();
            card.show();
            application.processEvents(QEventLoop::AllEvents);
            seconds[0] += std::chrono::duration<double>(applied - start).count();
            seconds[1] += std::chrono::duration<double>(Clock::now() - applied).count();
            rows = card.rowCount();
            widgets = static_cast<std::size_t>(card.findChildren<QWidget*>().size());
        }
    }
    const auto perIteration = [&](double total) { return total * 1000 / static_cast<double>(state.iterations()); };
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["widgets"] = static_cast<double>(widgets);
    state.counters["apply_ms"] = perIteration(seconds[0]);
    state.counters["paint_ms"] = perIteration(seconds[1]);
}
BENCHMARK(MediaCardsChaptersShowHugeFile)->Arg(20'000)->Arg(160'000)->Iterations(24)->Unit(benchmark::kMillisecond);

// One chapter of a file of many chapters renamed while its card is shown: the
// model's commit, the card's re-apply and the repaint that follows.
void MediaCardsChapterRenameInHugeFile(benchmark::State& state) {
    auto& application = ModelBench::application();
    const BenchFiles::TemporaryFolder folder;
    TessaryModel model(ModelBench::setupIn(folder.path()));
    const auto count = static_cast<std::size_t>(state.range(0));
    auto file = filmWithChapters(count);
    const UUID id = file.id;
    model.setItems({std::move(file)});
    InspectorSession session(model, id);
    ChaptersCardWidget card(session);
    card.resize(420, 600);
    card.apply(itemOf(model, id));
    card.show();
    application.processEvents(QEventLoop::AllEvents);
    const auto index = static_cast<std::int64_t>(count / 2);
    const std::string name = "Scene " + std::to_string(index + 1);
    bool longer = false;
    std::array<double, 3> seconds{}; // the model's commit, the card's apply, the repaint
    for (auto _ : state) {
        longer = !longer;
        const auto start = Clock::now();
        model.setChapterName(longer ? name + " Night" : name + " Nigh", index, id);
        const auto committed = Clock::now();
        card.apply(itemOf(model, id));
        const auto applied = Clock::now();
        application.processEvents(QEventLoop::AllEvents);
        seconds[0] += std::chrono::duration<double>(committed - start).count();
        seconds[1] += std::chrono::duration<double>(applied - committed).count();
        seconds[2] += std::chrono::duration<double>(Clock::now() - applied).count();
    }
    const auto perIteration = [&](double total) { return total * 1000 / static_cast<double>(state.iterations()); };
    state.counters["rows"] = static_cast<double>(card.rowCount());
    state.counters["model_ms"] = perIteration(seconds[0]);
    state.counters["apply_ms"] = perIteration(seconds[1]);
    state.counters["paint_ms"] = perIteration(seconds[2]);
}
BENCHMARK(MediaCardsChapterRenameInHugeFile)->Arg(20'000)->Arg(160'000)->Iterations(200)->Unit(benchmark::kMillisecond);

void MediaCardsPictureLoadMainThreadHold(benchmark::State& state) {
    auto& application = ModelBench::application();
    const BenchFiles::TemporaryFolder folder;
    // 6528 × 3690: 24 megapixels, 0.5 % off 16:9, so the worker trims it.
    const auto picture = folder.path() / "big.jpg";
    {
        QImage image(6528, 3690, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
        }
        image.save(QString::fromStdString(picture.string()), "JPEG", 90);
    }
    TessaryModel model(ModelBench::setupIn(folder.path()));
    auto file = filmWithChapters(1);
    const UUID id = file.id;
    model.setItems({std::move(file)});
    auto& loads = ArtworkPictureLoads::of(model);
    const auto scope = ArtworkPickerTargetScope::item(ArtworkSlotKind::landscape);
    // The model's own start-up work (journal recovery, the cache's size) comes back
    // first, and one untimed round pays the process's first-use costs.
    loads.load(picture, id, scope, "Landscape Still", nullptr, {});
    while (model.runningWorkCount() > 0 || loads.runningCount() > 0) {
        application.processEvents(QEventLoop::AllEvents);
        QThread::usleep(200);
    }
    double worstWall = 0;
    double worstWork = 0;
    for (auto _ : state) {
        model.clearArtwork(scope, id);
        double longestWall = 0;
        double longestWork = 0;
        const auto slice = [&](const auto& step) {
            const auto wallBefore = Clock::now();
            const double workBefore = threadSeconds();
            step();
            longestWork = std::max(longestWork, threadSeconds() - workBefore);
            longestWall = std::max(longestWall, std::chrono::duration<double>(Clock::now() - wallBefore).count());
        };
        slice([&] { loads.load(picture, id, scope, "Landscape Still", nullptr, {}); });
        while (!itemOf(model, id).metadata.artwork.landscape) {
            slice([&] { application.processEvents(QEventLoop::AllEvents); });
            QThread::usleep(200);
        }
        worstWall = std::max(worstWall, longestWall);
        worstWork = std::max(worstWork, longestWork);
        state.SetIterationTime(longestWork);
    }
    // The time is the longest main-thread slice's own work; the wall-clock worst
    // also counts the time other programs held the processor meanwhile.
    state.counters["worst_work_ms"] = worstWork * 1000;
    state.counters["worst_wall_ms"] = worstWall * 1000;
    state.counters["width"] = static_cast<double>(itemOf(model, id).metadata.artwork.landscape->width.value_or(0));
    state.counters["height"] = static_cast<double>(itemOf(model, id).metadata.artwork.landscape->height.value_or(0));
}
BENCHMARK(MediaCardsPictureLoadMainThreadHold)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

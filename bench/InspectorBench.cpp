#include "BenchFiles.hpp"
#include "ModelBench.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace tessary;

// A change of the shown file (an edit of its title) re-applied to the whole
// inspector pane: every card's presenter, the footer, and the refresh keys.
void BM_InspectorApplyAfterChange(benchmark::State& state) {
    ModelBench::application();
    const BenchFiles::TemporaryFolder folder;
    {
        TessaryModel model(ModelBench::setupIn(folder.path()));
        MediaMetadata metadata;
        metadata.kind = MediaKind::film();
        metadata.item.title = "Heat";
        QueuedFileItem item = QueuedFileItem::added(folder.path() / "Heat (1995).mkv", metadata);
        item.status = QueuedFileStatus::ready;
        item.parsedMKV = MatroskaParser::parse(TESSARY_BENCH_SAMPLE_MKV, ClusterScan::automatic);
        const UUID id = item.id;
        model.setItems({item});

        InspectorPane pane(model, id, {.cards = appInspectorCards()});
        pane.resize(760, 1200);
        pane.show();
        // The first preview, so the summary shows its full card.
        while (!model.previews().contains(id)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        std::int64_t edit = 0;
        for (auto _ : state) {
            model.updateMetadata(id, MetadataFieldKey::title,
                                 [&](MediaMetadata& m) { m.item.title = "Heat " + std::to_string(++edit); });
        }
        // Only the last edit's preview waits; let it end before the model goes.
        while (model.runningWorkCount() > 0 || !model.previewsBuilding().empty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
}
BENCHMARK(BM_InspectorApplyAfterChange)->Unit(benchmark::kMicrosecond);

// A write's progress reaching the pane: new stage text, percentage and bar on
// every report, then the layout that follows on the event loop.
void BM_InspectorApplyWriteProgress(benchmark::State& state) {
    ModelBench::application();
    const BenchFiles::TemporaryFolder folder;
    {
        TessaryModel model(ModelBench::setupIn(folder.path()));
        MediaMetadata metadata;
        metadata.kind = MediaKind::film();
        metadata.item.title = "Heat";
        QueuedFileItem item = QueuedFileItem::added(folder.path() / "Heat (1995).mkv", metadata);
        item.status = QueuedFileStatus::writing;
        item.parsedMKV = MatroskaParser::parse(TESSARY_BENCH_SAMPLE_MKV, ClusterScan::automatic);
        const UUID id = item.id;
        model.setItems({item});
        InspectorPane pane(model, id, {.cards = appInspectorCards()});
        pane.resize(760, 1200);
        pane.show();
        QCoreApplication::processEvents();

        std::int64_t report = 0;
        for (auto _ : state) {
            ++report;
            model.modifyItem(id, [&](QueuedFileItem& file) {
                file.writeProgress = static_cast<double>(report % 1000) / 1000.0;
                file.writeStage = WriteStageText{.stage = "Applying patches",
                                                 .byteCounts = std::to_string(report % 1000) + " of 1000 MB"};
            });
            QCoreApplication::processEvents();
        }
        while (model.runningWorkCount() > 0 || !model.previewsBuilding().empty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
}
BENCHMARK(BM_InspectorApplyWriteProgress)->Unit(benchmark::kMicrosecond);

} // namespace

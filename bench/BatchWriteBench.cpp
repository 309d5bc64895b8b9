/*
 * Times 40 saves by two routes: the model's batch write with a Qt event loop running, and direct
 * calls to the tagging service. One sample file is made per process and copied afresh before each
 * iteration, because an in-place save changes the file it works on. Copying and parsing happen
 * with the clock paused, so both routes start from files whose structure is already known. Both
 * also take their settings from a model prepared by the same function.
 */
#include "BenchFiles.hpp"
#include "ModelBench.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "model/TessaryModel.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A batch of 40 in-place saves as the application runs it (the model's batch
// write, its worker threads and event loop included) against the tagging
// service called in a plain loop on identical copies.
namespace {

using namespace tessary;
namespace fs = std::filesystem;

constexpr int fileCount = 40;

struct Sample {
    BenchFiles::TemporaryFolder folder;
    fs::path original;
    Bytes cover;
    Sample() {
        // The cover comes first because the sample file embeds it.
        cover = BenchFiles::coverPictureApart(folder.path(), 1000, 1500, 90);
        original = folder.path() / "sample.mkv";
        BenchFiles::makeFileApart(original, cover, BenchFiles::Layout{.targetSize = 16'000'000});
    }
};

Sample& sample() {
    static Sample made;
    return made;
}

// Fresh copies of the sample, each in a folder of its own, written out.
std::vector<fs::path> copies(const fs::path& under) {
    // The last iteration's copies have to go, since copy_file without options fails on a target
    // that exists.
    fs::remove_all(under);
    std::vector<fs::path> videos;
    for (int index = 0; index < fileCount; ++index) {
        const fs::path video = under / ("Film " + std::to_string(index)) / ("Film " + std::to_string(index) + ".mkv");
        fs::create_directories(video.parent_path());
        fs::copy_file(sample().original, video);
        videos.push_back(video);
    }
    // Otherwise the write-back of some 640 MB (40 copies of about 16 MB) could run on into the
    // timed saves.
    BenchFiles::settle();
    return videos;
}

std::unique_ptr<TessaryModel> makeModel(const fs::path& folder) {
    auto model = std::make_unique<TessaryModel>(ModelBench::setupIn(folder));
    model->settings().setLookUpSkipMarkers(false);
    model->settings().setSaveMode(SaveMode::inPlace);
    return model;
}

void batchWriteOf40(benchmark::State& state) {
    (void)ModelBench::application();
    BenchFiles::TemporaryFolder folder;
    auto model = makeModel(folder.path());
    while (model->runningWorkCount() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QueuedFileItem> items;
        for (const fs::path& video : copies(folder.path() / "videos")) {
            // The title comes from the file name, such as "Film 7", so each save writes its own.
            QueuedFileItem item = QueuedFileItem::added(video, BenchFiles::metadata(video.stem().string(), sample().cover));
            item.status = QueuedFileStatus::ready;
            item.parsedMKV = MatroskaParser::parse(video, ClusterScan::automatic);
            items.push_back(std::move(item));
        }
        model->setItems(std::move(items));
        // The count checked after the batch must cover this iteration alone.
        model->clearFinished();
        state.ResumeTiming();
        // The application's own loop, left when the batch ends.
        QEventLoop loop;
        // Connected before the batch starts, so no change of state is missed. Signals sent while
        // the batch is still writing leave the loop running, and the connection ends with the
        // loop, its context object.
        QObject::connect(model.get(), &TessaryModel::batchStateChanged, &loop, [&] {
            if (!model->isWritingBatch()) loop.quit();
        });
        model->tagAllReady();
        loop.exec();
        state.PauseTiming();
        // A failed save would make the batch look faster, so the result is discarded as an error.
        if (model->finished().size() != fileCount) state.SkipWithError("a save failed");
        state.ResumeTiming();
    }
}
BENCHMARK(batchWriteOf40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void taggingServiceLoopOf40(benchmark::State& state) {
    (void)ModelBench::application();
    BenchFiles::TemporaryFolder folder;
    auto model = makeModel(folder.path());
    const TagWriteOptions options = model->settings().writeOptions();
    const TaggingService& service = model->taggingService();
    for (auto _ : state) {
        state.PauseTiming();
        // Each request below points at a structure stored here, so the vector has to stay
        // unchanged during the timed loop.
        std::vector<std::pair<fs::path, MatroskaFile>> files;
        for (const fs::path& video : copies(folder.path() / "videos")) {
            files.emplace_back(video, MatroskaParser::parse(video, ClusterScan::automatic));
        }
        state.ResumeTiming();
        for (const auto& [video, parsed] : files) {
            const auto result = service.execute(BenchFiles::metadata(video.stem().string(), sample().cover),
                                                TagExecutionRequest{.videoURL = video,
                                                                    .options = options,
                                                                    .knownStructure = &parsed});
            benchmark::DoNotOptimize(result);
        }
    }
}
BENCHMARK(taggingServiceLoopOf40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

#include "BenchFiles.hpp"
#include "ModelBench.hpp"

#include "widgets/thumbnails/Thumbnails.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tessary;

constexpr int slotPixels = 240;

// A 3840 × 2160 JPEG with the detail of a photograph, made once.
const Bytes& largeJPEG() {
    static const Bytes picture = BenchFiles::coverPicture(3840, 2160, 80);
    return picture;
}

// The picture as a slot shows it: from the cache, else once its decode on a pool of its own has ended.
std::optional<QImage> shownPicture(const Bytes& picture) {
    (void)ModelBench::application(); // the decode's result comes back by a queued call
    static QObject asker;
    static WorkPool lane("bench-decodes", 2);
    const auto ignore = [](const std::optional<QImage>&) {};
    if (auto held = Thumbnails::shownImage(lane, picture, slotPixels, &asker, ignore)) return held;
    Thumbnails::finishDecodes();
    return Thumbnails::shownImage(lane, picture, slotPixels, &asker, ignore);
}

// A miss: the full decode path (shrink-on-load, upright, sRGB, into a QImage), on
// the worker the slot hands it to, and back.
void BM_ThumbnailMiss240Of3840x2160JPEG(benchmark::State& state) {
    const Bytes& picture = largeJPEG();
    for (auto _ : state) {
        Thumbnails::clearCache();
        auto image = shownPicture(picture);
        if (!image) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(image);
    }
    state.counters["bytes"] = static_cast<double>(picture.size());
}
BENCHMARK(BM_ThumbnailMiss240Of3840x2160JPEG)->Unit(benchmark::kMillisecond);

// The same picture through the picture library's own thumbnail tool, as the
// reference: one run over many copies, so that starting the program is shared out.
void BM_VipsthumbnailOf3840x2160JPEG(benchmark::State& state) {
    constexpr int copies = 24;
    const BenchFiles::TemporaryFolder temporary;
    const auto& folder = temporary.path();
    std::vector<std::string> arguments{"vipsthumbnail", "--size", std::to_string(slotPixels), "-o",
                                       (folder / "out-%s.jpg").string()};
    for (int i = 0; i < copies; ++i) {
        const auto path = folder / ("photo-" + std::to_string(i) + ".jpg");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(largeJPEG().data()), static_cast<std::streamsize>(largeJPEG().size()));
        arguments.push_back(path.string());
    }
    for (auto _ : state) state.SetIterationTime(BenchFiles::timed(arguments) / copies);
}
BENCHMARK(BM_VipsthumbnailOf3840x2160JPEG)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A hit on a 10 MB buffer: the fingerprint samples a bounded number of bytes.
void BM_ThumbnailHitOn10MBBuffer(benchmark::State& state) {
    // Bytes after the end of a JPEG are ignored by its decoder, so this still decodes.
    Bytes picture = BenchFiles::coverPicture(600, 400, 40);
    picture.resize(10 * 1024 * 1024, 0);
    Thumbnails::clearCache();
    if (!shownPicture(picture)) state.SkipWithError("no thumbnail");
    for (auto _ : state) {
        auto image = shownPicture(picture);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ThumbnailHitOn10MBBuffer)->Unit(benchmark::kMicrosecond);

} // namespace

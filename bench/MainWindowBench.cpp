// The main window over a queue of 5,000 files: its first showing, and the
// re-apply after one file's change (its write progress, as a save reports it).
#include "BenchFiles.hpp"
#include "ModelBench.hpp"
#include "SilentServices.hpp"

#include "widgets/design/Palette.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"

#include "Parsing/PlexNameParser.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace tessary;

// Films and episodes of a few series over several seasons, as a library drop gives them.
std::vector<QueuedFileItem> libraryQueue(std::size_t count) {
    std::vector<QueuedFileItem> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string path;
        if (i % 3 == 0) {
            path = "/srv/media/films/Film " + std::to_string(i) + " (" + std::to_string(1950 + i % 70) + ").mkv";
        } else {
            const std::size_t season = 1 + i % 7;
            path = "/srv/media/tv/Series " + std::to_string(i % 5) + "/Season " + std::to_string(season) + "/Series " +
                   std::to_string(i % 5) + " S0" + std::to_string(season) + "E" + std::to_string(i) + ".mkv";
        }
        QueuedFileItem item = QueuedFileItem::added(path, PlexNameParser::parse(path));
        item.status = QueuedFileStatus::ready;
        items.push_back(std::move(item));
    }
    return items;
}

// Members go in reverse order: the model before its folder.
struct Scene {
    BenchFiles::TemporaryFolder folder;
    std::unique_ptr<TessaryModel> model;
    bench::SilentDialogs dialogs;
    bench::SilentDesktop desktop;

    Scene() {
        ModelBench::application();
        design::installDesign();
        model = std::make_unique<TessaryModel>(ModelBench::setupIn(folder.path()));
        model->setItems(libraryQueue(5000));
    }
};

void mainWindowFirstShowing(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        MainWindow window(*scene.model, scene.dialogs, scene.desktop);
        window.show();
        // Laid out and painted once, as a first showing is.
        benchmark::DoNotOptimize(window.grab());
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(mainWindowFirstShowing)->Unit(benchmark::kMillisecond);

void mainWindowOneFileChange(benchmark::State& state) {
    Scene scene;
    MainWindow window(*scene.model, scene.dialogs, scene.desktop);
    window.show();
    (void)window.grab();
    const UUID id = scene.model->items()[2500].id;
    scene.model->modifyItem(id, [](QueuedFileItem& item) { item.status = QueuedFileStatus::writing; });
    double progress = 0;
    for (auto _ : state) {
        progress = progress > 0.9 ? 0 : progress + 0.01;
        // The model signals the change; the window re-applies it at once.
        scene.model->modifyItem(id, [&](QueuedFileItem& item) { item.writeProgress = progress; });
    }
}
BENCHMARK(mainWindowOneFileChange)->Unit(benchmark::kMicrosecond);

} // namespace

// One change's cost as the window pays it, with 2,000 and with 20,000 files
// queued: the program's own model and main window (its inspector, cards and
// sheets as the program makes them), shown offscreen at 1280 × 800, the files
// added and read as a drop adds them. Each change is the model call the program
// makes for it:
//   progress  one file's write progress (the top row, writing)
//   select    the selection moving between two files (the inspector follows)
//   section   one episode moving to another season's section and back
//   unnamed   a change of the model that names no file
// The cost is the main thread's CPU time from the call until the window is at
// rest again (the last queued call, layout request, zero-interval timer or paint
// the change set off; see bench::WorkSeen), so a view that waits for the next frame
// adds its work but not the wait. The goal: each cost at 20,000 files at most
// 1.5 × its cost at 2,000.
//
// The time column is the mean CPU cost; counters give the median, least and
// most (cpu_*_ms) and the wall time to rest (wall_ms).
//
// Run: scripts/bench --benchmark_filter=changeCost, or on a built tree, on the
// cores given (figures from a shared machine are noisy: repeat them):
//   taskset -c 6,7 build/release/bench/TessaryBench --benchmark_filter=changeCost
//
// replacedReadAgain: 100 queued files spread over the queue are each replaced
// by another file moved over its path, then the 100 paths are dropped, which
// reads each again in its row. Its figure is the main thread's longest turn
// (longest_turn_ms): the longest gap between two ticks of a 1-ms precise timer,
// from the drop until the window is at rest with the 100 rows read. Goal: at
// most 50 ms with 20,000 files queued. Also the turns over 50 ms, the main
// thread's CPU time (the time column) and the wall time to rest.
//   taskset -c 6,7 build/release/bench/TessaryBench --benchmark_filter=replacedReadAgain
#include "BenchFiles.hpp"
#include "ModelBench.hpp"
#include "SilentServices.hpp"
#include "WindowRest.hpp"

#include "model/TessaryModel.hpp"
#include "support/FakeServer.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/shell/AppMainWindow.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tessary;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The window is at rest once this long has passed with no work delivered:
// longer than a few frames, so work a view paces by the screen falls inside it.
constexpr auto quietTail = 50ms;
// How long a change, or the queue's intake, may take before the run gives up.
constexpr auto changeBound = 60s;
constexpr auto intakeBound = 60min;
constexpr int measuredChanges = 200;

// A library as a user keeps one, a fifth films and the rest episodes:
// Films/<Title (Year)>/<Title (Year)>.mkv and TV/<Show>/Season NN/<Show> -
// SNNENN.mkv, each a copy of the committed sample. The first film's title sorts
// first, so its row is the list's top one.
class Library {
public:
    static constexpr int seasons = 4;
    static constexpr int episodes = 25;

    explicit Library(std::size_t count) {
        const std::size_t shows = std::max<std::size_t>(1, count * 4 / 5 / (seasons * episodes));
        const std::size_t films = count - shows * seasons * episodes;
        for (std::size_t film = 0; film < films; ++film) {
            char name[96];
            if (film == 0) {
                std::snprintf(name, sizeof name, "Aardvark Morning (1999)");
            } else {
                std::snprintf(name, sizeof name, "Film Number %05zu (%zu)", film, 1950 + film % 70);
            }
            add(root() / "Films" / name / (std::string(name) + ".mkv"));
        }
        for (std::size_t show = 0; show < shows; ++show) {
            char title[32];
            std::snprintf(title, sizeof title, "Show %03zu", show);
            for (int season = 1; season <= seasons; ++season) {
                char folder[32];
                std::snprintf(folder, sizeof folder, "Season %02d", season);
                for (int episode = 1; episode <= episodes; ++episode) {
                    char name[96];
                    std::snprintf(name, sizeof name, "%s - S%02dE%02d.mkv", title, season, episode);
                    add(root() / "TV" / title / folder / name);
                }
            }
        }
    }

    [[nodiscard]] fs::path root() const { return folder_.path() / "Library"; }
    [[nodiscard]] fs::path scratch() const { return folder_.path(); }
    [[nodiscard]] fs::path topFilm() const {
        return root() / "Films" / "Aardvark Morning (1999)" / "Aardvark Morning (1999).mkv";
    }
    [[nodiscard]] fs::path secondFilm() const {
        return root() / "Films" / "Film Number 00001 (1951)" / "Film Number 00001 (1951).mkv";
    }
    [[nodiscard]] fs::path firstEpisode() const {
        return root() / "TV" / "Show 000" / "Season 01" / "Show 000 - S01E01.mkv";
    }

private:
    void add(const fs::path& path) {
        fs::create_directories(path.parent_path());
        fs::copy_file(TESSARY_BENCH_SAMPLE_MKV, path);
    }

    BenchFiles::TemporaryFolder folder_;
};

// The model and the main window as the program makes them, over a read queue.
class QueuedWindow {
public:
    explicit QueuedWindow(std::size_t count) : count_(count), library_(count) {
        ModelBench::application();
        design::installDesign();
        TessaryModelSetup setup = ModelBench::setupIn(library_.scratch() / "model");
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server_.url("/3/"), .imageBaseURL = server_.url("/t/p/")};
        setup.skipDBBaseURL = server_.url("/");
        model_ = std::make_unique<TessaryModel>(setup);
        model_->settings().setLookUpSkipMarkers(false);
        window_.reset(makeAppMainWindow(*model_, dialogs_, desktop_));
        window_->resize(1280, 800);
        window_->show();

        const auto started = Clock::now();
        model_->addURLs({library_.root()});
        while (!read()) {
            if (Clock::now() - started > intakeBound) return;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        intakeSeconds_ = std::chrono::duration<double>(Clock::now() - started).count();
    }

    ~QueuedWindow() {
        window_.reset();
        const auto until = Clock::now() + 60s;
        while (model_->runningWorkCount() > 0 && Clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        model_.reset();
    }

    QueuedWindow(const QueuedWindow&) = delete;
    QueuedWindow& operator=(const QueuedWindow&) = delete;

    [[nodiscard]] std::size_t count() const noexcept { return count_; }
    [[nodiscard]] std::optional<double> intakeSeconds() const noexcept { return intakeSeconds_; }
    [[nodiscard]] TessaryModel& model() const noexcept { return *model_; }
    [[nodiscard]] const Library& library() const noexcept { return library_; }

    [[nodiscard]] std::optional<UUID> idOf(const fs::path& path) const {
        for (const auto& item : model_->items()) {
            if (item.url == path) return item.id;
        }
        return std::nullopt;
    }

    struct Cost {
        double cpuSeconds = 0;
        double wallSeconds = 0;
    };

    // Runs the change, then the event loop until the window is at rest: no work
    // delivered for the quiet tail, the model idle and every inspector pane
    // complete. Its cost ends with the last work delivered. Absent when it never
    // came to rest.
    std::optional<Cost> costOf(const std::function<void()>& change) {
        bench::WorkSeen work;
        bool quiet = false;
        QTimer tail;
        tail.setSingleShot(true);
        tail.setInterval(quietTail);
        QObject::connect(&tail, &QTimer::timeout, [&quiet] { quiet = true; });

        const auto begin = Clock::now();
        const double cpuBegin = bench::threadCPUSeconds();
        change();
        auto end = Clock::now();
        double cpuEnd = bench::threadCPUSeconds();
        tail.start();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents();
            if (work.take() > 0) {
                end = Clock::now();
                cpuEnd = bench::threadCPUSeconds();
                quiet = false;
                tail.start();
            } else if (quiet) {
                if (!awaits()) break;
                quiet = false;
                tail.start();
            }
            if (Clock::now() - begin > changeBound) return std::nullopt;
        }
        return Cost{.cpuSeconds = cpuEnd - cpuBegin, .wallSeconds = std::chrono::duration<double>(end - begin).count()};
    }

private:
    // Every file read and the model's work done.
    [[nodiscard]] bool read() const {
        return model_->items().size() == count_ && model_->runningWorkCount() == 0 &&
               std::ranges::none_of(model_->items(),
                                    [](const auto& item) { return item.status == QueuedFileStatus::reading; });
    }

    // Whether the window or the model still has work it told of.
    [[nodiscard]] bool awaits() const {
        if (model_->runningWorkCount() > 0 || !model_->previewsBuilding().empty()) return true;
        return std::ranges::any_of(window_->findChildren<InspectorPane*>(), [](const InspectorPane* pane) {
            return !pane->cardsComplete() || pane->refreshPending();
        });
    }

    std::size_t count_;
    testing::FakeServer server_;
    Library library_;
    bench::SilentDialogs dialogs_;
    bench::SilentDesktop desktop_;
    std::unique_ptr<TessaryModel> model_;
    std::unique_ptr<MainWindow> window_;
    std::optional<double> intakeSeconds_;
};

// The queued window of the size asked for, kept for the next benchmark of the
// same size (they run one after another) and let go at the next size or after
// the last change. One still kept at exit is left to the process, which Qt's
// globals may no longer serve by then; only its files are removed.
QueuedWindow*& keptWindow() {
    static QueuedWindow* kept = nullptr;
    return kept;
}

void letGoOfWindow() {
    delete keptWindow();
    keptWindow() = nullptr;
}

QueuedWindow& queuedWindow(std::size_t count) {
    QueuedWindow*& kept = keptWindow();
    if (kept == nullptr || kept->count() != count) {
        letGoOfWindow();
        kept = new QueuedWindow(count);
        static const bool removesAtExit = [] {
            std::atexit([] {
                if (keptWindow() != nullptr) {
                    std::error_code ignored;
                    fs::remove_all(keptWindow()->library().scratch(), ignored);
                }
            });
            return true;
        }();
        (void)removesAtExit;
    }
    return *kept;
}

enum class Change { progress, select, section, unnamed };

// The change's call, alternating between two states so that every call changes something.
std::function<void()> changeOf(Change change, QueuedWindow& queued, std::string& failure) {
    TessaryModel& model = queued.model();
    const auto top = queued.idOf(queued.library().topFilm());
    const auto second = queued.idOf(queued.library().secondFilm());
    const auto episode = queued.idOf(queued.library().firstEpisode());
    if (!top || !second || !episode) {
        failure = "a file of the library is not queued";
        return {};
    }
    switch (change) {
    case Change::progress:
        // The top row writes; the selection is elsewhere, as while a save runs.
        model.setSelectedID(*second);
        model.modifyItem(*top, [](QueuedFileItem& item) {
            item.status = QueuedFileStatus::writing;
            item.writeProgress = 0;
        });
        return [&model, id = *top] {
            model.modifyItem(id, [](QueuedFileItem& item) {
                item.writeProgress = item.writeProgress >= 0.99 ? 0.01 : item.writeProgress + 0.01;
            });
        };
    case Change::select:
        model.setSelectedID(*top);
        return [&model, top = *top, second = *second] {
            model.setSelectedID(model.selectedID() == top ? second : top);
        };
    case Change::section:
        model.setSelectedID(*second);
        return [&model, id = *episode] {
            model.modifyItem(id, [](QueuedFileItem& item) {
                const std::int64_t season = item.metadata.season ? item.metadata.season->number : 1;
                item.metadata.season = SeasonMetadata{.number = season == 1 ? 2 : 1, .title = {}};
            });
        };
    case Change::unnamed:
        model.setSelectedID(*second);
        return [&model] {
            model.setChapterImportProblem(model.chapterImportProblem() ? std::nullopt
                                                                       : std::optional<std::string>("Benchmark"));
        };
    }
    return {};
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

void changeCost(benchmark::State& state, Change change, std::size_t count) {
    QueuedWindow& queued = queuedWindow(count);
    if (!queued.intakeSeconds()) {
        state.SkipWithError("the queue was not read within the bound");
        return;
    }
    std::string failure;
    const auto call = changeOf(change, queued, failure);
    if (!call) {
        state.SkipWithError(failure.c_str());
        return;
    }
    // Twice unmeasured: the first showing of what the change shows is made once.
    for (int warm = 0; warm < 2; ++warm) {
        if (!queued.costOf(call)) {
            state.SkipWithError("the window did not come to rest");
            return;
        }
    }
    std::vector<double> cpu;
    double wall = 0;
    for (auto _ : state) {
        const auto cost = queued.costOf(call);
        if (!cost) {
            state.SkipWithError("the window did not come to rest");
            return;
        }
        state.SetIterationTime(cost->cpuSeconds);
        cpu.push_back(cost->cpuSeconds * 1000);
        wall += cost->wallSeconds * 1000;
    }
    state.counters["files"] = static_cast<double>(count);
    state.counters["intake_s"] = *queued.intakeSeconds();
    state.counters["cpu_median_ms"] = median(cpu);
    state.counters["cpu_min_ms"] = cpu.empty() ? 0 : *std::ranges::min_element(cpu);
    state.counters["cpu_max_ms"] = cpu.empty() ? 0 : *std::ranges::max_element(cpu);
    state.counters["wall_ms"] = cpu.empty() ? 0 : wall / static_cast<double>(cpu.size());
    if (change == Change::unnamed) letGoOfWindow();
}

// The gaps between the ticks of a 1-ms precise timer on the main thread while it
// lives: each is how long anything arriving then would have waited.
class Turns {
public:
    Turns() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
            longest_ = std::max(longest_, gap);
            if (gap > 50) ++over50_;
            last_ = now;
        });
        last_ = Clock::now();
        tick_.start();
    }

    [[nodiscard]] double longestMs() const noexcept { return longest_; }
    [[nodiscard]] std::size_t over50() const noexcept { return over50_; }

private:
    QTimer tick_;
    Clock::time_point last_;
    double longest_ = 0;
    std::size_t over50_ = 0;
};

constexpr std::size_t replacedFiles = 100;

void replacedReadAgain(benchmark::State& state, std::size_t count) {
    QueuedWindow& queued = queuedWindow(count);
    if (!queued.intakeSeconds()) {
        state.SkipWithError("the queue was not read within the bound");
        return;
    }
    TessaryModel& model = queued.model();
    // Spread over the queue, as rows of a library's folders replaced one by one.
    std::vector<fs::path> paths;
    for (std::size_t k = 0; k < replacedFiles; ++k) {
        paths.push_back(model.items()[k * model.items().size() / replacedFiles].url);
    }
    const fs::path incoming = queued.library().scratch() / "incoming.mkv";
    double longest = 0;
    std::size_t over50 = 0;
    std::vector<double> cpu;
    double wall = 0;
    for (auto _ : state) {
        std::vector<UUID> before;
        for (const auto& path : paths) {
            before.push_back(queued.idOf(path).value_or(UUID{}));
            fs::copy_file(TESSARY_BENCH_SAMPLE_MKV, incoming);
            fs::rename(incoming, path);
        }
        model.setDropNotice(std::nullopt);
        std::optional<QueuedWindow::Cost> cost;
        {
            const Turns turns;
            cost = queued.costOf([&] { model.addURLs(paths); });
            longest = std::max(longest, turns.longestMs());
            over50 += turns.over50();
        }
        if (!cost) {
            state.SkipWithError("the window did not come to rest");
            return;
        }
        for (std::size_t k = 0; k < paths.size(); ++k) {
            const auto id = queued.idOf(paths[k]);
            const QueuedFileItem* item = id ? model.queue().find(*id) : nullptr;
            if (item == nullptr || *id == before[k] || item->status != QueuedFileStatus::ready) {
                state.SkipWithError("a replaced file was not read again in its row");
                return;
            }
        }
        if (model.items().size() != count) {
            state.SkipWithError("the queue's length changed");
            return;
        }
        state.SetIterationTime(cost->cpuSeconds);
        cpu.push_back(cost->cpuSeconds * 1000);
        wall += cost->wallSeconds * 1000;
    }
    state.counters["files"] = static_cast<double>(count);
    state.counters["replaced"] = static_cast<double>(replacedFiles);
    state.counters["longest_turn_ms"] = longest;
    state.counters["turns_over_50ms"] = static_cast<double>(over50);
    state.counters["cpu_median_ms"] = median(cpu);
    state.counters["wall_ms"] = cpu.empty() ? 0 : wall / static_cast<double>(cpu.size());
}

// Registered size by size, so that each queue is read once.
[[maybe_unused]] const bool registered = [] {
    const std::pair<const char*, Change> changes[] = {{"progress", Change::progress},
                                                      {"select", Change::select},
                                                      {"section", Change::section},
                                                      {"unnamed", Change::unnamed}};
    for (const std::size_t count : {std::size_t{2'000}, std::size_t{20'000}}) {
        for (const auto& [name, change] : changes) {
            if (change == Change::unnamed) {
                // Before the last change, which lets go of the window.
                benchmark::RegisterBenchmark(("replacedReadAgain/" + std::to_string(count)).c_str(),
                                             [count](benchmark::State& state) { replacedReadAgain(state, count); })
                    ->Iterations(3)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark(("changeCost/" + std::string(name) + "/" + std::to_string(count)).c_str(),
                                         [change, count](benchmark::State& state) { changeCost(state, change, count); })
                ->Iterations(measuredChanges)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace

// The main window's event loop while a large queue is worked through:
// 2,000 MKV files in a film and series tree, one with 160,000 chapters and one
// with 20,000, are added as a launch adds them and read; the file list is
// scrolled through; the two big files are selected (the inspector shows them,
// chapters card included); one chapter is renamed; the queue is saved. The
// program's own model, shell, main window and inspector, offscreen; TMDB has no
// key and every web address points at a fake server on 127.0.0.1.
//
// A stall is the gap between two turns of the main event loop. A 1-ms precise
// QTimer ticks on the main thread; the time from one tick to the next is how
// long anything arriving then (a key, a click, a repaint, a signal) would have
// waited. With nothing to do the gaps are about 1 ms; a turn that computes for
// 200 ms shows as one gap of about 200 ms. The timer sleeps between ticks, so it
// takes no time from the workers. Counters per phase (add, scroll, select20k,
// select160k, rename, save) and overall: the longest gap (max_ms), the 99th
// percentile of the gaps (p99_ms), the number over 50 ms (over50), the phase's
// seconds, the main thread's CPU seconds in it (cpu_s, its own clock, so what
// the ticks cost counts too: a few percent of a core) and their share of the
// phase (cpu_pct), the most threads the process had at one of its ticks
// (threads, from /proc/self/task; the watchdog's thread and a competing
// load's count too), the longest turn of the main thread's own work
// (turn_cpu_ms: its CPU time from one tick to the next, its own clock, so it
// counts only what it ran, not what it waited for a core or slept; the bound is
// on this, since on a shared core a stall is a multiple of it) and how many
// turns took over 10 ms of it (turns_over10), and whether it ended (done: 0
// means it hit its cap). The
// save also has its tail (save_tail_s): from the batch's end, after the last
// file's outcome, to the window's rest. peak_threads is the most over the phases.
//
// A phase ends where the window comes to rest: the model idle as the phase
// wants it, every inspector pane's cards made and refreshes started, and then
// quietTail with no queued call, layout request, zero-interval timer, deferred
// delete or paint delivered. The phase's seconds and CPU time end at the last
// tick before that quiet stretch, so waiting for it costs neither.
//
// TESSARY_STALL_LOAD=1 runs every phase beside a competing load: one busy thread
// per core the process may use, each pinned to its core, at the program's own
// priority, from the first phase to the last, as a build or a video call would.
//
// Every phase waits at most its cap (TESSARY_STALL_CAP_SCALE multiplies them),
// then goes on; a watchdog ends the program (exit status 3, the figures so far on
// standard error, the running phase's with the stall under way) when the main
// thread is still away five minutes after a phase's cap. TESSARY_STALL_SKIP=
// select160k,… leaves phases out. TESSARY_STALL_LOG=<file> lists every stall
// over 50 ms (TESSARY_STALL_LOG_MS=<ms>: over that) with its CLOCK_MONOTONIC
// start and end, to line up with `perf record -k mono`, its start's ms into
// the phase and the main thread's own CPU ms in it, and each phase's span on a
// line of its own ("# phase <name> <start> <end>"). bench/stall-causes reads that list beside a scheduler trace of the
// same cores and tells, for each stall, how long the main thread ran, waited for
// a core (and which threads held it) or slept, and whether its core was away
// (no scheduler tick while a task ran: the hypervisor had taken it).
//
// Run: scripts/bench --benchmark_filter=mainLoopStalls builds build/release and
// runs it. To run it again on a build, pinned to one core or to two beside the
// load (figures from a shared machine are noisy: repeat them):
//   taskset -c 7 build/release/bench/TessaryBench --benchmark_filter=mainLoopStalls
//   TESSARY_STALL_LOAD=1 taskset -c 6,7 build/release/bench/TessaryBench --benchmark_filter=mainLoopStalls
// The table of phases goes to standard error, the counters to standard output.
#include "BenchFiles.hpp"
#include "ModelBench.hpp"
#include "SilentServices.hpp"
#include "WindowRest.hpp"

#include "model/TessaryModel.hpp"
#include "support/FakeServer.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/FileListView.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"
#include "widgets/plexsend/SendToPlexWindow.hpp"
#include "widgets/plextab/PlexSettingsTab.hpp"
#include "widgets/settings/SettingsWindow.hpp"
#include "widgets/shell/AppMainWindow.hpp"
#include "widgets/shell/AppShell.hpp"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tessary;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t bigChapters = 160'000;
constexpr std::size_t largeChapters = 20'000;
constexpr double stallMs = 50;
// The most of its own CPU a turn of the main thread may take: on two cores shared
// with a load, a turn's stall is two to three times its own work.
constexpr double turnCPUBoundMs = 10;
// A phase ends once the window has been at rest this long: longer than a few
// frames, so that work a view paces by the screen falls inside it.
constexpr auto quietTail = 100ms;
// How long the watchdog waits past a phase's cap for the main thread.
constexpr auto watchdogGrace = 5min;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The process's threads now: the link count of /proc/self/task, which the
// kernel gives as two more than the threads, on one open descriptor at every
// tick. Reading /proc/self/stat or /proc/self/status instead formats a line of
// the whole process's figures each time, which cost the main thread one to five
// percent of its time in a save, counted in its share.
class ThreadCount {
public:
    ThreadCount() : descriptor_(::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~ThreadCount() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

    // 0 when it cannot be read.
    [[nodiscard]] std::size_t now() const {
        struct stat task {};
        if (descriptor_ < 0 || ::fstat(descriptor_, &task) != 0 || task.st_nlink < 2) return 0;
        return static_cast<std::size_t>(task.st_nlink - 2);
    }

private:
    int descriptor_;
};

bool skipped(const std::string& phase) {
    const char* list = std::getenv("TESSARY_STALL_SKIP");
    if (list == nullptr) return false;
    const std::string names = "," + std::string(list) + ",";
    return names.find("," + phase + ",") != std::string::npos;
}

bool competingLoad() {
    const char* load = std::getenv("TESSARY_STALL_LOAD");
    return load != nullptr && std::string(load) != "0" && std::string(load) != "";
}

double capScale() {
    const char* scale = std::getenv("TESSARY_STALL_CAP_SCALE");
    const double value = scale != nullptr ? std::atof(scale) : 1.0;
    return value > 0 ? value : 1.0;
}

// --- The files

const std::vector<std::string> filmWords{"Silent", "Harbour", "Midnight", "Glass", "River", "Northern", "Paper",
                                         "Winter", "Last", "Golden", "Hollow", "Iron", "Quiet", "Burning",
                                         "Distant", "Velvet", "Broken", "Summer", "Lost", "Crimson"};
const std::vector<std::string> filmNouns{"Road", "Garden", "Letter", "Station", "Island", "Machine", "Bridge",
                                         "Orchard", "Signal", "Harvest", "Mirror", "Tide", "Lantern", "Empire",
                                         "Border", "Fever", "Crown", "Shadow", "Voyage", "Witness"};

struct BigFile {
    fs::path path;
    std::string title;
};

// A library as a user keeps one: Films/<Title (Year)>/<Title (Year)>.mkv and
// TV/<Show>/Season NN/<Show> - SNNENN.mkv. Small files are copies of a committed
// sample; the two big films are written by the benchmark's file maker with their
// chapters encoded by the chapter codec.
class Library {
public:
    static constexpr int smallFilms = 398;
    static constexpr int shows = 16;
    static constexpr int seasons = 4;
    static constexpr int episodes = 25;
    static constexpr std::size_t fileCount = smallFilms + 2 + shows * seasons * episodes;

    Library() {
        const fs::path films = root() / "Films";
        for (int i = 0; i < smallFilms; ++i) {
            const std::string title = "The " + filmWords[static_cast<std::size_t>(i) % filmWords.size()] + " " +
                                      filmNouns[static_cast<std::size_t>(i) / filmWords.size() % filmNouns.size()];
            const std::string name = title + " (" + std::to_string(1960 + i % 60) + ")";
            fs::create_directories(films / name);
            fs::copy_file(TESSARY_BENCH_SAMPLE_MKV, films / name / (name + ".mkv"));
        }
        const fs::path tv = root() / "TV";
        for (int show = 0; show < shows; ++show) {
            const std::string title = filmWords[static_cast<std::size_t>(show)] + " " +
                                      filmNouns[static_cast<std::size_t>(show + 3) % filmNouns.size()];
            for (int season = 1; season <= seasons; ++season) {
                char folder[32];
                std::snprintf(folder, sizeof folder, "Season %02d", season);
                fs::create_directories(tv / title / folder);
                for (int episode = 1; episode <= episodes; ++episode) {
                    char name[160];
                    std::snprintf(name, sizeof name, "%s - S%02dE%02d.mkv", title.c_str(), season, episode);
                    fs::copy_file(TESSARY_BENCH_SAMPLE_MKV, tv / title / folder / name);
                }
            }
        }
        const Bytes cover = BenchFiles::coverPictureApart(folder_.path(), 600, 900, 40);
        big_ = makeBig(films, "The Endless Index", 2021, bigChapters, cover);
        large_ = makeBig(films, "Twenty Thousand Marks", 2018, largeChapters, cover);
    }

    [[nodiscard]] fs::path root() const { return folder_.path() / "Library"; }
    // The temporary folder holding the library, for the model's own folders too.
    [[nodiscard]] fs::path scratch() const { return folder_.path(); }
    [[nodiscard]] const BigFile& big() const { return big_; }
    [[nodiscard]] const BigFile& large() const { return large_; }

private:
    static BigFile makeBig(const fs::path& films, const std::string& title, int year, std::size_t chapters,
                           const Bytes& cover) {
        const std::string name = title + " (" + std::to_string(year) + ")";
        fs::create_directories(films / name);
        BigFile file{.path = films / name / (name + ".mkv"), .title = title};
        BenchFiles::Layout layout;
        // The chapters (about 40 bytes each) and a few small Clusters after them.
        layout.targetSize = chapters * 48 + 1'000'000;
        layout.blockSize = 16 * 1024;
        layout.blocksPerCluster = 16;
        layout.title = title;
        layout.chapterCount = chapters;
        BenchFiles::makeFileApart(file.path, cover, layout);
        return file;
    }

    BenchFiles::TemporaryFolder folder_;
    BigFile big_;
    BigFile large_;
};

// --- The competing load

// One thread per core the process may use, each pinned to its core and busy
// until the load goes: the program then gets a core only as the scheduler
// shares it, never one of its own. The threads take the priority of the thread
// that makes them, the program's own.
class CompetingLoad {
public:
    CompetingLoad() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            threads_.emplace_back([this, cpu] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                pthread_setaffinity_np(pthread_self(), sizeof one, &one);
                // Named apart from the program's threads, for bench/stall-causes.
                pthread_setname_np(pthread_self(), "stall-load");
                std::uint64_t spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) spin = spin * 6364136223846793005ULL + 1;
                sink_.fetch_add(spin, std::memory_order_relaxed);
            });
        }
    }
    ~CompetingLoad() {
        stop_.store(true);
        for (auto& thread : threads_) thread.join();
    }
    CompetingLoad(const CompetingLoad&) = delete;
    CompetingLoad& operator=(const CompetingLoad&) = delete;
    [[nodiscard]] std::size_t threads() const noexcept { return threads_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    std::vector<std::thread> threads_;
};

// --- The program's parts, as main.cpp makes them

// Members go in reverse order: the shell and its windows, then the model.
struct Program {
    testing::FakeServer server;
    std::unique_ptr<TessaryModel> model;
    bench::SilentDialogs dialogs;
    bench::SilentDesktop desktop;
    std::unique_ptr<AppShell> shell;
    // Whether no queued file was reading when the queue last changed; unknown after a change.
    mutable std::optional<bool> noneReading_;

    // The model's folders go in the given one, which outlives the program.
    explicit Program(const fs::path& folder) {
        ModelBench::application();
        design::installDesign();
        // No TMDB key (no lookups), and the web addresses the model knows on 127.0.0.1.
        TessaryModelSetup setup = ModelBench::setupIn(folder);
        setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")};
        setup.skipDBBaseURL = server.url("/");
        model = std::make_unique<TessaryModel>(setup);
        while (model->runningWorkCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        AppShellSetup shellSetup;
        TessaryModel& theModel = *model;
        shellSetup.makeMainWindow = [this, &theModel] { return makeAppMainWindow(theModel, dialogs, desktop); };
        shellSetup.makeSendToPlexWindow = [&theModel] { return new SendToPlexWindow(theModel); };
        shellSetup.makeSettingsWindow = [this, &theModel] {
            auto* window = new settings::SettingsWindow(theModel, desktop);
            window->setPlexTab(new PlexSettingsTab(theModel, dialogs));
            return window;
        };
        shellSetup.trayAvailable = [] { return false; };
        shell = std::make_unique<AppShell>(*model, dialogs, desktop, std::move(shellSetup));
        // Any change of the queue may start or end a file's read; the queue tells
        // each one, after its row signals, as queueChanged.
        QObject::connect(&model->queue(), &FileQueue::queueChanged, [this] { noneReading_.reset(); });
    }

    ~Program() {
        shell.reset();
        // Whatever the model still runs ends before it goes.
        const auto until = Clock::now() + 60s;
        while (model->runningWorkCount() > 0 && Clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        model.reset();
    }

    [[nodiscard]] MainWindow* window() const {
        const auto windows = shell->mainWindows();
        return windows.empty() ? nullptr : qobject_cast<MainWindow*>(windows.front());
    }

    [[nodiscard]] std::optional<UUID> idOf(const fs::path& path) const {
        for (const auto& item : model->items()) {
            if (item.url == path) return item.id;
        }
        return std::nullopt;
    }

    // Nothing left to do: every file read, no work or preview build running, no save.
    [[nodiscard]] bool idle() const {
        if (model->runningWorkCount() != 0 || !model->previewsBuilding().empty() || model->isWritingBatch()) {
            return false;
        }
        // The queue is walked again only once it changed: asked every tick, a walk
        // of 2,000 files whose memory had gone cold (a scroll's seconds untouched)
        // cost the tick's turn 13 to 19 ms here, counted as the program's.
        if (!noneReading_) {
            noneReading_ = std::ranges::none_of(
                model->items(), [](const auto& item) { return item.status == QueuedFileStatus::reading; });
        }
        return *noneReading_;
    }

    // Whether the window still has work it told of: an inspector pane whose cards
    // are still being made or whose refresh (a preview's pause) is still to start.
    [[nodiscard]] bool windowAwaits() const {
        const MainWindow* shown = window();
        if (shown == nullptr) return false;
        return std::ranges::any_of(shown->findChildren<InspectorPane*>(), [](const InspectorPane* pane) {
            return !pane->cardsComplete() || pane->refreshPending();
        });
    }
};

// --- The measurement

struct Phase {
    std::string name;
    std::vector<double> gaps; // ms
    bool finished = false;
    // From the phase's start to the window's rest (or the cap).
    double seconds = 0;
    // The main thread's CPU time over the same span.
    double cpuSeconds = 0;
    // From the phase's milestone (when it has one) to the window's rest.
    std::optional<double> tailSeconds;
    // The most threads the process had at one of the phase's ticks.
    std::size_t peakThreads = 0;
    // The main thread's own CPU from one tick to the next: the longest, and how
    // many were over turnCPUBoundMs.
    double longestTurnCPUMs = 0;
    std::size_t turnsOverBound = 0;

    [[nodiscard]] double cpuShare() const { return seconds > 0 ? cpuSeconds / seconds : 0; }

    [[nodiscard]] double longest() const { return gaps.empty() ? 0 : *std::ranges::max_element(gaps); }
    [[nodiscard]] std::size_t over(double limit) const {
        return static_cast<std::size_t>(std::ranges::count_if(gaps, [&](double gap) { return gap > limit; }));
    }
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string summaryLine(const Phase& phase) {
    char tail[32] = "-";
    if (phase.tailSeconds) std::snprintf(tail, sizeof tail, "%.2f", *phase.tailSeconds);
    char line[280];
    std::snprintf(line, sizeof line, "%-11s %9.1f %9.1f %7zu %9.1f %8.2f %6.1f %9.1f %6zu %8s %7zu  %s",
                  phase.name.c_str(), phase.longest(), percentile(phase.gaps, 0.99), phase.over(stallMs),
                  phase.seconds, phase.cpuSeconds, 100 * phase.cpuShare(), phase.longestTurnCPUMs,
                  phase.turnsOverBound, tail, phase.peakThreads, phase.finished ? "yes" : "did not finish");
    return line;
}

// Ends the program when the main thread stays away past a phase's cap and
// watchdogGrace more: a single stall the caps cannot cut short.
class Watchdog {
public:
    // The folder is removed when it gives up.
    explicit Watchdog(fs::path scratch) : scratch_(std::move(scratch)), thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Each tick: the running phase's longest gap and stalls so far.
    void beat(double longest, std::size_t stalls) {
        lastBeat_.store(Clock::now().time_since_epoch().count());
        longest_.store(longest);
        stalls_.store(stalls);
    }
    void phaseStarted(const std::string& name, Clock::duration cap) {
        const std::lock_guard lock(mutex_);
        phase_ = name;
        deadline_ = Clock::now() + cap + watchdogGrace;
        beat(0, 0);
    }
    void phaseEnded(const std::string& line) {
        const std::lock_guard lock(mutex_);
        finished_.push_back(line);
        deadline_.reset();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, 1s, [this] { return ending_; })) {
            const auto now = Clock::now();
            const auto lastBeat = Clock::time_point(Clock::duration(lastBeat_.load()));
            if (!deadline_ || now < *deadline_) continue;
            const double away = milliseconds(now - lastBeat);
            std::fprintf(stderr,
                         "MainLoopStall: phase \"%s\" did not finish: its cap is long past and the main thread has "
                         "been away for %.0f s. Giving up.\nFinished phases:\n",
                         phase_.c_str(), away / 1000);
            for (const auto& line : finished_) std::fprintf(stderr, "%s\n", line.c_str());
            std::fprintf(stderr, "%-11s %9.1f %9s %7zu   (longest: the stall under way)\n", phase_.c_str(),
                         std::max(away, longest_.load()), "-", stalls_.load() + 1);
            std::error_code ignored;
            fs::remove_all(scratch_, ignored);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    fs::path scratch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::string phase_;
    std::optional<Clock::time_point> deadline_;
    std::vector<std::string> finished_;
    std::atomic<Clock::rep> lastBeat_{Clock::now().time_since_epoch().count()};
    std::atomic<double> longest_{0};
    std::atomic<std::size_t> stalls_{0};
    std::thread thread_;
};

class Meter {
public:
    // awaits: whether the window still has work it told of.
    Meter(Watchdog& watchdog, std::function<bool()> awaits) : watchdog_(watchdog), awaits_(std::move(awaits)) {
        if (const char* path = std::getenv("TESSARY_STALL_LOG")) log_.open(path, std::ios::trunc);
        if (const char* ms = std::getenv("TESSARY_STALL_LOG_MS")) logOverMs_ = std::atof(ms);
    }

    // Posts start, then runs the event loop, ticking every millisecond, until
    // done() holds and the window has been at rest for the quiet tail, or the cap
    // has passed. A milestone, when given, is the moment the phase's own work
    // ends (the last file saved); the time from it to the rest is the tail.
    Phase run(const std::string& name, Clock::duration cap, const std::function<void()>& start,
              const std::function<bool()>& done, const std::function<bool()>& milestone = {}) {
        Phase phase{.name = name};
        phase.gaps.reserve(1 << 20);
        cap = std::chrono::duration_cast<Clock::duration>(cap * capScale());
        watchdog_.phaseStarted(name, cap);
        bench::WorkSeen work;
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        const auto begin = Clock::now();
        const double cpuBegin = bench::threadCPUSeconds();
        auto last = begin;
        double cpuLast = cpuBegin;
        // The last tick at which the window was not at rest, and the CPU time then.
        auto busy = begin;
        double cpuBusy = cpuBegin;
        std::optional<Clock::time_point> reached;
        bool started = false;
        double longest = 0;
        std::size_t stalls = 0;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            const auto now = Clock::now();
            const double cpuNow = bench::threadCPUSeconds();
            const double gap = milliseconds(now - last);
            const double turnCPU = 1000 * (cpuNow - cpuLast);
            cpuLast = cpuNow;
            phase.longestTurnCPUMs = std::max(phase.longestTurnCPUMs, turnCPU);
            if (turnCPU > turnCPUBoundMs) ++phase.turnsOverBound;
            phase.gaps.push_back(gap);
            longest = std::max(longest, gap);
            if (gap > stallMs) ++stalls;
            watchdog_.beat(longest, stalls);
            if (gap > logOverMs_ && log_.is_open()) {
                log_ << name << ' ' << std::chrono::nanoseconds(last.time_since_epoch()).count() << ' '
                     << std::chrono::nanoseconds(now.time_since_epoch()).count() << ' ' << gap << ' '
                     << milliseconds(last - begin) << ' ' << turnCPU << '\n';
            }
            last = now;
            phase.peakThreads = std::max(phase.peakThreads, threads_.now());
            if (!started) return;
            if (milestone && !reached && milestone()) reached = now;
            const bool worked = work.take() > 0;
            if (worked || !done() || awaits_()) {
                busy = now;
                cpuBusy = bench::threadCPUSeconds();
            } else if (now - busy >= quietTail) {
                phase.finished = true;
                loop.quit();
            }
            if (now - begin > cap) {
                busy = now;
                cpuBusy = bench::threadCPUSeconds();
                loop.quit();
            }
        });
        QTimer::singleShot(0, &loop, [&] {
            started = true;
            start();
        });
        tick.start();
        loop.exec();
        tick.stop();
        if (log_.is_open()) {
            log_ << "# phase " << name << ' ' << std::chrono::nanoseconds(begin.time_since_epoch()).count() << ' '
                 << std::chrono::nanoseconds(busy.time_since_epoch()).count() << '\n';
        }
        phase.seconds = std::chrono::duration<double>(busy - begin).count();
        phase.cpuSeconds = cpuBusy - cpuBegin;
        if (reached) phase.tailSeconds = std::chrono::duration<double>(std::max(busy, *reached) - *reached).count();
        if (log_.is_open()) log_.flush();
        watchdog_.phaseEnded(summaryLine(phase));
        return phase;
    }

private:
    Watchdog& watchdog_;
    std::function<bool()> awaits_;
    std::ofstream log_;
    double logOverMs_ = stallMs;
    ThreadCount threads_;
};

void report(benchmark::State& state, const std::vector<Phase>& phases) {
    std::vector<double> all;
    std::size_t allOver = 0;
    double allLongest = 0;
    double allTurnCPU = 0;
    std::size_t peakThreads = 0;
    std::fprintf(stderr,
                 "\nMain-loop stalls (gaps between 1-ms ticks, ms)%s\n%-11s %9s %9s %7s %9s %8s %6s %9s %6s %8s %7s  "
                 "%s\n",
                 competingLoad() ? ", beside a competing load" : "", "phase", "longest", "p99", ">50ms", "seconds",
                 "cpu_s", "cpu%", "turn_cpu", ">10ms", "tail_s", "threads", "finished");
    for (const auto& phase : phases) {
        state.counters[phase.name + "_max_ms"] = phase.longest();
        state.counters[phase.name + "_p99_ms"] = percentile(phase.gaps, 0.99);
        state.counters[phase.name + "_over50"] = static_cast<double>(phase.over(stallMs));
        state.counters[phase.name + "_s"] = phase.seconds;
        state.counters[phase.name + "_cpu_s"] = phase.cpuSeconds;
        state.counters[phase.name + "_cpu_pct"] = 100 * phase.cpuShare();
        if (phase.tailSeconds) state.counters[phase.name + "_tail_s"] = *phase.tailSeconds;
        state.counters[phase.name + "_threads"] = static_cast<double>(phase.peakThreads);
        state.counters[phase.name + "_turn_cpu_ms"] = phase.longestTurnCPUMs;
        state.counters[phase.name + "_turns_over10"] = static_cast<double>(phase.turnsOverBound);
        state.counters[phase.name + "_done"] = phase.finished ? 1 : 0;
        std::fprintf(stderr, "%s\n", summaryLine(phase).c_str());
        all.insert(all.end(), phase.gaps.begin(), phase.gaps.end());
        allOver += phase.over(stallMs);
        allLongest = std::max(allLongest, phase.longest());
        peakThreads = std::max(peakThreads, phase.peakThreads);
        allTurnCPU = std::max(allTurnCPU, phase.longestTurnCPUMs);
    }
    const double allP99 = percentile(all, 0.99);
    state.counters["all_max_ms"] = allLongest;
    state.counters["all_p99_ms"] = allP99;
    state.counters["all_over50"] = static_cast<double>(allOver);
    state.counters["peak_threads"] = static_cast<double>(peakThreads);
    state.counters["all_turn_cpu_ms"] = allTurnCPU;
    std::fprintf(stderr, "%-11s %9.1f %9.1f %7zu %9s %8s %6s %9.1f %6s %8s %7zu\n\n", "overall", allLongest, allP99,
                 allOver, "", "", "", allTurnCPU, "", "", peakThreads);
}

void mainLoopStalls(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto made = Clock::now();
        const Library library;
        state.counters["files"] = static_cast<double>(Library::fileCount);
        state.counters["make_files_s"] = std::chrono::duration<double>(Clock::now() - made).count();
        Program program(library.scratch() / "model");
        Watchdog watchdog(library.scratch());
        Meter meter(watchdog, [&program] { return program.windowAwaits(); });
        // The window as a launch without files opens it, then, once it is at rest
        // as a user finds it, the files as a later launch hands them over.
        program.shell->openFiles({});
        {
            bench::WorkSeen work;
            auto quietSince = Clock::now();
            for (const auto giveUp = quietSince + 30s; Clock::now() - quietSince < quietTail && Clock::now() < giveUp;) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (work.take() > 0) quietSince = Clock::now();
                std::this_thread::sleep_for(1ms);
            }
        }
        MainWindow* window = program.window();
        if (window == nullptr) {
            state.SkipWithError("no main window");
            return;
        }
        state.ResumeTiming();

        std::vector<Phase> phases;
        TessaryModel& model = *program.model;

        const auto measure = [&](const std::string& name, Clock::duration cap, const std::function<void()>& start,
                                 const std::function<bool()>& done, const std::function<bool()>& milestone = {}) {
            if (!skipped(name)) phases.push_back(meter.run(name, cap, start, done, milestone));
        };
        std::optional<CompetingLoad> load;
        if (competingLoad()) {
            load.emplace();
            state.counters["load_threads"] = static_cast<double>(load->threads());
        }

        // 1. The queue is added and read.
        measure(
            "add", 5min, [&] { program.shell->openFiles({library.root()}); },
            [&] { return model.items().size() == Library::fileCount && program.idle(); });

        // 2. The file list, scrolled through from top to bottom, half a page every 16 ms.
        FileListView* list = window->findChild<FileListView*>();
        QTimer scroller;
        scroller.setInterval(16);
        QObject::connect(&scroller, &QTimer::timeout, [&] {
            QScrollBar* bar = list->verticalScrollBar();
            if (bar->value() >= bar->maximum()) {
                scroller.stop();
                return;
            }
            bar->setValue(bar->value() + std::max(1, bar->pageStep() / 2));
        });
        measure(
            "scroll", 2min,
            [&] {
                list->verticalScrollBar()->setValue(0);
                scroller.start();
            },
            [&] { return !scroller.isActive() && program.idle(); });
        scroller.stop();

        // 3. The big files selected as a click on their rows does, the inspector showing each.
        const auto select = [&](const fs::path& path) {
            const auto id = program.idOf(path);
            return std::pair{[&program, list, id] {
                                 if (!id) return;
                                 const int row = list->listModel()->rowOf(*id);
                                 list->scrollTo(list->listModel()->index(row));
                                 list->activate(row, FileListDelegate::Part::row);
                             },
                             [&program, window, id] {
                                 // Looked for, not asked for: asking shows the file at once.
                                 const auto* pane = window->findChild<InspectorPane*>();
                                 return id && pane != nullptr && pane->fileID() == *id && program.idle();
                             }};
        };
        const auto [selectLarge, largeShown] = select(library.large().path);
        measure("select20k", 3min, selectLarge, largeShown);
        const auto [selectBig, bigShown] = select(library.big().path);
        measure("select160k", 5min, selectBig, bigShown);

        // 4. One chapter of the big file renamed, as its field in the chapters card commits a keystroke.
        const auto bigID = program.idOf(library.big().path);
        measure(
            "rename", 3min,
            [&] {
                if (bigID) model.setChapterName("The Renamed Chapter", 80'000, *bigID);
            },
            [&] { return program.idle(); });

        // 5. "Save 2,000 Files", the writes on worker threads; its milestone is the
        // batch's end, after the last file's outcome.
        QAction* save = window->findChild<QAction*>(QStringLiteral("save"));
        bool batchSeen = false;
        measure(
            "save", 5min, [&] { save->trigger(); }, [&] { return program.idle() && !model.hasBatchTask(); },
            [&] {
                batchSeen = batchSeen || model.isWritingBatch();
                return batchSeen && !model.isWritingBatch();
            });
        load.reset();
        state.counters["saved"] = static_cast<double>(
            std::ranges::count(model.items(), QueuedFileStatus::finished, &QueuedFileItem::status));
        state.counters["failed"] = static_cast<double>(
            std::ranges::count(model.items(), QueuedFileStatus::failed, &QueuedFileItem::status));
        state.counters["requests"] = static_cast<double>(program.server.requests().size());
        // The two big files as the model read them.
        for (const auto& [file, counter] : {std::pair{&library.big(), "big_chapters"},
                                            std::pair{&library.large(), "large_chapters"}}) {
            const auto id = program.idOf(file->path);
            const auto found = id ? std::ranges::find(model.items(), *id, &QueuedFileItem::id) : model.items().end();
            state.counters[counter] = found != model.items().end() && found->parsedMKV
                                          ? static_cast<double>(found->parsedMKV->chapters.count)
                                          : -1;
        }
        for (const auto& item : model.items()) {
            if (item.status == QueuedFileStatus::failed) {
                std::fprintf(stderr, "Failed: %s: %s (%s)\n", item.url.filename().c_str(),
                             item.errorTitle.value_or("").c_str(), item.errorTechnicalDetails.value_or("").c_str());
            }
        }

        state.PauseTiming();
        report(state, phases);
        if (model.isWritingBatch()) {
            model.stopBatch();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(mainLoopStalls)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

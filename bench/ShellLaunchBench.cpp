// Launch to first window mapped, on a virtual X display: the program against a
// bare Qt Widgets window, in pairs. Each launch gets a fresh home, runtime and config
// folder and no session bus, so nothing outside the benchmark is read or reached.
// Beside the wall clock, the child's CPU time and page faults up to the map are counted.
#include "BenchFiles.hpp"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// One Xvfb for the whole benchmark program, and a connection watching the root
// window for windows being mapped.
struct VirtualDisplay {
    pid_t server = -1;
    std::string name;
    xcb_connection_t* connection = nullptr;

    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        server = fork();
        if (server == 0) {
            dup2(fds[1], 3);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[16] = {};
        const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (got <= 0) {
            return;
        }
        name = ":" + std::to_string(std::atoi(buffer));
        connection = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(connection) != 0) {
            xcb_disconnect(connection);
            connection = nullptr;
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    ~VirtualDisplay() {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    // Blocks until a top-level window is mapped.
    void waitForMap() const {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(event);
            if (mapped) {
                return;
            }
        }
    }
    void drain() const {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            std::free(event);
        }
    }
};

VirtualDisplay& display() {
    static VirtualDisplay instance;
    return instance;
}

pid_t launch(const std::string& program, const std::filesystem::path& home) {
    std::vector<std::string> variables{
        "DISPLAY=" + display().name,
        "QT_QPA_PLATFORM=xcb",
        "HOME=" + home.string(),
        "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string(),
        "PATH=/usr/bin:/bin",
    };
    std::vector<char*> environment;
    for (std::string& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    std::string path = program;
    char* arguments[] = {path.data(), nullptr};
    pid_t child = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The child's CPU time (user and system, milliseconds) and minor page faults so
// far, from /proc: measures that a loaded machine does not stretch as it does the wall clock.
struct ChildCost {
    double cpuMilliseconds = 0;
    double minorFaults = 0;
};

ChildCost costOf(pid_t child) {
    std::ifstream file("/proc/" + std::to_string(child) + "/stat");
    std::string line;
    std::getline(file, line);
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) {
        return {};
    }
    // Fields after the command name, from the state (field 3): minflt is 10, utime 14, stime 15.
    std::istringstream fields(line.substr(end + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) {
        values.push_back(value);
    }
    if (values.size() < 13) {
        return {};
    }
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    return {.cpuMilliseconds = (std::stod(values[11]) + std::stod(values[12])) * 1000.0 / tick,
            .minorFaults = std::stod(values[7])};
}

// One launch to its first window mapped: the wall clock from the spawn, and the
// child's own cost up to then.
struct Launch {
    double milliseconds = 0;
    ChildCost cost;
};

Launch launchOnce(const std::string& program, const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    display().drain();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = launch(program, home);
    display().waitForMap();
    const auto end = std::chrono::steady_clock::now();
    Launch result{.milliseconds = std::chrono::duration<double, std::milli>(end - start).count(),
                  .cost = costOf(child)};
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return result;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The program and the bare window launched in turns (which goes first alternates),
// so that a machine busy for a while slows both alike; the figures are medians.
// The iteration time is the program's launch.
void BM_LaunchToFirstWindow_PairedWithBareWindow(benchmark::State& state) {
    if (display().connection == nullptr) {
        state.SkipWithError("no virtual display (Xvfb)");
        return;
    }
    const tessary::BenchFiles::TemporaryFolder temporary;
    int round = 0;
    std::vector<double> ours, bare, ratios, oursCPU, bareCPU, oursFaults, bareFaults;
    for (auto _ : state) {
        const std::filesystem::path home = temporary.path() / std::to_string(round);
        const bool oursFirst = round % 2 == 0;
        ++round;
        Launch program;
        Launch baseline;
        if (oursFirst) {
            program = launchOnce(TESSARY_BENCH_PROGRAM, home / "program");
            baseline = launchOnce(TESSARY_BENCH_BARE_WINDOW, home / "bare");
        } else {
            baseline = launchOnce(TESSARY_BENCH_BARE_WINDOW, home / "bare");
            program = launchOnce(TESSARY_BENCH_PROGRAM, home / "program");
        }
        state.SetIterationTime(program.milliseconds / 1000.0);
        ours.push_back(program.milliseconds);
        bare.push_back(baseline.milliseconds);
        ratios.push_back(program.milliseconds / baseline.milliseconds);
        oursCPU.push_back(program.cost.cpuMilliseconds);
        bareCPU.push_back(baseline.cost.cpuMilliseconds);
        oursFaults.push_back(program.cost.minorFaults);
        bareFaults.push_back(baseline.cost.minorFaults);
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(ratios);
    state.counters["ours_cpu_ms"] = median(oursCPU);
    state.counters["bare_cpu_ms"] = median(bareCPU);
    state.counters["ours_faults"] = median(oursFaults);
    state.counters["bare_faults"] = median(bareFaults);
}

BENCHMARK(BM_LaunchToFirstWindow_PairedWithBareWindow)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();

} // namespace

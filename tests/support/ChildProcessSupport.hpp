#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

// Forked children of the tests that need another process: a write killed in
// the middle, or one held at a point while another process looks at its files.
namespace tessary::ChildProcessSupport {

[[noreturn]] inline void dieNow() {
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
}

// How a child ran: killed, or ended with this exit status.
struct Ending {
    bool killed = false;
    int status = 0;
};

// Whether every other thread of the process is asleep in a call that waits (an
// idle pool worker of a library, say), so that none is inside the allocator.
inline bool othersAsleep() {
    const std::string self = std::to_string(::gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        // A thread that ended meanwhile has nothing to read.
        if (!std::getline(stat, line)) continue;
        const auto name = line.rfind(')');
        if (name == std::string::npos || name + 2 >= line.size()) return false;
        if (line[name + 2] != 'S') return false;
    }
    return true;
}

// A fork copies one thread and every lock as it stood: a child forked while
// another thread was inside the allocator (a library's worker freeing a
// finished job's buffers) waits for that lock for ever. So the fork waits
// until the others have been asleep for two looks in a row, for a minute at
// most.
inline void awaitQuietThreads() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int quiet = 0;
    while (quiet < 2 && std::chrono::steady_clock::now() < deadline) {
        quiet = othersAsleep() ? quiet + 1 : 0;
        if (quiet < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Starts the body in a forked child, which ends with 0 when the body returns
// and 1 when it throws. The child never returns into the test.
inline pid_t start(const std::function<void()>& body) {
    awaitQuietThreads();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int status = 0;
        try {
            body();
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    return child;
}

inline Ending waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return {.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
            .status = WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

inline Ending inChild(const std::function<void()>& body) { return waitFor(start(body)); }

// A one-shot signal from one process to another over a pipe. Made before the
// fork, so that both sides hold it.
class Signal {
public:
    Signal() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    }
    ~Signal() {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void give() const {
        const char byte = 1;
        while (::write(ends_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

    // Whether the signal came within the time; a test that went wrong ends
    // instead of hanging.
    [[nodiscard]] bool await(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
        pollfd ready{.fd = ends_[0], .events = POLLIN, .revents = 0};
        int result = 0;
        do {
            result = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        } while (result < 0 && errno == EINTR);
        if (result <= 0) return false;
        char byte = 0;
        return ::read(ends_[0], &byte, 1) == 1;
    }

private:
    int ends_[2] = {-1, -1};
};

} // namespace tessary::ChildProcessSupport

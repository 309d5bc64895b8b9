/*
 * Runs a command-line program to its end through posix_spawnp and hands back its exit status with
 * the text of both output streams. run points the child's standard output and standard error at
 * two pipes, closes the parent's copies of the write ends, drains both pipes until they close and
 * only then collects the child's status. jpegSize is built on run and reads a picture's size from
 * the header that djpeg prints.
 */
#include "support/ExternalTool.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

extern char** environ;

namespace tessary::ExternalTool {
namespace {

std::runtime_error failure(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

// Closes its descriptor when it goes out of scope.
struct Descriptor {
    // -1 means nothing is held, so reset may run twice, as it does for the write ends that run
    // closes early.
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct Pipe {
    Descriptor read, write;
    Pipe() {
        int fds[2];
        // O_CLOEXEC keeps these descriptors out of the spawned program; the copies made by adddup2
        // lack the flag and stay open there.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw failure("cannot make a pipe", errno);
        read.fd = fds[0];
        write.fd = fds[1];
    }
};

// Reads both pipes until the program closes them; reading one to its end first
// could leave the program blocked writing the other.
void drain(Descriptor& out, std::string& outText, Descriptor& err, std::string& errText) {
    char buffer[4096];
    while (out.fd >= 0 || err.fd >= 0) {
        // poll skips a negative descriptor and sets its revents to 0, so a stream that has ended
        // takes no further part.
        pollfd fds[2] = {{out.fd, POLLIN, 0}, {err.fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw failure("cannot wait for output", errno);
        }
        for (auto [descriptor, text, polled] : {std::tuple{&out, &outText, fds[0]}, std::tuple{&err, &errText, fds[1]}}) {
            // Tests for any event, not just POLLIN: a closed pipe may report POLLHUP alone, and
            // the read must still happen to see the end and reset the descriptor.
            if (descriptor->fd < 0 || polled.revents == 0) continue;
            const ssize_t count = ::read(descriptor->fd, buffer, sizeof buffer);
            if (count > 0) text->append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || errno != EINTR) descriptor->reset();
        }
    }
}

} // namespace

Result run(const std::string& program, const std::vector<std::string>& arguments) {
    Pipe out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write.fd, STDERR_FILENO);

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself instead of setting errno.
    if (spawned != 0)
        throw failure("cannot run " + program + " (is it installed? scripts/setup installs the test tools)", spawned);

    // While the parent keeps a write end open, the read end never reaches its end and drain would
    // not return.
    out.write.reset();
    err.write.reset();
    Result result{.exitStatus = -1, .output = {}, .errors = {}};
    drain(out.read, result.output, err.read, result.errors);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw failure("cannot wait for " + program, errno);
    }
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::pair<int, int> jpegSize(const std::filesystem::path& file) {
    const Result decoded = run("djpeg", {"-pnm", file.string()});
    if (decoded.exitStatus != 0) return {-1, -1};
    // The PNM header: a magic word, then the width and the height.
    std::istringstream header(decoded.output);
    std::string magic;
    // An output starting "P6", "640 480" gives {640, 480}.
    int width = -1, height = -1;
    header >> magic >> width >> height;
    return {width, height};
}

} // namespace tessary::ExternalTool

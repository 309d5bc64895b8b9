/*
 * Carries SIGTERM and SIGINT from the signal handler into the event loop through a non-blocking
 * pipe. The pipe is global because a handler receives no object. It must exist before the handlers
 * are installed and outlast them, which sets the order in the constructor and destructor.
 */
#include "widgets/shell/TerminationSignals.hpp"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tessary {
namespace {

int pipeEnds[2] = {-1, -1};

// Runs in the middle of arbitrary code, so it makes one async-signal-safe call and restores the
// errno that code may be about to read.
extern "C" void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // Default handling returns first, so no handler writes to a closed pipe.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    delete notifier_;
    for (int& end : pipeEnds) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

void TerminationSignals::drain() {
    char bytes[64];
    bool any = false;
    // Empties the pipe, so several signals waiting together are reported once.
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        any = true;
    }
    if (any) {
        emit terminationRequested();
    }
}

} // namespace tessary

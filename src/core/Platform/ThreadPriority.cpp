#include "Platform/ThreadPriority.hpp"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace tessary::ThreadPriority {

namespace {

// With PRIO_PROCESS, a thread's id names that thread alone, and the process id
// its first thread: the window's.
int nicenessOf(id_t thread) noexcept {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, thread);
    return errno == 0 ? value : 0;
}

} // namespace

int niceness() noexcept { return nicenessOf(static_cast<id_t>(gettid())); }

void becomeBackground() noexcept {
    // Measured from the first thread, so that a thread started by a background
    // thread (which inherits its niceness) is not pushed further down.
    const int wanted = std::min(nicenessOf(static_cast<id_t>(getpid())) + backgroundNiceness, 19);
    if (niceness() < wanted) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), wanted);
}

} // namespace tessary::ThreadPriority

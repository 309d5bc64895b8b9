#include "model/WorkerPriority.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tessary::WorkerPriority {

void lowerThisThread() noexcept {
    thread_local bool lowered = false;
    if (std::exchange(lowered, true)) return;
    const int nice = niceOfThisThread();
    // A thread's id names it alone for setpriority: the process's other threads keep theirs.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice + backgroundSteps);
}

int niceOfThisThread() noexcept {
    // -1 is also a nice value: errno tells a failure apart.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return errno == 0 ? nice : 0;
}

} // namespace tessary::WorkerPriority

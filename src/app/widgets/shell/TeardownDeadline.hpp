#pragma once

#include <chrono>
#include <thread>

namespace tessary {

// A bound on the program's teardown, once its event loop has ended. The
// destructors stop every worker and wait for it; a worker blocked where no stop
// reaches (a keyring call over a bus that never answers, a read from a drive
// that hangs) would hold the quit for as long. Past the bound the process ends
// with the loop's status, without those waits. Nothing is saved then: a quit
// waits for the file being saved before the loop ends, and what is left is
// reading, asking, or a recovery that the next launch takes up again, as after a
// crash.
class TeardownDeadline {
public:
    TeardownDeadline() = default;
    // The teardown got this far: the bound no longer applies.
    ~TeardownDeadline() = default;
    TeardownDeadline(const TeardownDeadline&) = delete;
    TeardownDeadline& operator=(const TeardownDeadline&) = delete;

    // From now on, the process ends with `status` once `bound` has passed.
    void start(int status, std::chrono::milliseconds bound);

private:
    std::jthread watch_;
};

} // namespace tessary

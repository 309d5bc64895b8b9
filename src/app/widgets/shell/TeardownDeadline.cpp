#include "widgets/shell/TeardownDeadline.hpp"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace tessary {

void TeardownDeadline::start(int status, std::chrono::milliseconds bound) {
    // The thread's stop (this object's end) is the only thing it waits for.
    watch_ = std::jthread([status, bound](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait_for(lock, stop, bound, [] { return false; });
        if (!stop.stop_requested()) {
            std::_Exit(status);
        }
    });
}

} // namespace tessary

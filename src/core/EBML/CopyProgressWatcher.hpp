#pragma once

#include "Model/TagWriteProgress.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tessary {

// Reports the progress of a file copy that reports nothing itself, by polling the
// size of the growing copy on a thread of its own. The bar runs from 0 to the
// share; the byte count never goes back and never exceeds the total. Errors
// reading the size only skip a tick. The callback is called on the watcher's
// thread and must be safe to call from any thread; it must not destroy the watcher.
class CopyProgressWatcher {
public:
    static constexpr std::chrono::milliseconds defaultInterval{500};

    // Starts polling: the first look at the copy comes one interval from now.
    CopyProgressWatcher(std::filesystem::path destination, std::uint64_t totalBytes, double share,
                        TagWriteProgressCallback callback,
                        std::chrono::steady_clock::duration interval = defaultInterval);
    // Stops, as stop() does.
    ~CopyProgressWatcher();
    CopyProgressWatcher(const CopyProgressWatcher&) = delete;
    CopyProgressWatcher& operator=(const CopyProgressWatcher&) = delete;

    // Ends the polling. When it returns, the watcher reports nothing more: a look
    // under way finishes first, one not yet begun never happens.
    void stop();

private:
    void run(const std::stop_token& token);
    void tick();

    const std::filesystem::path destination_;
    const std::uint64_t totalBytes_;
    const double share_;
    const TagWriteProgressCallback callback_;
    const std::chrono::steady_clock::duration interval_;
    std::uint64_t lastDone_ = 0; // only touched on the watcher's thread

    // Only for waking the thread early; held neither across I/O nor callbacks.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_; // last: starts once everything above exists
};

} // namespace tessary

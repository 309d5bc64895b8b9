#pragma once

#include "Model/TagWriteProgress.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace tessary {

// Reports the progress of a file copy by looking, on a thread of its own, at how
// far the copy has come: a count the copy keeps, or the size of the growing copy.
// The bar runs from 0 to the share; the byte count never goes back and never
// exceeds the total. A look that cannot tell only skips a tick. The callback is
// called on the watcher's thread (and once more by stop()) and must be safe to
// call from any thread; it must not destroy the watcher.
class CopyProgressWatcher {
public:
    static constexpr std::chrono::milliseconds defaultInterval{500};

    // The bytes copied so far, or absent when they cannot be told this time.
    // Called on the watcher's thread.
    using Measure = std::function<std::optional<std::uint64_t>()>;

    // Starts polling: the first look at the copy comes one interval from now.
    CopyProgressWatcher(Measure copied, std::uint64_t totalBytes, double share, TagWriteProgressCallback callback,
                        std::chrono::steady_clock::duration interval = defaultInterval);
    // Follows the size of the file at destination.
    CopyProgressWatcher(const std::filesystem::path& destination, std::uint64_t totalBytes, double share,
                        TagWriteProgressCallback callback,
                        std::chrono::steady_clock::duration interval = defaultInterval);
    // Stops, as stop() does.
    ~CopyProgressWatcher();
    CopyProgressWatcher(const CopyProgressWatcher&) = delete;
    CopyProgressWatcher& operator=(const CopyProgressWatcher&) = delete;

    // Ends the polling with one last look, so that a finished copy ends its bar
    // at the total. When it returns, the watcher reports nothing more: a look
    // under way finishes first, one not yet begun never happens.
    void stop();

private:
    void run(const std::stop_token& token);
    void tick();

    const Measure measure_;
    const std::uint64_t totalBytes_;
    const double share_;
    const TagWriteProgressCallback callback_;
    const std::chrono::steady_clock::duration interval_;
    // Touched on the watcher's thread, and by stop() once that thread has ended.
    std::uint64_t lastDone_ = 0;
    std::atomic<bool> stopped_ = false; // the last look is taken once

    // Only for waking the thread early; held neither across I/O nor callbacks.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_; // last: starts once everything above exists
};

} // namespace tessary

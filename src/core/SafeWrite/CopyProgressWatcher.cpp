/*
 * Polls how far a copy has come from a separate thread and reports each advance. run() sleeps
 * until a deadline or a stop request and calls tick(), which measures, clamps and reports. stop()
 * ends the thread first and then ticks once itself, so lastDone_ is never touched by two threads
 * at once and needs no lock.
 */
#include "SafeWrite/CopyProgressWatcher.hpp"

#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"

#include <algorithm>
#include <utility>

namespace tessary {

CopyProgressWatcher::CopyProgressWatcher(Measure copied, std::uint64_t totalBytes, double share,
                                         TagWriteProgressCallback callback,
                                         std::chrono::steady_clock::duration interval)
    : measure_(std::move(copied)),
      totalBytes_(totalBytes),
      share_(share),
      callback_(std::move(callback)),
      interval_(interval),
      thread_([this](const std::stop_token& token) { run(token); }) {}

CopyProgressWatcher::CopyProgressWatcher(const std::filesystem::path& destination, std::uint64_t totalBytes,
                                         double share, TagWriteProgressCallback callback,
                                         std::chrono::steady_clock::duration interval)
    : CopyProgressWatcher(
          [destination]() -> std::optional<std::uint64_t> {
              // The destination may not exist yet when the first look comes; that look is skipped.
              try {
                  return FileSystemCalls::status(destination).size;
              } catch (const FileError&) {
                  return std::nullopt;
              }
          },
          totalBytes, share, std::move(callback), interval) {}

CopyProgressWatcher::~CopyProgressWatcher() { stop(); }

void CopyProgressWatcher::stop() {
    // Only the first caller takes the last look. Later calls, the destructor's included, just make
    // sure the thread has ended.
    const bool first = !stopped_.exchange(true);
    thread_.request_stop();
    // From inside a report the thread cannot wait for itself; it ends after that
    // report, which stands in for the last look.
    if (thread_.get_id() == std::this_thread::get_id()) return;
    if (thread_.joinable()) thread_.join();
    if (first) tick();
}

void CopyProgressWatcher::run(const std::stop_token& token) {
    auto deadline = std::chrono::steady_clock::now() + interval_;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // The predicate is constantly false, so a spurious wake-up goes back to sleep; only
            // the deadline or a stop request ends the wait.
            wake_.wait_until(lock, token, deadline, [] { return false; });
        }
        if (token.stop_requested()) return;
        tick();
        // A late tick is not made up for: the next one comes a whole interval later.
        deadline += interval_;
        const auto now = std::chrono::steady_clock::now();
        // At an interval of 500 ms, a tick due at 500 that ends at 1200 finds its next deadline,
        // 1000, already past and moves it to 1700. One that ends at 700 keeps 1000.
        if (deadline <= now) deadline = now + interval_;
    }
}

void CopyProgressWatcher::tick() {
    if (totalBytes_ == 0 || !callback_) return;
    const std::optional<std::uint64_t> copied = measure_();
    if (!copied) return;
    // A measure that falls back is held at the last reported count, and the check below then drops
    // the repeat.
    const std::uint64_t done = std::min(totalBytes_, std::max(lastDone_, *copied));
    if (done <= lastDone_) return;
    lastDone_ = done;
    const double fraction = share_ * static_cast<double>(done) / static_cast<double>(totalBytes_);
    callback_(TagWriteProgress(TagWriteProgress::Stage::copyingFile(), fraction, done, totalBytes_));
}

} // namespace tessary

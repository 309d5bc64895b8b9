/*
 * Throttles a copy's running byte count into progress reports. copied() remembers the highest
 * count and passes it on when the interval has run out; finish() passes on the remainder whatever
 * the clock says, then silences the object.
 */
#include "SafeWrite/CopyProgressPace.hpp"

#include <algorithm>
#include <utility>

namespace tessary {

// A negative interval becomes zero, since as an unsigned number it would be huge.
CopyProgressPace::CopyProgressPace(std::uint64_t totalBytes, double share, TagWriteProgressCallback callback,
                                   std::chrono::nanoseconds interval, WriteProgressEmitter::Clock clock)
    : totalBytes_(totalBytes),
      share_(share),
      callback_(std::move(callback)),
      interval_(static_cast<std::uint64_t>(std::max(interval, std::chrono::nanoseconds::zero()).count())),
      clock_(std::move(clock)),
      nextReport_(clock_() + interval_) {}

void CopyProgressPace::copied(std::uint64_t soFar) {
    // Stored before the time check, so finish() can report bytes that came in between reports.
    copied_ = std::max(copied_, soFar);
    if (finished_) return;
    const std::uint64_t now = clock_();
    if (now < nextReport_) return;
    // A late report is not made up for: the next one comes a whole interval later.
    nextReport_ = now + interval_;
    report();
}

void CopyProgressPace::finish() {
    if (std::exchange(finished_, true)) return;
    report();
}

void CopyProgressPace::report() {
    if (totalBytes_ == 0 || !callback_) return;
    const std::uint64_t done = std::min(totalBytes_, copied_);
    if (done <= lastDone_) return;
    lastDone_ = done;
    // With share 0.5, 50 of 200 bytes give 0.125.
    const double fraction = share_ * static_cast<double>(done) / static_cast<double>(totalBytes_);
    callback_(TagWriteProgress(TagWriteProgress::Stage::copyingFile(), fraction, done, totalBytes_));
}

} // namespace tessary

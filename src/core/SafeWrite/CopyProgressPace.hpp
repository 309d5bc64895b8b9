#pragma once

#include "Model/TagWriteProgress.hpp"
#include "SafeWrite/WriteProgressEmitter.hpp"

#include <chrono>
#include <cstdint>

namespace tessary {

// Reports the progress of a file copy from the copy's own count, which the
// copy tells it after each piece on its own thread: at most once an interval
// of its clock, the first report one interval after the start, so that a copy
// in many small pieces does not flood the callback, and once more when it
// finishes. The bar runs from 0 to the share; the byte count never goes back
// and never exceeds the total. The callback is called on the copying thread.
class CopyProgressPace {
public:
    static constexpr std::chrono::milliseconds defaultInterval{500};

    CopyProgressPace(std::uint64_t totalBytes, double share, TagWriteProgressCallback callback,
                     std::chrono::nanoseconds interval = defaultInterval,
                     WriteProgressEmitter::Clock clock = WriteProgressEmitter::uptimeNanoseconds);
    CopyProgressPace(const CopyProgressPace&) = delete;
    CopyProgressPace& operator=(const CopyProgressPace&) = delete;

    // The bytes copied so far.
    void copied(std::uint64_t soFar);
    // The last report, so that a finished copy ends its bar at what it copied;
    // nothing is reported after it.
    void finish();

private:
    void report();

    const std::uint64_t totalBytes_;
    const double share_;
    const TagWriteProgressCallback callback_;
    const std::uint64_t interval_; // nanoseconds, as the clock counts
    const WriteProgressEmitter::Clock clock_;
    std::uint64_t nextReport_;
    std::uint64_t copied_ = 0;
    std::uint64_t lastDone_ = 0;
    bool finished_ = false;
};

} // namespace tessary

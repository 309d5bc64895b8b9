#pragma once

#include "model/IntervalLimiter.hpp"

#include "Model/TagWriteProgress.hpp"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tessary {

// Carries one file write's progress reports from the writing threads to the
// thread of a context object (the model's main thread), newest only: a report
// costs the writer one short lock and one copy, at most one delivery job is
// queued or running at a time, and each delivery hands over only the newest
// report not yet delivered. Deliveries are at least the interval apart (a
// frame's time in the program, so the window redraws a write's progress at
// most once per frame however often the writer reports): a report within it
// waits on a precise timer for its end. After finish() nothing more is delivered.
class WriteProgressRelay final : public std::enable_shared_from_this<WriteProgressRelay> {
public:
    // Called on the context's thread, never with the relay's lock held; must not throw.
    using Deliver = std::function<void(const TagWriteProgress&)>;

    // The context must outlive every send (the writes run on the model's workers,
    // which its destructor joins); a job still queued when the context is
    // destroyed is dropped with it.
    [[nodiscard]] static std::shared_ptr<WriteProgressRelay> make(
        QObject& context, Deliver deliver, std::chrono::milliseconds interval = std::chrono::milliseconds(0));

    WriteProgressRelay(const WriteProgressRelay&) = delete;
    WriteProgressRelay& operator=(const WriteProgressRelay&) = delete;

    // Any thread, also several at once; never waits for the context's thread.
    void send(const TagWriteProgress& progress);
    // On the context's thread, once the write has returned or thrown: a report not
    // yet delivered is dropped, and so is every later one.
    void finish();

    // How many delivery jobs were started and how many have run to their end;
    // they differ by at most one (a job waiting for the interval's end counts as running).
    struct JobCounts {
        std::uint64_t started = 0;
        std::uint64_t ended = 0;
        bool operator==(const JobCounts&) const = default;
    };
    [[nodiscard]] JobCounts jobCounts() const;

private:
    WriteProgressRelay(QObject& context, Deliver deliver, std::chrono::milliseconds interval);
    void drainOnMain();

    struct State {
        std::optional<TagWriteProgress> latest; // newest report not yet delivered
        bool drainScheduled = false;            // a job is queued or running
        bool finished = false;
        JobCounts jobs;
    };

    mutable std::mutex mutex_;
    State state_;
    QObject* context_;
    const Deliver deliver_;
    // The deliveries, the write's start counting as one; the context's thread
    // alone uses it, once made.
    IntervalLimiter deliveries_;
};

} // namespace tessary

#include "model/WriteProgressRelay.hpp"

#include <QMetaObject>
#include <QTimer>

namespace tessary {

std::shared_ptr<WriteProgressRelay> WriteProgressRelay::make(QObject& context, Deliver deliver,
                                                             std::chrono::milliseconds interval) {
    return std::shared_ptr<WriteProgressRelay>(new WriteProgressRelay(context, std::move(deliver), interval));
}

WriteProgressRelay::WriteProgressRelay(QObject& context, Deliver deliver, std::chrono::milliseconds interval)
    : context_(&context), deliver_(std::move(deliver)), deliveries_(interval) {
    // The write's start counts as a delivery: a write shorter than the interval
    // shows no progress of its own, only its outcome.
    deliveries_.happened();
}

void WriteProgressRelay::send(const TagWriteProgress& progress) {
    {
        const std::lock_guard lock(mutex_);
        if (state_.finished) {
            return;
        }
        state_.latest = progress;
        if (state_.drainScheduled) {
            // The job queued or running takes this report.
            return;
        }
        state_.drainScheduled = true;
        ++state_.jobs.started;
    }
    // Posted outside the lock; the job keeps the relay alive until it has run.
    QMetaObject::invokeMethod(
        context_, [relay = shared_from_this()] { relay->drainOnMain(); }, Qt::QueuedConnection);
}

void WriteProgressRelay::drainOnMain() {
    std::unique_lock lock(mutex_);
    while (!state_.finished && state_.latest) {
        if (const auto wait = deliveries_.wait(); wait > std::chrono::milliseconds::zero()) {
            // The job goes on at the interval's end and takes whatever is newest then.
            lock.unlock();
            QTimer::singleShot(wait, Qt::PreciseTimer, context_, [relay = shared_from_this()] { relay->drainOnMain(); });
            return;
        }
        deliveries_.happened();
        const TagWriteProgress report = *state_.latest;
        state_.latest.reset();
        lock.unlock();
        deliver_(report);
        lock.lock();
    }
    state_.latest.reset();
    state_.drainScheduled = false;
    ++state_.jobs.ended;
}

void WriteProgressRelay::finish() {
    const std::lock_guard lock(mutex_);
    state_.finished = true;
    state_.latest.reset();
}

WriteProgressRelay::JobCounts WriteProgressRelay::jobCounts() const {
    const std::lock_guard lock(mutex_);
    return state_.jobs;
}

} // namespace tessary

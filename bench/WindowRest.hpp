#pragma once

#include "model/MainThreadSlices.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

#include <cstddef>
#include <utility>

#include <time.h>

// What the window benchmarks share to tell when the window is at rest and what
// the main thread spent until then.
namespace tessary::bench {

// The CPU time of the calling thread, in seconds.
inline double threadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Counts what the main thread is given to do that leaves the window not at
// rest: queued calls, layout requests, zero-interval timers (a view's later
// turns, Qt's batched layout) and the slices' asks for theirs, deferred deletes
// and paints. A timer with an
// interval (a benchmark's own ticks, a caret's blink) never counts.
class WorkSeen final : public QObject {
public:
    WorkSeen() { QCoreApplication::instance()->installEventFilter(this); }
    ~WorkSeen() override { QCoreApplication::instance()->removeEventFilter(this); }
    WorkSeen(const WorkSeen&) = delete;
    WorkSeen& operator=(const WorkSeen&) = delete;

    // Deliveries since the last call.
    std::size_t take() { return std::exchange(seen_, 0); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MetaCall:
        case QEvent::DeferredDelete:
        case QEvent::LayoutRequest:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Paint: ++seen_; break;
        case QEvent::Timer:
            if (const auto* dispatcher = QAbstractEventDispatcher::instance(receiver->thread())) {
                const int id = static_cast<QTimerEvent*>(event)->timerId();
                for (const auto& timer : dispatcher->registeredTimers(receiver)) {
                    if (timer.timerId == id && timer.interval == 0) ++seen_;
                }
            }
            break;
        default:
            if (event->type() == MainThreadSlices::timerAskedEvent()) ++seen_;
            break;
        }
        return false;
    }

private:
    std::size_t seen_ = 0;
};

} // namespace tessary::bench

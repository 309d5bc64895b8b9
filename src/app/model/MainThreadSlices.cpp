#include "model/MainThreadSlices.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessary {

namespace {

// An event posted to come after the layouts and paints posted before it: below
// their priority, and once more behind the round of delivery that brings it.
class BehindPaints final : public QEvent {
public:
    BehindPaints(QEvent::Type type, std::uint64_t marks, bool again) : QEvent(type), tag(marks), behindRound(again) {}
    const std::uint64_t tag; // what the receiver marks with it
    const bool behindRound;
};

void postBehindPaints(QObject* receiver, QEvent::Type type, std::uint64_t tag = 0, bool behindRound = false) {
    QCoreApplication::postEvent(receiver, new BehindPaints(type, tag, behindRound), Qt::LowEventPriority - 1);
}

// Events posted while posted events are delivered wait for the next round of
// delivery: a layout request delivered before the event resizes what a slice
// showed and only then asks for its paint, which would come after the event.
// So the event (one postBehindPaints posted) is posted once more, behind that
// paint, and only that second delivery counts: true for it.
bool passedRound(QObject* receiver, const QEvent& event) {
    const auto& posted = static_cast<const BehindPaints&>(event);
    if (posted.behindRound) return true;
    postBehindPaints(receiver, posted.type(), posted.tag, true);
    return false;
}

} // namespace

// The slicings of one thread waiting for a turn, each run for one slice a turn of
// the event loop, first come first served. Shared by those slicings and gone with
// the last of them.
class SliceTurns final : public QObject, public std::enable_shared_from_this<SliceTurns> {
public:
    static std::shared_ptr<SliceTurns> ofThisThread() {
        thread_local std::weak_ptr<SliceTurns> current;
        std::shared_ptr<SliceTurns> turns = current.lock();
        if (!turns) {
            turns = std::make_shared<SliceTurns>();
            current = turns;
        }
        return turns;
    }

    SliceTurns() {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { runNext(); });
    }

    void ask(MainThreadSlices* slices) {
        if (std::ranges::find(waiting_, slices) == waiting_.end()) waiting_.push_back(slices);
        askForTimer();
    }
    void leave(const MainThreadSlices* slices) { std::erase(waiting_, slices); }
    [[nodiscard]] bool isWaiting(const MainThreadSlices* slices) const {
        return std::ranges::find(waiting_, slices) != waiting_.end();
    }

private:
    void runNext() {
        // A step may destroy the last slicing, and with it these turns.
        const std::shared_ptr<SliceTurns> keep = shared_from_this();
        if (waiting_.empty()) return;
        MainThreadSlices* next = waiting_.front();
        waiting_.erase(waiting_.begin());
        next->takeTurn();
        if (!waiting_.empty()) askForTimer();
    }

    // The turn's timer starts once the events posted before it are delivered:
    // the layouts and paints of the slice that asked (posted at higher
    // priorities) come first, and a timer that fell due while they ran (a
    // frame, a user's key repeat) fires before the next slice, not after it.
    // Started at once, the timer was due before those and its slice joined the
    // paint of the slice before in one turn.
    void askForTimer() {
        if (timerAsked_ || timer_.isActive()) return;
        timerAsked_ = true;
        postBehindPaints(this, MainThreadSlices::timerAskedEvent());
    }

    bool event(QEvent* event) override {
        if (event->type() != MainThreadSlices::timerAskedEvent()) return QObject::event(event);
        if (!passedRound(this, *event)) return true;
        timerAsked_ = false;
        if (!waiting_.empty() && !timer_.isActive()) timer_.start(0);
        return true;
    }

    QTimer timer_;
    bool timerAsked_ = false;
    std::vector<MainThreadSlices*> waiting_;
};

MainThreadSlices::MainThreadSlices(std::chrono::nanoseconds slice, Work work, QObject* parent, Clock clock)
    : QObject(parent), slice_(slice), work_(std::make_shared<const Work>(std::move(work))),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      turns_(SliceTurns::ofThisThread()), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { askForTurn(); });
}

MainThreadSlices::~MainThreadSlices() { turns_->leave(this); }

void MainThreadSlices::askForTurn() { turns_->ask(this); }

void MainThreadSlices::leaveTurns() {
    timer_->stop();
    turns_->leave(this);
}

void MainThreadSlices::takeTurn() {
    // A step turned the event loop: the running slice asks for the next once it ends.
    if (inSteps_) {
        askedDuringSteps_ = true;
        return;
    }
    SliceStep last{};
    if (slice(std::exchange(nextBudget_, std::nullopt).value_or(slice_), last)) measureTail();
}

bool MainThreadSlices::slice(std::chrono::nanoseconds budget, SliceStep& last) {
    const QPointer<MainThreadSlices> alive(this);
    const std::shared_ptr<const Work> work = work_;
    leaveTurns();
    stopped_ = false;
    askedDuringSteps_ = false;
    inSteps_ = true;
    const auto start = clock_();
    std::int64_t steps = 0;
    do {
        last = work->step();
        if (!alive) return false;
        ++steps;
        // A difference, not a deadline: an unbounded budget would overflow one.
    } while (last == SliceStep::next && !stopped_ && clock_() - start + steps * (endPerStep_ + tailPerStep_) < budget);
    inSteps_ = false;
    lastSteps_ = steps;
    if (!stopped_ && (last != SliceStep::finished || askedDuringSteps_)) askForTurn();
    if (work->sliceEnded) {
        const auto ending = clock_();
        work->sliceEnded();
        if (!alive) return false;
        endPerStep_ = (clock_() - ending) / steps;
    }
    return true;
}

namespace {

// Marks where the turn of a slice ends, tagged with the slice's number.
QEvent::Type tailMarker() {
    static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
}

} // namespace

// The turn ends behind its layouts and paints, where the marker comes.
void MainThreadSlices::measureTail() {
    tailFrom_ = clock_();
    tailSteps_ = lastSteps_;
    postBehindPaints(this, tailMarker(), ++sliceNumber_);
}

bool MainThreadSlices::event(QEvent* event) {
    if (event->type() != tailMarker()) return QObject::event(event);
    // Only the last slice's marker measures.
    if (static_cast<const BehindPaints&>(*event).tag != sliceNumber_ || !passedRound(this, *event)) return true;
    tailPerStep_ = (clock_() - tailFrom_) / tailSteps_;
    return true;
}

void MainThreadSlices::wake(std::chrono::milliseconds delay) {
    if (inSteps_) {
        askedDuringSteps_ = true;
        return;
    }
    stopped_ = false;
    if (turns_->isWaiting(this)) return;
    if (delay <= std::chrono::milliseconds::zero()) {
        timer_->stop();
        askForTurn();
        return;
    }
    if (timer_->isActive() && std::chrono::milliseconds(timer_->remainingTime()) <= delay) return;
    timer_->start(delay);
}

void MainThreadSlices::wakeWithBudget(std::chrono::nanoseconds budget) {
    nextBudget_ = budget;
    wake();
}

void MainThreadSlices::finishNow() {
    if (inSteps_) return;
    nextBudget_.reset();
    SliceStep last = SliceStep::next;
    while (last != SliceStep::finished) {
        if (!slice(std::chrono::nanoseconds::max(), last) || stopped_) return;
    }
    leaveTurns();
}

void MainThreadSlices::stop() {
    stopped_ = true;
    nextBudget_.reset();
    askedDuringSteps_ = false;
    leaveTurns();
}

QEvent::Type MainThreadSlices::timerAskedEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool MainThreadSlices::isActive() const noexcept {
    return inSteps_ || timer_->isActive() || turns_->isWaiting(this);
}

} // namespace tessary

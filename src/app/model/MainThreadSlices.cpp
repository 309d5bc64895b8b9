#include "model/MainThreadSlices.hpp"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <utility>

namespace tessary {

MainThreadSlices::MainThreadSlices(std::chrono::nanoseconds slice, Work work, QObject* parent, Clock clock)
    : QObject(parent), slice_(slice), work_(std::make_shared<const Work>(std::move(work))),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { runSlice(); });
}

MainThreadSlices::~MainThreadSlices() = default;

void MainThreadSlices::runSlice(std::chrono::nanoseconds budget) {
    if (inSteps_) {
        askedDuringSteps_ = true;
        return;
    }
    SliceStep last{};
    slice(budget, last);
}

bool MainThreadSlices::slice(std::chrono::nanoseconds budget, SliceStep& last) {
    const QPointer<MainThreadSlices> alive(this);
    const std::shared_ptr<const Work> work = work_;
    timer_->stop();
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
    } while (last == SliceStep::next && !stopped_ && clock_() - start + steps * endPerStep_ < budget);
    inSteps_ = false;
    if (!stopped_ && (last != SliceStep::finished || askedDuringSteps_)) timer_->start(0);
    if (work->sliceEnded) {
        const auto ending = clock_();
        work->sliceEnded();
        if (!alive) return false;
        endPerStep_ = (clock_() - ending) / steps;
    }
    return true;
}

void MainThreadSlices::wake(std::chrono::milliseconds delay) {
    if (inSteps_) {
        askedDuringSteps_ = true;
        return;
    }
    stopped_ = false;
    if (timer_->isActive() && std::chrono::milliseconds(timer_->remainingTime()) <= delay) return;
    timer_->start(delay);
}

void MainThreadSlices::finishNow() {
    if (inSteps_) return;
    SliceStep last = SliceStep::next;
    while (last != SliceStep::finished) {
        if (!slice(std::chrono::nanoseconds::max(), last) || stopped_) return;
    }
    timer_->stop();
}

void MainThreadSlices::stop() {
    stopped_ = true;
    askedDuringSteps_ = false;
    timer_->stop();
}

bool MainThreadSlices::isActive() const noexcept { return inSteps_ || timer_->isActive(); }

} // namespace tessary

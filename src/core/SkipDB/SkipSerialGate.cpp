#include "SkipDB/SkipSerialGate.hpp"

#include "Platform/Error.hpp"

namespace tessary {

void SkipSerialGate::throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Cancelled();
}

void SkipSerialGate::acquire(const std::stop_token& stop) {
    throwIfStopped(stop);
    std::unique_lock lock(mutex_);
    if (!isBusy_) {
        isBusy_ = true;
        return;
    }
    const std::uint64_t ticket = nextTicket_++;
    waiters_.push_back(ticket);
    // Deliberately deaf to the stop: the caller keeps its place and hands the
    // gate on at its turn, which keeps the queue's order for everyone behind it.
    handedOver_.wait(lock, [&] { return handed_ && handedTo_ == ticket; });
    handed_ = false;
}

void SkipSerialGate::release() noexcept {
    {
        const std::lock_guard lock(mutex_);
        if (waiters_.empty()) {
            isBusy_ = false;
            return;
        }
        // The gate stays busy: it passes to the oldest waiter.
        handedTo_ = waiters_.front();
        handed_ = true;
        waiters_.pop_front();
    }
    handedOver_.notify_all();
}

bool SkipSerialGate::isBusy() const {
    const std::lock_guard lock(mutex_);
    return isBusy_;
}

std::size_t SkipSerialGate::waiting() const {
    const std::lock_guard lock(mutex_);
    return waiters_.size();
}

} // namespace tessary

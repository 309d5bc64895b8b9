#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace tessary {

// Lets one SkipDB request run at a time across every copy of a client, callers
// served first come, first served. The gate is handed from one holder to the
// next waiter directly, so nobody can overtake the queue.
//
// A caller stopped before it queues fails at once with Cancelled. A caller
// stopped while it waits keeps its place: at its turn it takes the gate, gives
// it straight to the next waiter and fails with Cancelled, so the order of the
// others holds. Blocks; any thread may call.
class SkipSerialGate {
public:
    SkipSerialGate() = default;
    SkipSerialGate(const SkipSerialGate&) = delete;
    SkipSerialGate& operator=(const SkipSerialGate&) = delete;

    // Runs the operation while holding the gate and gives its result or its
    // exception; the gate is released either way. Throws Cancelled without
    // running it when stop was requested before the turn came.
    template <typename Operation>
    auto withExclusiveAccess(Operation&& operation, std::stop_token stop) -> std::invoke_result_t<Operation&> {
        acquire(stop);
        const Holder holder(*this);
        throwIfStopped(stop);
        return operation();
    }

    // Whether some caller holds the gate, and how many wait behind it.
    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] std::size_t waiting() const;

private:
    class Holder {
    public:
        explicit Holder(SkipSerialGate& gate) noexcept : gate_(gate) {}
        ~Holder() { gate_.release(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

    private:
        SkipSerialGate& gate_;
    };

    void acquire(const std::stop_token& stop);
    void release() noexcept;
    static void throwIfStopped(const std::stop_token& stop);

    mutable std::mutex mutex_;
    std::condition_variable handedOver_;
    bool isBusy_ = false;
    // Tickets of the waiting callers, oldest first.
    std::deque<std::uint64_t> waiters_;
    std::uint64_t nextTicket_ = 0;
    // The ticket the gate was last handed to, for the waiter to see its turn.
    std::uint64_t handedTo_ = 0;
    bool handed_ = false;
};

} // namespace tessary

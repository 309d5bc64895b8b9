#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tessary {

// Joins threads off the thread that hands them over. A join frees the thread's
// stack, and once the C library's cache of stacks is full that unmaps it, which
// waits until every core has dropped the mapping: on a busy machine, tens of
// milliseconds of the window's thread. The threads are joined one after another
// on a thread of its own, started with the first; the destructor joins the rest.
class ThreadReaper {
public:
    ThreadReaper() = default;
    ~ThreadReaper() {
        {
            const std::scoped_lock guard(lock_);
            closing_ = true;
        }
        wake_.notify_one();
        if (joiner_.joinable()) joiner_.join();
    }
    ThreadReaper(const ThreadReaper&) = delete;
    ThreadReaper& operator=(const ThreadReaper&) = delete;

    void take(std::jthread thread) {
        const std::scoped_lock guard(lock_);
        threads_.push_back(std::move(thread));
        if (!joiner_.joinable()) joiner_ = std::thread([this] { joinAll(); });
        wake_.notify_one();
    }

private:
    void joinAll() {
        std::unique_lock guard(lock_);
        while (true) {
            wake_.wait(guard, [this] { return closing_ || !threads_.empty(); });
            if (threads_.empty()) return;
            std::vector<std::jthread> taken = std::exchange(threads_, {});
            guard.unlock();
            taken.clear(); // joins
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::jthread> threads_;
    bool closing_ = false;
    std::thread joiner_;
};

} // namespace tessary

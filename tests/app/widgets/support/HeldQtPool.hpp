#pragma once

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <thread>

// Qt's global pool held by one task that waits until released, with the pool
// allowed that one thread: any work handed to the pool meanwhile (a fill Qt
// 6.4's raster engine splits into pieces) waits, and so does whoever waits for
// it. A watchdog lets go after a long while, so that such a wait fails a test
// (lapsed()) instead of hanging it; a sound paint never comes near it.
namespace tessary::testing {

class HeldQtPool {
public:
    HeldQtPool() : pool_(*QThreadPool::globalInstance()), savedMax_(pool_.maxThreadCount()) {
        pool_.waitForDone();
        pool_.setMaxThreadCount(1);
        pool_.start([this] {
            started_.release();
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return released_; });
        });
        started_.acquire();
        watchdog_ = std::jthread([this](std::stop_token stop) {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, stop, std::chrono::minutes(2), [this] { return released_; })) {
                lapsed_ = !stop.stop_requested();
                released_ = true;
                changed_.notify_all();
            }
        });
    }

    ~HeldQtPool() {
        watchdog_.request_stop();
        watchdog_.join();
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        pool_.waitForDone();
        pool_.setMaxThreadCount(savedMax_);
    }

    HeldQtPool(const HeldQtPool&) = delete;
    HeldQtPool& operator=(const HeldQtPool&) = delete;

    // Whether something waited on the pool until the watchdog let go.
    [[nodiscard]] bool lapsed() const {
        std::lock_guard lock(mutex_);
        return lapsed_;
    }

private:
    QThreadPool& pool_;
    int savedMax_;
    std::binary_semaphore started_{0};
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool released_ = false;
    bool lapsed_ = false;
    std::jthread watchdog_;
};

} // namespace tessary::testing

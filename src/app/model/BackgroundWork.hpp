#pragma once

#include "model/ThreadReaper.hpp"

#include <QObject>

#include <cstdint>
#include <map>
#include <stop_token>
#include <thread>
#include <utility>

namespace tessary {

// Runs blocking core work on worker threads for a QObject of the main thread.
// Each job gets a stop_token; its result comes back to the owner's thread by a
// queued call, and is dropped when the owner is gone. The destructor asks every
// job to stop and waits for it.
class BackgroundWork {
public:
    explicit BackgroundWork(QObject& owner) : owner_(&owner) {}
    ~BackgroundWork() { stopAll(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // work runs on a thread of its own; apply runs on the owner's thread with its result.
    template <class Work, class Apply> void run(Work work, Apply apply) {
        const std::uint64_t number = nextNumber_++;
        QObject* owner = owner_;
        auto thread = std::jthread(
            [this, number, owner, work = std::move(work), apply = std::move(apply)](std::stop_token stop) mutable {
                auto result = work(stop);
                // The owner outlives every job: its destructor joins them first.
                if (!stop.stop_requested()) {
                    QMetaObject::invokeMethod(
                        owner,
                        [this, number, apply = std::move(apply), result = std::move(result)]() mutable {
                            reap(number);
                            apply(std::move(result));
                        },
                        Qt::QueuedConnection);
                }
            });
        threads_.emplace(number, std::move(thread));
    }

    // Asks every job to stop and waits for all of them.
    void stopAll() {
        for (auto& [number, thread] : threads_) {
            thread.request_stop();
        }
        threads_.clear(); // joins
    }

    [[nodiscard]] std::size_t runningCount() const noexcept { return threads_.size(); }

private:
    // The job has posted its result, so its thread is about to end: it is joined
    // by the reaper, never here (see ThreadReaper).
    void reap(std::uint64_t number) {
        if (auto found = threads_.find(number); found != threads_.end()) {
            reaper_.take(std::move(found->second));
            threads_.erase(found);
        }
    }

    QObject* owner_;
    std::uint64_t nextNumber_ = 0;
    std::map<std::uint64_t, std::jthread> threads_;
    // Declared after the threads: destroyed first, it joins the jobs whose
    // results were applied.
    ThreadReaper reaper_;
};

} // namespace tessary

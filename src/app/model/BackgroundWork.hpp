#pragma once


#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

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
        auto left = std::make_shared<std::atomic<bool>>(false);
        auto thread = std::jthread([this, number, owner, left, work = std::move(work),
                                    apply = std::move(apply)](std::stop_token stop) mutable {
            {
                // The job and what it holds go before the thread says it has left.
                auto job = std::move(work);
                auto result = job(stop);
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
            }
            left->store(true, std::memory_order_release);
        });
        threads_.emplace(number, Job{std::move(thread), std::move(left)});
    }

    // Asks every job to stop and waits for all of them.
    void stopAll() {
        for (auto& [number, job] : threads_) {
            job.thread.request_stop();
        }
        threads_.clear(); // joins
        leaving_.clear();
    }

    [[nodiscard]] std::size_t runningCount() const noexcept { return threads_.size(); }

private:
    struct Job {
        std::jthread thread;
        // Set as the job's thread leaves, its work and result gone.
        std::shared_ptr<std::atomic<bool>> left;
    };

    // The job has posted its result, so its thread is about to end. It is
    // joined on a later result, once it has left: a join now would wait for the
    // thread to free what its job held, which a busy machine may not give a
    // core for a while, and the window would wait with it.
    void reap(std::uint64_t number) {
        std::erase_if(leaving_, [](Job& job) {
            if (!job.left->load(std::memory_order_acquire)) return false;
            job.thread.join();
            return true;
        });
        if (auto found = threads_.find(number); found != threads_.end()) {
            leaving_.push_back(std::move(found->second));
            threads_.erase(found);
        }
    }

    QObject* owner_;
    std::uint64_t nextNumber_ = 0;
    std::map<std::uint64_t, Job> threads_;
    // Jobs whose results were applied, their threads not yet joined.
    std::vector<Job> leaving_;
};

} // namespace tessary

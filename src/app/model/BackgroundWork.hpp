#pragma once

#include "model/WorkPool.hpp"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>
#include <vector>

namespace tessary {

// Runs blocking core work for a QObject of the main thread as jobs of a lane
// (one of the model's pools, or a serial queue over one): no thread of its own.
// Each job gets a stop_token, asked to stop by stopAll or by its pool's close;
// its result comes back to the owner's thread by a queued call, and is dropped
// when the owner is gone or stopAll has run. Declared among the owner's
// members, so that it goes before the owner.
class BackgroundWork {
public:
    explicit BackgroundWork(QObject& owner) : jobs_(std::make_shared<Jobs>(owner)) {}
    ~BackgroundWork() { stopAll(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // work runs as a job of the lane; apply runs on the owner's thread with its
    // result. Any thread.
    template <class Work, class Apply> void run(WorkLane& lane, Work work, Apply apply) {
        const std::uint64_t number = jobs_->number();
        enqueue(lane, number,
                [jobs = std::weak_ptr<Jobs>(jobs_), number, work = std::move(work),
                 apply = std::move(apply)](std::stop_token stop) mutable {
                    auto result = work(stop);
                    if (stop.stop_requested()) return false;
                    const std::shared_ptr<Jobs> held = jobs.lock();
                    if (!held) return false;
                    // The owner outlives its running jobs: stopAll, before the owner goes, waits for them.
                    QMetaObject::invokeMethod(
                        held->owner,
                        [jobs, number, apply = std::move(apply), result = std::move(result)]() mutable {
                            const std::shared_ptr<Jobs> current = jobs.lock();
                            if (current && current->applied(number)) apply(std::move(result));
                        },
                        Qt::QueuedConnection);
                    return true;
                });
    }

    // work runs as a job of the lane and hands nothing back: it reports in its
    // own way, if at all. Any thread, a job of this too.
    template <class Work> void post(WorkLane& lane, Work work) {
        enqueue(lane, jobs_->number(), [work = std::move(work)](std::stop_token stop) mutable {
            work(stop);
            return false;
        });
    }

    // Asks every job to stop, drops those that have not started (unrun) and
    // the results not applied yet, and waits for the jobs that are running.
    // Never joins a thread. For the owner's teardown: nothing runs after it.
    void stopAll() {
        std::vector<Job> dropped;
        std::vector<std::stop_source> stops;
        {
            const std::lock_guard lock(jobs_->mutex);
            jobs_->stopped = true;
            for (auto entry = jobs_->waiting.begin(); entry != jobs_->waiting.end();) {
                stops.push_back(entry->second.stop);
                if (entry->second.started) {
                    ++entry;
                } else {
                    dropped.push_back(std::move(jobs_->waiting.extract(entry++).mapped()));
                }
            }
        }
        // Outside the lock: a stop runs the callbacks registered on it.
        for (auto& stop : stops) stop.request_stop();
        dropped.clear(); // what the unrun jobs hold goes here, before the owner
        std::unique_lock lock(jobs_->mutex);
        jobs_->ended.wait(lock, [this] { return jobs_->running == 0; });
    }

    // Jobs whose result has not been applied yet, running or not.
    [[nodiscard]] std::size_t runningCount() const {
        const std::lock_guard lock(jobs_->mutex);
        return jobs_->waiting.size();
    }

private:
    using Body = std::move_only_function<bool(std::stop_token)>;

    void enqueue(WorkLane& lane, std::uint64_t number, Body body) {
        {
            const std::lock_guard lock(jobs_->mutex);
            if (jobs_->stopped) return; // nothing runs after stopAll
            jobs_->waiting.emplace(number, Job{.body = std::move(body)});
        }
        lane.post([jobs = jobs_, number](std::stop_token laneStop) { jobs->start(number, std::move(laneStop)); });
    }

    struct Job {
        // Runs the work and posts its result; tells whether it posted one.
        Body body;
        std::stop_source stop;
        bool started = false;
    };
    // Shared with the jobs posted to lanes, which may start after this has gone.
    struct Jobs {
        explicit Jobs(QObject& ownedBy) : owner(&ownedBy) {}

        std::uint64_t number() {
            const std::lock_guard lock(mutex);
            return next++;
        }

        // A job of a lane: runs the body unless it was dropped.
        void start(std::uint64_t number, std::stop_token laneStop) {
            Body body;
            std::stop_source stop;
            {
                const std::lock_guard lock(mutex);
                const auto found = waiting.find(number);
                if (found == waiting.end() || stopped) return;
                found->second.started = true;
                body = std::move(found->second.body);
                stop = found->second.stop;
                ++running;
            }
            bool posted = false;
            {
                const std::stop_callback closing(laneStop, [&stop] { stop.request_stop(); });
                posted = body(stop.get_token());
            }
            body = nullptr; // what the job holds goes before stopAll returns
            {
                const std::lock_guard lock(mutex);
                if (!posted) waiting.erase(number);
                --running;
            }
            ended.notify_all();
        }

        // On the owner's thread: whether the result may be applied (its job was not dropped meanwhile).
        bool applied(std::uint64_t number) {
            const std::lock_guard lock(mutex);
            return waiting.erase(number) > 0 && !stopped;
        }

        QObject* owner;
        std::mutex mutex;
        std::condition_variable ended;
        std::map<std::uint64_t, Job> waiting; // posted, until applied or ended without a result
        std::uint64_t next = 0;
        std::size_t running = 0;
        bool stopped = false;
    };

    std::shared_ptr<Jobs> jobs_;
};

} // namespace tessary

#pragma once

#include "Platform/Error.hpp"
#include "model/WorkPool.hpp"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace tessary {

// Runs blocking core work for a QObject of the main thread as jobs of a lane
// (one of the model's pools, or a serial queue over one): no thread of its own.
// Each job gets a stop_token, asked to stop by stopAll, by its pool's close, or
// by the stop the caller hands in with it; its result comes back to the
// owner's thread by a queued call, and is dropped when the owner is gone or
// stopAll has run (a caller's stop alone keeps it: the owner hears how the work
// ended). A job that throws ends as that job: its failure comes back the same
// way instead of a result, and the lane serves on. Declared among the owner's
// members, so that it goes before the owner.
class BackgroundWork {
public:
    // Where a job's failure goes on the owner's thread when its run gave no
    // failed of its own: the owner shows the sentence as it shows its others.
    using Failed = std::move_only_function<void(const ErrorDescription&)>;

    BackgroundWork(QObject& owner, Failed failed) : jobs_(std::make_shared<Jobs>(owner, std::move(failed))) {}
    ~BackgroundWork() { stopAll(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // work runs as a job of the lane; apply runs on the owner's thread with its
    // result, failed (the owner's failed when none) with what it threw instead.
    // callerStop, when given, stops the work too. Any thread.
    template <class Work, class Apply> void run(WorkLane& lane, Work work, Apply apply) {
        run(lane, std::stop_token(), std::move(work), std::move(apply));
    }
    template <class Work, class Apply>
    void run(WorkLane& lane, std::stop_token callerStop, Work work, Apply apply, Failed failed = {}) {
        const std::uint64_t number = jobs_->number();
        enqueue(lane, number, std::move(callerStop), std::move(failed),
                [jobs = std::weak_ptr<Jobs>(jobs_), number, work = std::move(work),
                 apply = std::move(apply)](std::stop_token stop, const std::stop_token& own) mutable {
                    auto result = work(std::move(stop));
                    if (own.stop_requested()) return false;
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
    // own way, if at all, but for a failure, which goes to failed (the owner's
    // failed when none) on the owner's thread. Any thread, a job of this too.
    template <class Work> void post(WorkLane& lane, Work work) { post(lane, std::stop_token(), std::move(work)); }
    template <class Work> void post(WorkLane& lane, std::stop_token callerStop, Work work, Failed failed = {}) {
        enqueue(lane, jobs_->number(), std::move(callerStop), std::move(failed),
                [work = std::move(work)](std::stop_token stop, const std::stop_token&) mutable {
                    work(std::move(stop));
                    return false;
                });
    }

    // Asks every job to stop, drops those that have not started (unrun) and
    // the results not applied yet, and waits for the jobs that are running.
    // Never joins a thread. For the owner's teardown: nothing runs after it.
    void stopAll();

    // Waits until every job posted has run or been dropped: for scenes and
    // tests that take their pictures at once, never in the program, which
    // must not wait for a lane on the owner's thread.
    void waitForJobs();

    // Jobs whose result has not been applied yet, running or not.
    [[nodiscard]] std::size_t runningCount() const {
        const std::lock_guard lock(jobs_->mutex);
        return jobs_->waiting.size();
    }

private:
    // Runs the work and posts its result; tells whether it posted one. Its
    // second token is the job's own stop (stopAll, the pool's close), without the caller's.
    using Body = std::move_only_function<bool(std::stop_token, const std::stop_token&)>;

    struct Job {
        Body body;
        Failed failed;
        std::stop_token callerStop;
        std::stop_source stop;
        bool started = false;
    };
    // Shared with the jobs posted to lanes, which may start after this has gone.
    struct Jobs : std::enable_shared_from_this<Jobs> {
        Jobs(QObject& ownedBy, Failed onFailure) : owner(&ownedBy), failed(std::move(onFailure)) {}

        std::uint64_t number() {
            const std::lock_guard lock(mutex);
            return next++;
        }

        // A job of a lane: runs the body unless it was dropped.
        void start(std::uint64_t number, std::stop_token laneStop);
        // The lane dropped the job unrun (its pool closed first): it goes, and is counted no longer.
        void dropped(std::uint64_t number);
        // Posts the failure of a job to the owner's thread.
        void fail(std::uint64_t number, Failed jobFailed, ErrorDescription failure);

        // On the owner's thread: whether the result may be applied (its job was not dropped meanwhile).
        bool applied(std::uint64_t number) {
            const std::lock_guard lock(mutex);
            return waiting.erase(number) > 0 && !stopped;
        }

        QObject* owner;
        Failed failed;
        std::mutex mutex;
        std::condition_variable ended;
        std::map<std::uint64_t, Job> waiting; // posted, until applied or ended without a result
        std::uint64_t next = 0;
        std::size_t running = 0;
        bool stopped = false;
    };
    // What a lane holds of a job: the job's number, and its forgetting when the lane drops it unrun.
    class Ticket {
    public:
        Ticket(std::shared_ptr<Jobs> jobs, std::uint64_t number) : jobs_(std::move(jobs)), number_(number) {}
        Ticket(Ticket&& other) noexcept : jobs_(std::move(other.jobs_)), number_(other.number_) {}
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket() {
            if (jobs_) jobs_->dropped(number_);
        }
        void start(std::stop_token laneStop) {
            const std::shared_ptr<Jobs> jobs = std::move(jobs_);
            jobs->start(number_, std::move(laneStop));
        }

    private:
        std::shared_ptr<Jobs> jobs_;
        std::uint64_t number_;
    };

    void enqueue(WorkLane& lane, std::uint64_t number, std::stop_token callerStop, Failed failed, Body body) {
        {
            const std::lock_guard lock(jobs_->mutex);
            if (jobs_->stopped) return; // nothing runs after stopAll
            jobs_->waiting.emplace(
                number, Job{.body = std::move(body), .failed = std::move(failed), .callerStop = std::move(callerStop)});
        }
        lane.post([ticket = Ticket(jobs_, number)](std::stop_token laneStop) mutable {
            ticket.start(std::move(laneStop));
        });
    }

    std::shared_ptr<Jobs> jobs_;
};

// What a job that threw tells its owner: our errors' own sentence, and for
// anything else a sentence of our own with the exception's text as the detail.
[[nodiscard]] ErrorDescription jobFailure(const std::exception_ptr& thrown);

} // namespace tessary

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

// How a job that brought no result ended, told on its owner's thread: what it
// threw, as the sentence to show (jobFailure), or, for a job its caller's stop
// ended, nothing (std::nullopt): no sentence to show.
using JobFailure = std::optional<ErrorDescription>;

// Runs blocking core work for a QObject of the main thread as jobs of a lane
// (one of the model's pools, or a serial queue over one): no thread of its own.
// Each job gets a stop_token, asked to stop by stopAll, by its pool's close, or
// by the stop the caller hands in with it. The owner hears how each job ended,
// on its thread by a queued call, unless the owner is gone, stopAll has run or
// the job's pool closed: its result when it returned one, else its failure
// (JobFailure), so that whatever a job's end must end does end. A caller's stop
// alone keeps this: a job it stopped that returned a result hands it over, and
// one that threw once the caller's stop had come (tessary::Cancelled, a request
// cut short, anything) tells a stop. A job that throws otherwise ends as that
// job: its failure comes back the same way instead of a result, and the lane
// serves on; so does a job its lane has no thread for (Executor::post threw).
// A job with no caller's stop thus never tells a stop. Declared among the
// owner's members, so that it goes before the owner.
class BackgroundWork {
public:
    // Where a job's failure or stop goes on the owner's thread when its run
    // gave no failed of its own: the owner shows a failure's sentence as it
    // shows its others, and nothing for a stop.
    using Failed = std::move_only_function<void(const JobFailure&)>;

    BackgroundWork(QObject& owner, Failed failed) : jobs_(std::make_shared<Jobs>(owner, std::move(failed))) {}
    ~BackgroundWork() { stopAll(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // work runs as a job of the lane; apply runs on the owner's thread with its
    // result, failed (the owner's failed when none) with its failure or stop
    // instead. callerStop, when given, stops the work too. Any thread.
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
    // own way, if at all, but for a failure or a stop by throwing, which goes to
    // failed (the owner's failed when none) on the owner's thread. Any thread, a
    // job of this too.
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
        bool posting = true;  // its lane's post has not returned yet
        bool dropped = false; // its lane dropped it while posting: enqueue lets it go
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
        // The lane's post returned: a job it dropped meanwhile goes.
        void posted(std::uint64_t number);
        // The lane's post threw: the job fails as one that threw would.
        void refused(std::uint64_t number, ErrorDescription failure);
        // Posts the failure or stop of a job to the owner's thread.
        void fail(std::uint64_t number, Failed jobFailed, JobFailure failure);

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

    void enqueue(WorkLane& lane, std::uint64_t number, std::stop_token callerStop, Failed failed, Body body);

    std::shared_ptr<Jobs> jobs_;
};

// What a job that threw tells its owner: our errors' own sentence, and for
// anything else a sentence of our own with the exception's text as the detail.
[[nodiscard]] ErrorDescription jobFailure(const std::exception_ptr& thrown);

} // namespace tessary

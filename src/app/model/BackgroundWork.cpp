#include "model/BackgroundWork.hpp"

#include <algorithm>
#include <string>

namespace tessary {

void BackgroundWork::stopAll() {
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

void BackgroundWork::waitForJobs() {
    std::unique_lock lock(jobs_->mutex);
    jobs_->ended.wait(lock, [this] {
        return jobs_->running == 0 &&
               std::ranges::all_of(jobs_->waiting, [](const auto& entry) { return entry.second.started; });
    });
}

void BackgroundWork::Jobs::start(std::uint64_t number, std::stop_token laneStop) {
    Body body;
    Failed jobFailed;
    std::stop_source stop;
    std::stop_token callerStop;
    {
        const std::lock_guard lock(mutex);
        const auto found = waiting.find(number);
        if (found == waiting.end() || stopped) return;
        found->second.started = true;
        body = std::move(found->second.body);
        jobFailed = std::move(found->second.failed);
        stop = found->second.stop;
        callerStop = found->second.callerStop;
        ++running;
    }
    bool posted = false;
    std::optional<JobFailure> endedWithout; // how it ended when it brought no result
    {
        const std::stop_token own = stop.get_token();
        const std::stop_callback closing(laneStop, [&stop] { stop.request_stop(); });
        // The work stops at either its own stop or the caller's; only its own drops its result.
        std::stop_source either;
        const std::stop_callback onOwn(own, [&either] { either.request_stop(); });
        const std::stop_callback onCaller(callerStop, [&either] { either.request_stop(); });
        try {
            posted = body(either.get_token(), own);
        } catch (...) {
            // Its own stop drops it, as it drops a result. Once its caller's stop
            // has come, whatever it throws (Cancelled, a request cut short) is how
            // it stopped: nothing to show.
            if (!own.stop_requested())
                endedWithout =
                    callerStop.stop_requested() ? JobFailure() : JobFailure(jobFailure(std::current_exception()));
        }
    }
    body = nullptr; // what the job holds goes before stopAll returns
    if (endedWithout) {
        fail(number, std::move(jobFailed), std::move(*endedWithout));
        posted = true;
    }
    jobFailed = nullptr;
    {
        const std::lock_guard lock(mutex);
        if (!posted) waiting.erase(number);
        --running;
    }
    ended.notify_all();
}

void BackgroundWork::Jobs::fail(std::uint64_t number, Failed jobFailed, JobFailure failure) {
    // The owner outlives its running jobs, as for a result.
    QMetaObject::invokeMethod(
        owner,
        [jobs = weak_from_this(), number, jobFailed = std::move(jobFailed), failure = std::move(failure)]() mutable {
            const std::shared_ptr<Jobs> current = jobs.lock();
            if (!current || !current->applied(number)) return;
            if (jobFailed)
                jobFailed(failure);
            else if (current->failed)
                current->failed(failure);
        },
        Qt::QueuedConnection);
}

void BackgroundWork::enqueue(WorkLane& lane, std::uint64_t number, std::stop_token callerStop, Failed failed,
                             Body body) {
    {
        const std::lock_guard lock(jobs_->mutex);
        if (jobs_->stopped) return; // nothing runs after stopAll
        jobs_->waiting.emplace(
            number, Job{.body = std::move(body), .failed = std::move(failed), .callerStop = std::move(callerStop)});
    }
    try {
        lane.post([ticket = Ticket(jobs_, number)](std::stop_token laneStop) mutable {
            ticket.start(std::move(laneStop));
        });
    } catch (...) {
        jobs_->refused(number, jobFailure(std::current_exception()));
        return;
    }
    jobs_->posted(number);
}

void BackgroundWork::Jobs::dropped(std::uint64_t number) {
    decltype(waiting)::node_type job;
    {
        const std::lock_guard lock(mutex);
        const auto found = waiting.find(number);
        if (found == waiting.end() || found->second.started) return;
        if (found->second.posting) {
            // Dropped inside the post, which may yet throw: enqueue tells how it ended.
            found->second.dropped = true;
            return;
        }
        job = waiting.extract(found);
    }
    job = {}; // what it holds goes outside the lock
    ended.notify_all();
}

void BackgroundWork::Jobs::posted(std::uint64_t number) {
    decltype(waiting)::node_type job;
    {
        const std::lock_guard lock(mutex);
        const auto found = waiting.find(number);
        if (found == waiting.end()) return;
        found->second.posting = false;
        if (!found->second.dropped) return;
        job = waiting.extract(found);
    }
    job = {};
    ended.notify_all();
}

void BackgroundWork::Jobs::refused(std::uint64_t number, ErrorDescription failure) {
    Body body;
    Failed jobFailed;
    {
        const std::lock_guard lock(mutex);
        const auto found = waiting.find(number);
        if (found == waiting.end() || found->second.started) return; // stopAll dropped it meanwhile
        // Counted as a job that threw, until its failure is told.
        found->second.started = true;
        found->second.posting = false;
        body = std::move(found->second.body);
        jobFailed = std::move(found->second.failed);
    }
    body = nullptr;
    fail(number, std::move(jobFailed), std::move(failure));
    ended.notify_all();
}

ErrorDescription jobFailure(const std::exception_ptr& thrown) {
    static const std::string sentence = "Something went wrong in the background. Try again.";
    try {
        std::rethrow_exception(thrown);
    } catch (const Error& error) {
        return describe(error);
    } catch (const std::exception& error) {
        return {.sentence = sentence, .technical = error.what()};
    } catch (...) {
        return {.sentence = sentence, .technical = "An exception of an unknown type."};
    }
}

} // namespace tessary

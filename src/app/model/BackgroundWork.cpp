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
    std::optional<ErrorDescription> failure;
    {
        const std::stop_token own = stop.get_token();
        const std::stop_callback closing(laneStop, [&stop] { stop.request_stop(); });
        // The work stops at either its own stop or the caller's; only its own drops its result.
        std::stop_source either;
        const std::stop_callback onOwn(own, [&either] { either.request_stop(); });
        const std::stop_callback onCaller(callerStop, [&either] { either.request_stop(); });
        try {
            posted = body(either.get_token(), own);
        } catch (const Cancelled&) {
            // Stopped as it was asked to: nothing to tell.
        } catch (...) {
            if (!own.stop_requested()) failure = jobFailure(std::current_exception());
        }
    }
    body = nullptr; // what the job holds goes before stopAll returns
    if (failure) {
        fail(number, std::move(jobFailed), std::move(*failure));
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

void BackgroundWork::Jobs::fail(std::uint64_t number, Failed jobFailed, ErrorDescription failure) {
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

void BackgroundWork::Jobs::dropped(std::uint64_t number) {
    decltype(waiting)::node_type job;
    {
        const std::lock_guard lock(mutex);
        const auto found = waiting.find(number);
        if (found == waiting.end() || found->second.started) return;
        job = waiting.extract(found);
    }
    job = {}; // what it holds goes outside the lock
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

/*
 * Answers a model's lookups from inside the test, recording each call, parking it if asked, and
 * then returning what a test function or the default supplies. The three overrides share one path:
 * they write to the logs under the mutex, let go of it, pass through wait and only then build the
 * answer. Because the log comes before the wait, a test can see a call that is still parked. The
 * thread that parks is blocked, so hold, release and releaseOne have to be called from another
 * one.
 */
#pragma once

#include "model/LookupEngine.hpp"

#include "Platform/Error.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace tessary::ModelTestSupport {

// A lookup engine the test scripts: it records every call and answers with
// what the test's functions return (by default each file as it came, matched).
// A held engine waits in each call until released or stopped; a stopped wait
// ends with tessary::Cancelled, as the real engine's does.
class ScriptedLookupEngine final : public LookupEngine {
public:
    // The file member holds the id of the lookup input, and the defaulted equality lets a test
    // compare a whole call in one expectation.
    struct EpisodeCall {
        std::int64_t seriesID;
        std::int64_t season;
        std::int64_t episode;
        UUID file;
        bool operator==(const EpisodeCall&) const = default;
    };

    // These functions are read without the mutex, after the wait, so set them before a lookup can
    // reach the engine. An empty one selects the default answer.
    std::function<std::vector<LookupFileResult>(const std::vector<LookupFileInput>&)> onBatch;
    std::function<LookupFileResult(std::int64_t tmdbID, const LookupFileInput&)> onFilm;
    std::function<LookupFileResult(const EpisodeCall&, const LookupFileInput&)> onEpisode;

    // The ids of each batch's inputs, in their order.
    [[nodiscard]] std::vector<std::vector<UUID>> batches() const {
        const std::lock_guard lock(mutex_);
        return batches_;
    }
    // Each batch replaces these inputs, while batches keeps growing. Empty until the first batch
    // arrives.
    [[nodiscard]] std::vector<LookupFileInput> lastBatchInputs() const {
        const std::lock_guard lock(mutex_);
        return lastInputs_;
    }
    [[nodiscard]] std::vector<UUID> filmCalls() const {
        const std::lock_guard lock(mutex_);
        return filmCalls_;
    }
    [[nodiscard]] std::vector<EpisodeCall> episodeCalls() const {
        const std::lock_guard lock(mutex_);
        return episodeCalls_;
    }
    // Calls now waiting in a held engine.
    [[nodiscard]] std::size_t waiting() const {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }

    void hold() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Lets every waiting call go on; later calls do not wait.
    void release() {
        {
            // Changing the state under the mutex keeps a waiter from testing its condition,
            // missing the notification and then sleeping on.
            const std::lock_guard lock(mutex_);
            held_ = false;
            ++releases_;
        }
        changed_.notify_all();
    }
    // Lets the oldest waiting call go on; the engine stays held.
    void releaseOne() {
        {
            const std::lock_guard lock(mutex_);
            ++releases_;
        }
        // All waiters are woken because notify_one could pick a thread whose ticket is not due;
        // the others test their condition again and go back to sleep.
        changed_.notify_all();
    }

    static LookupFileResult matched(const LookupFileInput& input, MediaMetadata metadata) {
        // Braced initialisers run in order, so the status reads the film flag and title before the
        // last use moves the metadata away.
        return LookupFileResult{.id = input.id,
                                .status = MatchStatus::matched(MatchInfo{.method = MatchMethod::manual,
                                                                         .isFilm = metadata.isFilmFamily(),
                                                                         .tmdbID = 1,
                                                                         .title = metadata.item.title}),
                                .metadata = std::move(metadata),
                                .artworkCandidates = {}};
    }

    std::vector<LookupFileResult> lookupBatch(const std::vector<LookupFileInput>& inputs, std::string_view,
                                              std::string_view, bool, bool, std::stop_token stop) override {
        {
            const std::lock_guard lock(mutex_);
            std::vector<UUID> ids;
            for (const auto& input : inputs) ids.push_back(input.id);
            batches_.push_back(std::move(ids));
            lastInputs_.clear();
            for (const auto& input : inputs) lastInputs_.push_back(input);
        }
        // The lock scope has to end before this call, since wait takes the same mutex, which is
        // not recursive.
        wait(stop);
        if (onBatch) return onBatch(inputs);
        std::vector<LookupFileResult> results;
        for (const auto& input : inputs) results.push_back(matched(input, input.metadata));
        return results;
    }

    LookupFileResult applyManualFilmMatch(std::int64_t tmdbID, const LookupFileInput& input, std::string_view,
                                          std::string_view, bool, LocalArtworkFinder*, std::stop_token stop) override {
        {
            const std::lock_guard lock(mutex_);
            filmCalls_.push_back(input.id);
        }
        wait(stop);
        return onFilm ? onFilm(tmdbID, input) : matched(input, input.metadata);
    }

    LookupFileResult applyManualEpisodeMatch(std::int64_t seriesID, std::int64_t season, std::int64_t episode,
                                             const LookupFileInput& input, std::string_view, std::string_view, bool,
                                             LocalArtworkFinder*, std::stop_token stop) override {
        const EpisodeCall call{.seriesID = seriesID, .season = season, .episode = episode, .file = input.id};
        {
            const std::lock_guard lock(mutex_);
            episodeCalls_.push_back(call);
        }
        wait(stop);
        return onEpisode ? onEpisode(call, input) : matched(input, input.metadata);
    }

private:
    void wait(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (!held_) return;
        // Tickets number the held calls from 0 in order of arrival. With tickets 0 and 1 waiting
        // and no release so far, one releaseOne makes releases_ 1: ticket 0 passes as 1 > 0, while
        // ticket 1 stays.
        const int ticket = tickets_++;
        ++waiting_;
        changed_.wait(lock, stop, [&] { return !held_ || releases_ > ticket; });
        --waiting_;
        // The waiting count is already lowered here, so a cancelled call does not linger in it. A
        // stop wins even if a release came too, but a call that was not held returned earlier
        // without looking at the token.
        if (stop.stop_requested()) throw Cancelled();
    }

    mutable std::mutex mutex_;
    // The _any variant is needed because its wait accepts a stop token, which
    // std::condition_variable does not.
    std::condition_variable_any changed_;
    bool held_ = false;
    int tickets_ = 0;
    int releases_ = 0;
    std::size_t waiting_ = 0;
    std::vector<std::vector<UUID>> batches_;
    std::vector<LookupFileInput> lastInputs_;
    std::vector<UUID> filmCalls_;
    std::vector<EpisodeCall> episodeCalls_;
};

} // namespace tessary::ModelTestSupport

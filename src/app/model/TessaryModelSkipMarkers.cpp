// Intro, recap, credits and preview timings of queued files: one lookup per
// file and question at a time, written back only while the file still asks it.
#include "model/TessaryModel.hpp"

#include "model/FileDuration.hpp"

#include "SkipDB/SkipQuery.hpp"

#include <algorithm>
#include <chrono>

namespace tessary {

namespace {

std::expected<SkipQuery, SkipQueryProblem> skipQuery(const QueuedFileItem& item) {
    return SkipQuery::make(item.metadata, FileDuration::seconds(item));
}

// A call that has nothing to wait for returns at once; its caller is still there.
void finishCall(const std::function<void()>& completion, QObject* /*context*/) {
    if (completion) completion();
}

// Runs the waiters that are still wanted, in the order they came.
void complete(SkipLookupTask& task) {
    task.finished = true;
    auto waiters = std::move(task.waiters);
    task.waiters.clear();
    for (auto& waiter : waiters) {
        if (waiter.hasContext && !waiter.context) continue;
        if (waiter.resume) waiter.resume();
    }
}

} // namespace

std::string TessaryModel::skipLookupKey(const QueuedFileItem& item) const {
    if (!settings_->lookUpSkipMarkers()) return "off";
    const auto query = skipQuery(item);
    if (!query) return "unavailable|" + query.error().reason();
    return query->key();
}

void TessaryModel::lookUpSkipMarkers(const UUID& id, bool force, std::function<void()> completion, QObject* context) {
    if (!settings_->lookUpSkipMarkers()) return finishCall(completion, context);
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    if (found == items_.end()) return finishCall(completion, context);
    const auto query = skipQuery(*found);
    if (!query) {
        SkipLookupState unavailable = SkipLookupState::unavailable(query.error().reason());
        // Showing a file asks again each time: an answer already given changes nothing.
        if (found->skipLookup == unavailable && !found->skipLookupKey && !found->skipSegments)
            return finishCall(completion, context);
        modifyItem(id, [&](QueuedFileItem& item) {
            item.skipLookup = std::move(unavailable);
            item.skipLookupKey = std::nullopt;
            item.skipSegments = std::nullopt;
        });
        return finishCall(completion, context);
    }
    const std::string key = query->key();
    if (!force) {
        if (found->skipLookupKey == key && found->skipLookup.isDone()) return finishCall(completion, context);
        const auto running = skipLookupInFlight_.find(id);
        if (running != skipLookupInFlight_.end() && running->second.key == key && !running->second.task->finished) {
            // Join: once that lookup has written back, settle or ask again.
            running->second.task->wait(context, [this, id, completion = std::move(completion), context]() mutable {
                const auto again = std::ranges::find(items_, id, &QueuedFileItem::id);
                if (again == items_.end()) return finishCall(completion, context);
                // Asking again right after a failure would only fail again.
                if (again->skipLookup.asFailed() != nullptr) return finishCall(completion, context);
                // The file may ask another question by now: the question captured
                // before the wait would have its answer dropped for ever.
                lookUpSkipMarkers(id, false, std::move(completion), context);
            });
            return;
        }
    }
    startSkipLookup(id, *query, force, std::move(completion), context);
}

void TessaryModel::startSkipLookup(const UUID& id, const SkipQuery& query, bool force,
                                   std::function<void()> completion, QObject* context) {
    const std::string key = query.key();
    const bool started = modifyItem(id, [&](QueuedFileItem& item) {
        // A forced lookup of the held question keeps showing the held answer meanwhile.
        if (item.skipLookupKey != key) item.skipSegments = std::nullopt;
        item.skipLookup = SkipLookupState::looking();
    });
    if (!started) return finishCall(completion, context);
    const auto& item = *std::ranges::find(items_, id, &QueuedFileItem::id);

    const UUID token = UUID::random();
    auto task = std::make_shared<SkipLookupTask>();
    task->wait(context, std::move(completion));
    // A record this replaces is not stopped: its lookup runs on and writes back
    // only if the file still asks its question.
    skipLookupInFlight_.insert_or_assign(id, SkipLookupInFlight{.token = token, .key = key, .task = task});

    work_->run(
        *waiting_, {},
        [runner = skipLookupRunner_, metadata = item.metadata, mkv = item.parsedMKV, force](std::stop_token stop) {
            return runner->lookUp(metadata, mkv ? &*mkv : nullptr, force, std::chrono::system_clock::now(),
                                  std::move(stop));
        },
        [this, id, token, query, task](SkipLookupOutcome outcome) {
            finishSkipLookup(id, token, query, outcome);
            complete(*task);
        },
        // A lookup that threw fails as one whose request failed, a stopped one
        // ends idle, and its waiters go on.
        [this, id, token, query, task](const JobFailure& failure) {
            finishSkipLookup(id, token, query,
                             {.state = failure ? SkipLookupState::failed(failure->sentence) : SkipLookupState::idle(),
                              .queryKey = query.key()});
            complete(*task);
        });
}

void TessaryModel::finishSkipLookup(const UUID& id, const UUID& token, const SkipQuery& query,
                                    const SkipLookupOutcome& outcome) {
    if (const auto record = skipLookupInFlight_.find(id);
        record != skipLookupInFlight_.end() && record->second.token == token) {
        skipLookupInFlight_.erase(record);
    }
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    if (found == items_.end()) return;
    // An answer to a question the file no longer asks is dropped; unless a newer
    // lookup of the file runs, nothing is looking any more.
    const auto current = skipQuery(*found);
    if (!current || *current != query) {
        if (found->skipLookup.isLooking() && !skipLookupInFlight_.contains(id)) {
            modifyItem(id, [](QueuedFileItem& item) { item.skipLookup = SkipLookupState::idle(); });
        }
        return;
    }
    if (outcome.state.isIdle()) {
        if (found->skipLookup.isLooking()) {
            modifyItem(id, [](QueuedFileItem& item) { item.skipLookup = SkipLookupState::idle(); });
        }
        return;
    }
    modifyItem(id, [&](QueuedFileItem& item) {
        item.skipSegments = outcome.segments;
        item.skipLookupKey = outcome.queryKey;
        item.skipLookup = outcome.state;
    });
}

void TessaryModel::setSkipSegment(SkipKind kind, bool included, const UUID& id) {
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    if (found == items_.end() || !found->skipSegments) return;
    const auto segment = std::ranges::find(*found->skipSegments, kind, &SkipSegment::kind);
    if (segment == found->skipSegments->end()) return;
    if (included && segment->fitProblem) return;
    const auto position = segment - found->skipSegments->begin();
    modifyItem(id, [&](QueuedFileItem& item) { (*item.skipSegments)[static_cast<std::size_t>(position)].include = included; });
}

SkipChapterPlan TessaryModel::skipChapterPlan(const QueuedFileItem& item) {
    if (!item.skipSegments || !item.parsedMKV) return SkipChapterPlan::unchanged();
    const auto& editions = item.parsedMKV->chapters.editions;
    std::optional<std::vector<ChapterEdition>> imported;
    if (item.chapterImport) imported = ChapterImporter::apply(*item.chapterImport, editions);
    // Hand renames play no part: they do not move chapters.
    return SkipChapterPlanner::plan(imported ? *imported : editions, *item.skipSegments,
                                    FileDuration::nanoseconds(item));
}

} // namespace tessary

#pragma once

#include "Matroska/MatroskaFile.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/UUID.hpp"
#include "SkipDB/SkipLookupOutcome.hpp"
#include "SkipDB/SkipMarkerLookup.hpp"
#include "SkipDB/SkipQuery.hpp"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace tessary {

// The one call the model makes for a file's skip timings, behind an interface
// so that tests can hold a lookup and end it when they choose. Called on a
// worker thread, several at once; blocks until the outcome is known.
class SkipLookupRunner {
public:
    virtual ~SkipLookupRunner() = default;
    [[nodiscard]] virtual SkipLookupOutcome lookUp(const MediaMetadata& metadata, const MatroskaFile* mkv, bool force,
                                                   std::chrono::system_clock::time_point now,
                                                   std::stop_token stop) const = 0;
};

// The live runner: the model's SkipMarkerLookup, which must outlive it.
class SkipMarkerLookupRunner final : public SkipLookupRunner {
public:
    explicit SkipMarkerLookupRunner(const SkipMarkerLookup& lookup) : lookup_(&lookup) {}
    [[nodiscard]] SkipLookupOutcome lookUp(const MediaMetadata& metadata, const MatroskaFile* mkv, bool force,
                                           std::chrono::system_clock::time_point now,
                                           std::stop_token stop) const override {
        return lookup_->lookUp(metadata, mkv, force, now, std::move(stop));
    }

private:
    const SkipMarkerLookup* lookup_;
};

// One running skip-timing lookup and the callers waiting for its end. Lives
// on the main thread; the waiters run there once the answer is written back.
struct SkipLookupTask {
    struct Waiter {
        // A waiter with a context is dropped when its context is gone.
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> resume;
    };

    std::vector<Waiter> waiters;
    bool finished = false;

    void wait(QObject* context, std::function<void()> resume) {
        waiters.push_back({context, context != nullptr, std::move(resume)});
    }
};

// The lookup that owns a file's in-flight slot: its token, the query key it
// answers and its task. Only the task with this token removes the record.
struct SkipLookupInFlight {
    UUID token;
    std::string key;
    std::shared_ptr<SkipLookupTask> task;
};

} // namespace tessary

// Where the batch write meets the other parts of the model: the write's
// progress relay and its texts, the skip-timing lookup and the Plex queue.
#include "model/TessaryModel.hpp"

#include <mutex>

namespace tessary {

namespace {

// Newest-only hand-over of a write's reports to the model's thread.
struct InterimRelay {
    std::mutex mutex;
    std::optional<TagWriteProgress> latest;
    bool scheduled = false;
    bool finished = false;
};

} // namespace

TessaryModel::SavingProgressLink
TessaryModel::openSavingProgress(std::function<void(const TagWriteProgress&)> deliver) {
    auto relay = std::make_shared<InterimRelay>();
    auto send = [this, relay, deliver = std::move(deliver)](const TagWriteProgress& report) {
        {
            const std::lock_guard lock(relay->mutex);
            if (relay->finished) return;
            relay->latest = report;
            if (relay->scheduled) return;
            relay->scheduled = true;
        }
        QMetaObject::invokeMethod(
            this,
            [relay, deliver] {
                std::unique_lock lock(relay->mutex);
                while (!relay->finished && relay->latest) {
                    const TagWriteProgress next = *std::exchange(relay->latest, std::nullopt);
                    lock.unlock();
                    deliver(next);
                    lock.lock();
                }
                relay->latest = std::nullopt;
                relay->scheduled = false;
            },
            Qt::QueuedConnection);
    };
    auto finish = [relay] {
        const std::lock_guard lock(relay->mutex);
        relay->finished = true;
        relay->latest = std::nullopt;
    };
    return {.send = std::move(send), .finish = std::move(finish)};
}

std::string TessaryModel::savingStageText(const TagWriteProgress&) { return {}; }

void TessaryModel::awaitSavingSkipLookup(const UUID& id, std::function<void()> resume) {
    lookUpSkipMarkers(id, false, std::move(resume), this);
}

void TessaryModel::handSavedFileToPlex(const UUID&) {}

void TessaryModel::cancelPlexSendsForQuit() {}

} // namespace tessary

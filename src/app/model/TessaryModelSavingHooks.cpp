// Where the batch write meets the other parts of the model: the write's
// progress relay and its texts, the skip-timing lookup and the Plex queue.
#include "model/TessaryModel.hpp"

#include "model/WriteProgressRelay.hpp"

namespace tessary {

TessaryModel::SavingProgressLink
TessaryModel::openSavingProgress(std::function<void(const TagWriteProgress&)> deliver) {
    auto relay = WriteProgressRelay::make(*this, std::move(deliver), noticeInterval_);
    return {.send = [relay](const TagWriteProgress& report) { relay->send(report); },
            .finish = [relay] { relay->finish(); }};
}

WriteStageText TessaryModel::savingStageText(const TagWriteProgress& progress) {
    return describeWriteProgress(progress);
}

void TessaryModel::awaitSavingSkipLookup(const UUID& id, std::function<void()> resume) {
    lookUpSkipMarkers(id, false, std::move(resume), this);
}

void TessaryModel::handSavedFileToPlex(const UUID& id) { queuePictureForPlex(id); }

void TessaryModel::cancelPlexSendsForQuit() { cancelPendingPlexSends(); }

} // namespace tessary

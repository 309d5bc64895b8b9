/*
 * Looks the shown file up by id in the model's queue on every call, and passes the requests for
 * sheets through one compare-and-notify update.
 */
#include "widgets/inspector/InspectorSession.hpp"

#include <algorithm>

namespace tessary {

InspectorSession::InspectorSession(TessaryModel& model, UUID fileID, QObject* parent)
    : QObject(parent), model_(model), fileID_(fileID) {}

// Resets the view state without emitting viewStateChanged, so the caller has to refresh whatever
// displays it.
void InspectorSession::showFile(UUID fileID) {
    fileID_ = fileID;
    viewState_ = {};
    ++showing_;
}

const QueuedFileItem* InspectorSession::item() const {
    return model_.queue().find(fileID_);
}

void InspectorSession::updateViewState(const std::function<void(InspectorViewState&)>& change) {
    // The change runs on a copy; the signal follows the store, so slots already read the new
    // state.
    InspectorViewState next = viewState_;
    change(next);
    if (next == viewState_) return;
    viewState_ = std::move(next);
    emit viewStateChanged();
}

void InspectorSession::openMatchSheet(MatchSheetMode mode) {
    updateViewState([&](InspectorViewState& state) { state.chooseMatchMode = mode; });
}

void InspectorSession::openArtworkPicker(std::string tabID) {
    updateViewState([&](InspectorViewState& state) { state.artworkPickerTabID = std::move(tabID); });
}

void InspectorSession::requestCrop(PendingCropArtwork pending) {
    updateViewState([&](InspectorViewState& state) { state.pendingCrop = std::move(pending); });
}

} // namespace tessary

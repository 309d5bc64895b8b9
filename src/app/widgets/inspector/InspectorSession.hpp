#pragma once

#include "presenters/inspector/InspectorViewState.hpp"

#include "model/TessaryModel.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace tessary {

class DesktopServices;

// The inspector of one shown file: the model, the file's id (never a copy of
// the file: actions read the model's current file) and the view state every
// card shares. A new session, with fresh view state, for each file shown.
class InspectorSession final : public QObject {
    Q_OBJECT

public:
    InspectorSession(TessaryModel& model, UUID fileID, QObject* parent = nullptr);

    [[nodiscard]] TessaryModel& model() const noexcept { return model_; }
    [[nodiscard]] const UUID& fileID() const noexcept { return fileID_; }
    // The shown file as the model holds it now; null once it has left the queue.
    // Valid until the model's queue next changes.
    [[nodiscard]] const QueuedFileItem* item() const;

    [[nodiscard]] const InspectorViewState& viewState() const noexcept { return viewState_; }
    // Changes the view state; viewStateChanged only when it really changed.
    void updateViewState(const std::function<void(InspectorViewState&)>& change);

    // The sheets open through the view state; the pane presents them and clears
    // the member again when the sheet closes.
    void openMatchSheet(MatchSheetMode mode);
    void openArtworkPicker(std::string tabID);
    void requestCrop(PendingCropArtwork pending);

    // What reveals files in the file manager; null when nothing should.
    [[nodiscard]] DesktopServices* desktop() const noexcept { return desktop_.get(); }
    void setDesktop(std::shared_ptr<DesktopServices> desktop) { desktop_ = std::move(desktop); }

signals:
    void viewStateChanged();

private:
    std::shared_ptr<DesktopServices> desktop_;
    TessaryModel& model_;
    UUID fileID_;
    InspectorViewState viewState_;
};

} // namespace tessary

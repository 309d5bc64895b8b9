#pragma once

#include "presenters/inspector/InspectorViewState.hpp"

#include "model/TessaryModel.hpp"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessary {

class DesktopServices;
class Dialogs;

// The inspector of the shown file: the model, the file's id (never a copy of
// the file: actions read the model's current file) and the view state every
// card shares. Another file shown starts with fresh view state.
class InspectorSession final : public QObject {
    Q_OBJECT

public:
    InspectorSession(TessaryModel& model, UUID fileID, QObject* parent = nullptr);

    [[nodiscard]] TessaryModel& model() const noexcept { return model_; }
    [[nodiscard]] const UUID& fileID() const noexcept { return fileID_; }
    // Shows another file: fresh view state, and a new showing, so that an answer
    // asked for during an earlier one (an open panel, a picture to crop) can tell
    // it came too late.
    void showFile(UUID fileID);
    // Which showing of a file this is; changes with every showFile.
    [[nodiscard]] std::uint64_t showing() const noexcept { return showing_; }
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
    // Media cards: the open panels the cards show ("Choose…" of a picture slot); null: none is shown.
    [[nodiscard]] Dialogs* dialogs() const noexcept { return dialogs_.get(); }
    void setDialogs(std::shared_ptr<Dialogs> dialogs) { dialogs_ = std::move(dialogs); }
    // Whether the pane makes its cards over turns, so that a card may leave its
    // parts below its top to the pane's later turns (InspectorCard::takeLaterPart).
    [[nodiscard]] bool cardsOverTurns() const noexcept { return cardsOverTurns_; }
    void setCardsOverTurns(bool overTurns) { cardsOverTurns_ = overTurns; }

signals:
    void viewStateChanged();

private:
    std::shared_ptr<DesktopServices> desktop_;
    std::shared_ptr<Dialogs> dialogs_; // media cards
    TessaryModel& model_;
    UUID fileID_;
    std::uint64_t showing_ = 0;
    bool cardsOverTurns_ = false;
    InspectorViewState viewState_;
};

} // namespace tessary

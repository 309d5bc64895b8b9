#pragma once

#include "widgets/picker/ArtworkPickerController.hpp"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;

namespace tessary {

class ArtworkCandidateGrid;
class Dialogs;
class PickerPanelRow;
class PickerDropZone;
class PickerTabButton;
class InspectorSpinner;
namespace design {
class DSButton;
}

// The artwork picker over one queued file: a tab per artwork slot of its kind,
// the ranked TMDB candidates of the active tab as a grid of cards, the notes,
// the drop zone and the footer. Window-modal; Escape is "Cancel", Return does
// nothing.
class ArtworkPickerDialog final : public QDialog {
    Q_OBJECT

public:
    // Opens the picker over parent for the queued file, on the tab with that id
    // (the first tab when the file's list has none). Deletes itself when closed.
    // Null when no queued file has the id. dismissed is called exactly once: when
    // the picker closes, or at once when it could not open (the inspector's
    // sheets interface).
    static ArtworkPickerDialog* open(QWidget* parent, TessaryModel& model, const UUID& fileID,
                                     const std::string& tabID, std::function<void()> dismissed = {});

    // A picker over a copy of the file; a preloaded state makes it start from that
    // state and load nothing by itself (screenshots, tests).
    ArtworkPickerDialog(QWidget* parent, TessaryModel& model, QueuedFileItem item,
                        std::optional<std::string> initialTabID,
                        std::optional<ArtworkPickerController::PreloadedState> preloaded = std::nullopt);
    ~ArtworkPickerDialog() override;

    [[nodiscard]] ArtworkPickerController& controller() noexcept { return *controller_; }
    [[nodiscard]] ArtworkCandidateGrid& grid() noexcept { return *grid_; }
    // The open panel behind "Choose File…"; without one the button does nothing.
    void setDialogs(Dialogs* dialogs);
    // "Choose File…": one picture file, read and routed to the active tab.
    void chooseLocalImage();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildHeader(QWidget* header);
    void buildTabBar(QScrollArea* bar);
    QWidget* buildMiddle();
    QWidget* buildFooter();
    // Sets every text, flag and page from the controller, changing only what differs.
    void apply();
    void scrollTabIntoView(bool animated);

    ArtworkPickerController* controller_;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QScrollArea* tabBar_ = nullptr;
    std::map<std::string, PickerTabButton*> tabButtons_;
    PickerPanelRow* note_ = nullptr;
    PickerPanelRow* error_ = nullptr;
    QStackedWidget* states_ = nullptr;
    ArtworkCandidateGrid* grid_ = nullptr;
    PickerDropZone* dropZone_ = nullptr;
    design::DSButton* useSelected_ = nullptr;
    InspectorSpinner* applyingSpinner_ = nullptr;
    std::string scrolledTabID_;
    bool started_ = false;
    Dialogs* dialogs_ = nullptr;
};

} // namespace tessary

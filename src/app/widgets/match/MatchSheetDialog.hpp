#pragma once

#include "widgets/match/MatchSheetController.hpp"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace tessary {

class InspectorSpinner;
class MatchCandidateRow;
class MatchEpisodeRow;
class MatchModePicker;
namespace design {
class DSButton;
}

// The manual match sheet over one queued file: the mode, the search row, the
// error line, the film results or the series, season and episode browser, and
// the footer with the folder switch and "Use This Match". Window-modal; Escape
// and closing are "Cancel"; there is no default button, so Return in the query
// or Year field searches and never applies.
class MatchSheetDialog final : public QDialog {
    Q_OBJECT

public:
    // Opens the sheet over parent for the queued file in the mode. Deletes itself
    // when closed. Null when no queued file has the id. dismissed is called
    // exactly once: when the sheet closes, or at once when it could not open.
    static MatchSheetDialog* open(QWidget* parent, TessaryModel& model, const UUID& fileID,
                                  std::optional<match::MatchMode> mode, std::function<void()> dismissed = {});

    // A sheet over a copy of the file; a preloaded state makes it start from that
    // state and load nothing by itself (screenshots, tests).
    MatchSheetDialog(QWidget* parent, TessaryModel& model, QueuedFileItem item,
                     std::optional<match::MatchMode> initialMode,
                     std::optional<MatchSheetController::PreloadedState> preloaded = std::nullopt);
    ~MatchSheetDialog() override;

    [[nodiscard]] MatchSheetController& controller() noexcept { return *controller_; }
    // The rows on show, in list order (hidden spare rows left out).
    [[nodiscard]] std::vector<MatchCandidateRow*> filmRows() const;
    [[nodiscard]] std::vector<MatchCandidateRow*> seriesRows() const;
    [[nodiscard]] std::vector<MatchEpisodeRow*> episodeRows() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QWidget* buildHeader();
    QWidget* buildSearchBar();
    QWidget* buildErrorLine();
    QWidget* buildFilmBody();
    QWidget* buildTVBody();
    QWidget* buildFooter();
    // Sets every text, flag, row and page from the controller, changing only what differs.
    void apply();
    void applyRows(std::vector<MatchCandidateRow*>& pool, QVBoxLayout* column,
                   const std::vector<TMDBSearchMatchChoice>& rows, std::optional<std::int64_t> selected,
                   bool films);
    void applyEpisodes();
    void applySeasonPicker();
    void posterArrived(const QString& path);

    MatchSheetController* controller_;
    MatchModePicker* modePicker_ = nullptr;
    QLineEdit* query_ = nullptr;
    QLineEdit* year_ = nullptr;
    design::DSButton* search_ = nullptr;
    InspectorSpinner* searchSpinner_ = nullptr;
    QWidget* errorLine_ = nullptr;
    QLabel* errorText_ = nullptr;
    QStackedWidget* results_ = nullptr;

    QLabel* filmCount_ = nullptr;
    QStackedWidget* filmBody_ = nullptr;
    QLabel* filmPlaceholder_ = nullptr;
    QVBoxLayout* filmColumn_ = nullptr;
    std::vector<MatchCandidateRow*> filmRows_;

    QLabel* seriesCount_ = nullptr;
    QStackedWidget* seriesBody_ = nullptr;
    QLabel* seriesPlaceholder_ = nullptr;
    QVBoxLayout* seriesColumn_ = nullptr;
    std::vector<MatchCandidateRow*> seriesRows_;
    QComboBox* seasonPicker_ = nullptr;
    std::vector<std::pair<std::int64_t, std::string>> seasonEntries_;
    QStackedWidget* episodesBody_ = nullptr;
    QLabel* episodesPlaceholder_ = nullptr;
    QVBoxLayout* episodesColumn_ = nullptr;
    std::vector<MatchEpisodeRow*> episodeRows_;

    QCheckBox* peerSwitch_ = nullptr;
    QLabel* keptPlace_ = nullptr;
    design::DSButton* useMatch_ = nullptr;
    InspectorSpinner* applyingSpinner_ = nullptr;
    bool started_ = false;
};

} // namespace tessary

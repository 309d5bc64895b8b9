#pragma once

#include "widgets/inspector/InspectorCard.hpp"

class QLabel;
class QPushButton;

namespace tessary {

class CastAddRow;
class CastGrid;
class SynopsisEditor;

// The series and season card of an episode: the series synopsis, the series
// cast and the season synopsis, each edited once for every queued episode that
// shares them.
class SeriesSeasonCard : public InspectorSectionCard {
    Q_OBJECT
public:
    explicit SeriesSeasonCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;
    void reset() override;

    [[nodiscard]] SynopsisEditor& seriesEditor() const noexcept { return *seriesEditor_; }
    [[nodiscard]] SynopsisEditor& seasonEditor() const noexcept { return *seasonEditor_; }
    [[nodiscard]] CastGrid& grid() const noexcept { return *grid_; }
    [[nodiscard]] QPushButton& showAllToggle() const noexcept { return *toggle_; }
    [[nodiscard]] CastAddRow& addRow() const noexcept { return *addRow_; }
    [[nodiscard]] QLabel& castSubtitle() const noexcept { return *castSubtitle_; }
    [[nodiscard]] QLabel& seasonTitle() const noexcept { return *seasonTitle_; }

private:
    QLabel* seriesSubtitle_;
    SynopsisEditor* seriesEditor_;
    QWidget* castLabel_;
    QLabel* castSubtitle_;
    CastGrid* grid_;
    QPushButton* toggle_;
    CastAddRow* addRow_;
    QWidget* seasonLabel_;
    QLabel* seasonTitle_;
    QLabel* seasonSubtitle_;
    SynopsisEditor* seasonEditor_;
};

} // namespace tessary

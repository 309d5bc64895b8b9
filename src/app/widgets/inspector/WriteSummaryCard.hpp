#pragma once

#include "presenters/inspector/WriteSummaryView.hpp"
#include "widgets/inspector/InspectorCard.hpp"
#include "widgets/inspector/InspectorWidgetKit.hpp"

#include <array>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessary {

class InspectorSpinner;

// "What will be written": what saving the shown file would write into the MKV,
// the NFO files and the sidecar pictures, or a waiting header until the file's
// first preview is built. The chevron collapses it to its header.
class WriteSummaryCard final : public InspectorCard {
    Q_OBJECT

public:
    WriteSummaryCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;

    [[nodiscard]] const WriteSummaryView& view() const noexcept { return view_; }
    [[nodiscard]] InspectorKit::SymbolButton& toggle() const noexcept { return *toggle_; }
    [[nodiscard]] InspectorKit::Chip& chip() const noexcept { return *chip_; }
    [[nodiscard]] QWidget& body() const noexcept { return *body_; }
    // The texts of a column's lines as shown ("label=value" for label-value lines).
    [[nodiscard]] std::vector<QString> shownLines(std::size_t column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Line;
    void applyColumn(std::size_t index, const SummaryColumn& column);

    WriteSummaryView view_;
    bool applied_ = false;
    QWidget* header_;
    InspectorSpinner* spinner_;
    QLabel* working_;
    InspectorKit::Chip* chip_;
    InspectorKit::SymbolButton* toggle_;
    QWidget* body_;
    std::array<QWidget*, 3> columns_{};
    std::array<QLabel*, 3> columnTitles_{};
    std::array<QLabel*, 3> columnCounts_{};
    std::array<QVBoxLayout*, 3> columnLines_{};
    std::array<std::vector<Line*>, 3> lines_;
    QWidget* footnoteRow_;
    QLabel* footnote_;
};

} // namespace tessary

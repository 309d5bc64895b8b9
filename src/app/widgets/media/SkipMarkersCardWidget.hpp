/*
 * Declares the card for a file's skip segments and the row widget it uses for each. Both are
 * filled through apply, and the card passes the file's id down so a row can report its own clicks.
 * The widget pointers do not own anything: Qt's parent tree deletes the widgets.
 */
#pragma once

#include "presenters/media/SkipMarkersCard.hpp"
#include "widgets/inspector/InspectorCard.hpp"

#include "Platform/UUID.hpp"

#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace tessary {

class TessaryModel;

// One segment: its checkbox, kind, times, fit words and, when left out, its reason.
class SkipSegmentRowWidget final : public QWidget {
public:
    SkipSegmentRowWidget(TessaryModel& model, QWidget* parent);
    void apply(const SkipMarkersCard::SegmentRow& row, const UUID& fileID);
    [[nodiscard]] QCheckBox* checkBox() const noexcept { return check_; }
    [[nodiscard]] QLabel* rightLabel() const noexcept { return right_; }

private:
    // Held by reference, so the model must outlive the row.
    TessaryModel& model_;
    SkipKind kind_ = SkipKind::intro;
    UUID fileID_;
    QCheckBox* check_;
    QLabel* kindName_;
    QLabel* times_;
    QLabel* right_;
    QLabel* sentence_;
};

// The intro and credits card of the shown file.
class SkipMarkersCardWidget final : public InspectorSectionCard {
public:
    explicit SkipMarkersCardWidget(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;

    [[nodiscard]] const SkipMarkersCard::CardView& view() const noexcept { return view_; }
    // Null past the last row. A returned pointer is good only until an apply with fewer segments
    // deletes that row.
    [[nodiscard]] SkipSegmentRowWidget* row(std::size_t index) const {
        return index < rows_.size() ? rows_[index] : nullptr;
    }
    [[nodiscard]] QAbstractButton* retryButton() const noexcept { return retry_; }

private:
    SkipMarkersCard::CardView view_{};
    QWidget* progress_;
    QLabel* progressText_;
    QLabel* note_;
    QWidget* failed_;
    QLabel* failedText_;
    QAbstractButton* retry_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    // After apply, entry i shows view_.rows[i].
    std::vector<SkipSegmentRowWidget*> rows_;
    QWidget* notesBox_;
    QVBoxLayout* notesLayout_;
    // Can be longer than view_.notes, as unused labels stay here hidden.
    std::vector<QLabel*> notes_;
};

} // namespace tessary

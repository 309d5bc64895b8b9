#pragma once

#include "presenters/media/ChaptersCard.hpp"
#include "widgets/inspector/InspectorCard.hpp"

#include "Platform/UUID.hpp"

#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QAbstractButton;
class QVBoxLayout;

namespace tessary {

namespace design {
class DSButton;
}
class TessaryModel;

// One chapter: start time, name (a field, or plain text when read-only), marks
// and the revert button.
class ChapterRowWidget final : public QWidget {
public:
    ChapterRowWidget(TessaryModel& model, QWidget* parent);
    void apply(const ChaptersCard::RowView& row, const UUID& fileID, bool readOnly, bool anyEdited, bool busy);
    [[nodiscard]] QLineEdit* field() const noexcept { return field_; }
    [[nodiscard]] QAbstractButton* revertButton() const;
    [[nodiscard]] QWidget* changeMark() const noexcept { return mark_; }
    [[nodiscard]] QLabel* nameLabel() const noexcept { return name_; }

private:
    TessaryModel& model_;
    std::int64_t id_ = -1;
    UUID fileID_;
    QLabel* clock_;
    QLabel* name_;
    QWidget* fieldBox_;
    QLineEdit* field_;
    QWidget* mark_;
    QLabel* skip_;
    QWidget* revertSlot_;
    design::DSButton* revert_;
};

// The chapters card of the shown file.
class ChaptersCardWidget final : public InspectorSectionCard {
public:
    explicit ChaptersCardWidget(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;

    [[nodiscard]] const ChaptersCard::CardView& view() const noexcept { return view_; }
    [[nodiscard]] bool isOutlineShown() const;
    [[nodiscard]] ChapterRowWidget* row(std::size_t index) const { return index < rows_.size() ? rows_[index] : nullptr; }
    [[nodiscard]] std::size_t rowCount() const noexcept { return rows_.size(); }
    [[nodiscard]] QScrollArea* list() const noexcept { return scroll_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDropTargeted(bool targeted);

    ChaptersCard::CardView view_{};
    QLabel* status_;
    design::DSButton* tidy_;
    design::DSButton* clear_;
    design::DSButton* import_;
    QLabel* problem_;
    QWidget* fit_;
    QVBoxLayout* fitNotes_;
    std::vector<QLabel*> fitLabels_;
    QCheckBox* replace_;
    QScrollArea* scroll_;
    QVBoxLayout* rowsLayout_;
    std::vector<ChapterRowWidget*> rows_;
    QWidget* outline_;
};

} // namespace tessary

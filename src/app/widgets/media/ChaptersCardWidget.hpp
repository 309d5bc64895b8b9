#pragma once

#include "presenters/media/ChaptersCard.hpp"
#include "widgets/inspector/InspectorCard.hpp"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace tessary {

namespace design {
class DSButton;
}
class ChapterListView;

// The chapters card of the shown file.
class ChaptersCardWidget final : public InspectorSectionCard {
public:
    explicit ChaptersCardWidget(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;
    void reset() override;

    [[nodiscard]] const ChaptersCard::CardView& view() const noexcept { return view_; }
    [[nodiscard]] bool isOutlineShown() const;
    // The chapter list: one view over every row, with at most one name editor open.
    [[nodiscard]] ChapterListView* list() const noexcept { return list_; }
    [[nodiscard]] std::size_t rowCount() const;
    // A row as the list shows it now.
    [[nodiscard]] ChaptersCard::RowView rowView(std::size_t index) const;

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
    ChapterListView* list_;
    QWidget* outline_;
};

} // namespace tessary

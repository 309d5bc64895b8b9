#pragma once

#include "widgets/picker/ArtworkPickerController.hpp"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

namespace tessary {

// The active tab's candidates as rows, for the grid.
class ArtworkCandidateListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ArtworkCandidateListModel(ArtworkPickerController& picker, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // The row of a candidate id, or -1.
    [[nodiscard]] int rowOf(const std::string& candidateID) const;
    // The picker changed: a new list resets the rows, anything else repaints them.
    void refresh();
    void thumbnailArrived(const QString& candidateID);

private:
    ArtworkPickerController& picker_;
    std::vector<std::string> shownIDs_;
};

// One badge under a card's picture: its rounded box and the text it shows.
struct CardBadgeLayout {
    QRectF box;
    QString text;
};
// The badges in a row from `origin`, 4 apart, each shortened with an ellipsis where
// it would run past `right` (the picture's edge); one with no room left is not shown.
[[nodiscard]] std::vector<CardBadgeLayout> layoutCardBadges(QPointF origin, qreal right, const QStringList& texts);

// Paints one candidate card and asks for its thumbnail the first time it is
// painted, so pictures load only for cards that come into view.
class ArtworkCardDelegate final : public QStyledItemDelegate {
public:
    ArtworkCardDelegate(ArtworkPickerController& picker, QListView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ArtworkPickerController& picker_;
    QListView& view_;
};

// The lazy grid of cards: five columns on portrait tabs, else three, all equal.
class ArtworkCandidateGrid final : public QListView {
    Q_OBJECT

public:
    static constexpr int spacing = 12;

    ArtworkCandidateGrid(ArtworkPickerController& picker, QWidget* parent = nullptr);
    [[nodiscard]] ArtworkCandidateListModel& listModel() noexcept { return *model_; }
    // The width of one card at the view's current width.
    [[nodiscard]] int cardWidth() const;
    // Mirrors the picker's selection on the view's current row.
    void syncSelection();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ArtworkPickerController& picker_;
    ArtworkCandidateListModel* model_;
};

} // namespace tessary

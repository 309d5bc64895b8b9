#pragma once

#include "presenters/plexsend/SendToPlexView.hpp"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QListView;

namespace tessary {

class PlexSendModel;

// The owner list: one row per shown owner of the window's model, read on
// demand, so a library of many thousands costs one reset per keystroke.
class PlexOwnerListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    // Starts over from the model's shown owners (or none).
    void reload(const PlexSendModel* send);
    // The selection changed: repaints the rows.
    void selectionChanged();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // The rating key of the row.
    [[nodiscard]] std::optional<std::string> keyAt(int row) const;
    [[nodiscard]] SendToPlexView::OwnerRow rowAt(int row) const;

    static constexpr int keyRole = Qt::UserRole + 1;

private:
    const PlexSendModel* send_ = nullptr;
    std::vector<std::size_t> shown_;
};

// Paints an owner row: the title, the year, the selected row's fill.
class PlexOwnerDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The item list: the chosen owner's files with their outcomes.
class PlexItemListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    // Rows with the same ids are updated where they differ; other lists start over.
    void apply(const std::vector<PlexSendItem>& items);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] const SendToPlexView::ItemRow& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

private:
    std::vector<std::string> ids_;
    std::vector<SendToPlexView::ItemRow> rows_;
};

// Paints an item row: the outcome's symbol, the name, the message, the kind, a line below.
class PlexItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    PlexItemDelegate(QListView* view, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The message's box for a row of the width.
    [[nodiscard]] double messageWidth(double rowWidth, const SendToPlexView::ItemRow& row) const;
    QListView* view_;
};

} // namespace tessary

#pragma once

#include "widgets/main/FileListModel.hpp"

#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

namespace tessary {

// Paints the file list's rows from their states, read at paint time, and says
// where each row's own buttons lie.
class FileListDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit FileListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    enum class Part { none, row, remove, reveal, clearSaved, dropRow };
    // What a point of the row falls on.
    [[nodiscard]] Part partAt(const FileListModel::Row& row, const QRect& rect, QPoint point) const;

    // The name on at most two lines, cut in the middle when it needs more.
    [[nodiscard]] QStringList nameLines(const QString& name, const QFont& font, int width) const;

private:
    mutable QHash<QString, QStringList> nameLinesCache_;
};

// The scrolling list of the left column. Clicks and keys turn into the model
// calls the owner gives it; the selected file is the model's, never the view's.
class FileListView final : public QListView {
    Q_OBJECT

public:
    explicit FileListView(QWidget* parent);

    [[nodiscard]] FileListModel* listModel() const noexcept { return model_; }
    [[nodiscard]] FileListDelegate* listDelegate() const noexcept { return delegate_; }

    std::function<void(const UUID&)> onSelect;
    std::function<void(const UUID&)> onRemove;
    std::function<void()> onAddFiles;
    std::function<void()> onClearSaved;
    std::function<void(const std::filesystem::path&)> onReveal;

    // Acts as a click on that part of the row.
    void activate(int row, FileListDelegate::Part part);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    [[nodiscard]] FileListDelegate::Part partAt(QPoint point, int* row) const;

    FileListModel* model_;
    FileListDelegate* delegate_;
    int pressedRow_ = -1;
    FileListDelegate::Part pressedPart_ = FileListDelegate::Part::none;
};

} // namespace tessary

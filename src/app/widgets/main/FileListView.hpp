#pragma once

#include "widgets/main/FileListModel.hpp"
#include "widgets/main/FileListViewRows.hpp"
#include "widgets/design/ShapedTexts.hpp"

#include <QAbstractItemView>
#include <QAccessible>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
    // The row's own button (remove, show or clear), or none.
    [[nodiscard]] static Part buttonOf(const FileListModel::Row& row);
    // Where that part of the row lies; the row's card for the row itself.
    [[nodiscard]] QRect partRect(const FileListModel::Row& row, const QRect& rect, Part part) const;

    // Which part of the current row the keyboard is on: the row, or its button.
    void setFocusedPart(Part part) { focusedPart_ = part; }

    // The name on at most two lines, cut in the middle when it needs more.
    [[nodiscard]] QStringList nameLines(const QString& name, const QFont& font, int width) const;
    // How many lines nameLines gives, 1 or 2, which is all a row's height needs:
    // a name clearly shorter or longer than the width is settled without shaping it.
    [[nodiscard]] int nameLineCount(const QString& name, const QFont& font, int width) const;

    // Every font the rows draw with.
    [[nodiscard]] static std::vector<QFont> rowFonts();

    // The rows' lines of text, each shaped once for its text and width.
    [[nodiscard]] const design::ShapedTexts& shapedTexts() const noexcept { return texts_; }

private:
    // The name's width as the sum of its characters' cached advances, without shaping.
    [[nodiscard]] qreal estimatedWidth(const QString& name, const QFont& font) const;
    // The name's width on one line, shaped once.
    [[nodiscard]] int exactWidth(const QString& shapeKey, const QString& name, const QFont& font) const;

    Part focusedPart_ = Part::row;
    mutable design::ShapedTexts texts_;
    mutable QHash<QString, QStringList> nameLinesCache_;
    mutable QHash<int, QHash<QChar, qreal>> advances_;
    // By name and weight: a name's width on one line, and its shaped layout when
    // it wraps. A row whose status pill changes width lays its name out again
    // without shaping it again.
    mutable QHash<QString, int> nameAdvances_;
    mutable QHash<QString, std::shared_ptr<QTextLayout>> shapedNames_;
};

// The scrolling list of the left column. Clicks and keys turn into the model
// calls the owner gives it; the selected file is the model's, never the view's.
// Rows stack top to bottom at the viewport's width. The view keeps their heights
// (StackedRows) and follows the model's row signals: rows that come are measured
// and stacked, rows that go are taken out, a row whose height changed is measured
// alone, so a change costs its own rows whatever the list's length. Only a new
// width, a reset or a change of layout measures every row.
class FileListView final : public QAbstractItemView {
    Q_OBJECT

public:
    explicit FileListView(QWidget* parent);
    ~FileListView() override;

    [[nodiscard]] FileListModel* listModel() const noexcept { return model_; }
    [[nodiscard]] FileListDelegate* listDelegate() const noexcept { return delegate_; }

    std::function<void(const UUID&)> onSelect;
    std::function<void(const UUID&)> onRemove;
    std::function<void()> onAddFiles;
    std::function<void()> onClearSaved;
    std::function<void(const std::filesystem::path&)> onReveal;

    // The width rows are measured and drawn at: the viewport's, less the scroll
    // bar's room while the bar is hidden.
    [[nodiscard]] int rowWidth() const;

    // Acts as a click on that part of the row.
    void activate(int row, FileListDelegate::Part part);

    // The part of the current row the keyboard is on: the row, or its button
    // (Tab moves from a row to its button and on out of the list).
    [[nodiscard]] FileListDelegate::Part focusedPart() const noexcept { return focusedPart_; }
    // Where a part of a row lies, in the viewport's coordinates.
    [[nodiscard]] QRect partRect(int row, FileListDelegate::Part part) const;
    // The name and tooltip of a row's button, empty when it has none.
    [[nodiscard]] QString buttonName(int row) const;
    [[nodiscard]] QString buttonToolTip(int row) const;

    // The accessible readings of a row and of its button, made once per row
    // for as long as the rows keep their places (see accessibleGeneration).
    [[nodiscard]] QAccessibleInterface* accessibleRow(int row);
    [[nodiscard]] QAccessibleInterface* accessibleButton(int row);
    // Moves on whenever rows come, go or move; a reading of an older one is stale.
    [[nodiscard]] quint64 accessibleGeneration() const noexcept { return generation_; }

    [[nodiscard]] QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    [[nodiscard]] QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    [[nodiscard]] QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    [[nodiscard]] int horizontalOffset() const override { return 0; }
    [[nodiscard]] int verticalOffset() const override;
    [[nodiscard]] bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    [[nodiscard]] QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a press or release fell on: a part of one file or saved record (by
    // its id), or the drop row or the Clear button, of which there is one each.
    struct Hit {
        FileListDelegate::Part part = FileListDelegate::Part::none;
        std::optional<UUID> id;
        bool operator==(const Hit&) const = default;
    };
    [[nodiscard]] FileListDelegate::Part partAt(QPoint point, int* row) const;
    [[nodiscard]] Hit hitOf(int row, FileListDelegate::Part part) const;
    void setFocusedPart(FileListDelegate::Part part);
    void rowsMoved();
    void forgetAccessibleRows();
    [[nodiscard]] int measure(int row) const;
    // Measures every row again.
    void layOutRows();
    void rowsGone(int first, int last);
    void rowResized(int row);
    // The rows that stood from that height of the list down moved by dy (a row
    // above them grew, shrank, came or went) and are otherwise as they were: the
    // pixels already painted are moved, and only the strip they leave is painted.
    void rowsShifted(int from, int dy);

    FileListModel* model_;
    FileListDelegate* delegate_;
    StackedRows rows_;
    int laidOutWidth_ = 0;
    // The row width last worked out, and what it was worked out from.
    struct RowWidthBasis {
        QSize size;
        Qt::ScrollBarPolicy policy = Qt::ScrollBarAsNeeded;
        std::uint64_t style = 0;
        bool operator==(const RowWidthBasis&) const = default;
    };
    mutable RowWidthBasis rowWidthBasis_;
    mutable int rowWidth_ = 0;
    std::uint64_t styleChanges_ = 0;
    // Not the pressed row: rows move under a still pointer (a drop's files
    // sorted in above, a row grown), and the release must find the same file.
    Hit pressed_;
    FileListDelegate::Part focusedPart_ = FileListDelegate::Part::row;
    quint64 generation_ = 0;
    // Moves of painted rows since the last paint: past a few, one repaint costs less.
    int shiftsSincePaint_ = 0;
    // Registered accessible readings by row (Qt's accessibility cache owns them).
    QHash<int, QAccessible::Id> accessibleRows_;
    QHash<int, QAccessible::Id> accessibleButtons_;
};

} // namespace tessary

#pragma once

#include "presenters/media/ChaptersCard.hpp"

#include <QAbstractListModel>
#include <QAccessible>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

namespace tessary {

// The rows of the chapters card's list. It holds the model's shared chapter list
// and its own copy of the file's typed names, and makes a row's view only when
// the view asks for that row, so a file of any number of chapters costs the rows
// on screen. A change of typed names re-applies only the rows whose name changed.
class ChapterListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ChapterListModel(QObject* parent) : QAbstractListModel(parent) {}

    // Takes the card's rows. Other chapters (an import, a file read again) or a
    // change of the read-only flag start the rows over (an open name editor
    // closes); otherwise typed names re-apply the rows they changed, and a change
    // of `busy` or `anyEdited`, which every row shows, re-applies them all.
    void apply(std::shared_ptr<const ChapterList> chapters, const ChapterList::NameEdits& edits, bool readOnly,
               bool busy, bool anyEdited);

    [[nodiscard]] ChaptersCard::RowView rowView(int row) const;
    [[nodiscard]] bool isReadOnly() const noexcept { return readOnly_; }
    [[nodiscard]] bool isBusy() const noexcept { return busy_; }
    // Every row has change-mark and revert slots.
    [[nodiscard]] bool anyEdited() const noexcept { return anyEdited_; }
    // How often the rows were started over (benchmarks and tests).
    [[nodiscard]] std::size_t resetCount() const noexcept { return resets_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the name shown; EditRole: the field's text; AccessibleTextRole:
    // "Chapter <number> name"; AccessibleDescriptionRole: the row's other marks.
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // Editable unless the file is busy or its chapters are read-only.
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A name typed into a row's field (EditRole): handed to onNameEdited when it
    // differs from the row's text. The card's re-apply updates the row.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The chapter's index and the field's whole new text.
    std::function<void(std::int64_t, const std::string&)> onNameEdited;

private:
    std::shared_ptr<const ChapterList> chapters_;
    ChapterList::NameEdits edits_;
    bool readOnly_ = false;
    bool busy_ = false;
    bool anyEdited_ = false;
    std::size_t resets_ = 0;
};

// A row's name field while it is edited: a frameless line edit drawn in the
// row's rounded box, the focus ring on it while it has focus.
class ChapterNameEditor final : public QLineEdit {
    Q_OBJECT

public:
    ChapterNameEditor(std::int64_t chapter, const QString& openedWith, QWidget* parent);
    [[nodiscard]] std::int64_t chapter() const noexcept { return chapter_; }
    // The text the field had when it opened: Escape puts it back.
    [[nodiscard]] const QString& openedWith() const noexcept { return openedWith_; }
    void setMarks(bool edited, bool accent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t chapter_;
    QString openedWith_;
    bool edited_ = false;
    bool accent_ = false;
};

// Paints a row as the card's widgets used to show it: start time, name field (or
// plain name when read-only), change mark, skip badge and revert button. Opens a
// ChapterNameEditor over the field on demand.
class ChapterListDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    ChapterListDelegate(const ChapterListModel& rows, QObject* parent);

    enum class Part { none, field, changeMark, skipBadge, revert };
    // Where a row's parts lie in its rectangle; empty when the row has no such part.
    struct Geometry {
        QRect clock;
        QRect name; // the field's box, or the plain name's line when read-only
        QRect changeMark;
        QRect skipBadge;
        QRect revert;
    };
    [[nodiscard]] Geometry geometry(const ChaptersCard::RowView& row, const QRect& rect) const;
    [[nodiscard]] Part partAt(const ChaptersCard::RowView& row, const QRect& rect, QPoint point) const;

    // A row's height: 24-point fields 6 apart, or read-only lines 3 apart. The
    // list adds what is left of its 8-point inset above and below (listMargins).
    [[nodiscard]] static int rowHeight(bool readOnly);
    [[nodiscard]] static QMargins listMargins(bool readOnly);

    // The row whose revert button is held down (painted pressed), or -1.
    void setPressedRevert(int row) { pressedRevert_ = row; }
    // The row whose field shows the focus ring while the list has focus, or -1.
    void setFocusedRow(int row) { focusedRow_ = row; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    const ChapterListModel& rows_;
    int pressedRevert_ = -1;
    int focusedRow_ = -1;
};

// The chapter list of the chapters card: one scrolling view over all chapters
// with one editor at most. Tab reaches it; arrows move between chapters; Return,
// F2 or typing opens the current name (a click opens the name clicked); every
// change of the text is committed at once, Return closes, Escape puts back the
// text the name had when it opened, and Ctrl+Z puts a hand-edited name back as
// its revert button does.
class ChapterListView final : public QListView {
    Q_OBJECT

public:
    explicit ChapterListView(QWidget* parent);
    ~ChapterListView() override;

    [[nodiscard]] ChapterListModel* listModel() const noexcept { return rows_; }
    [[nodiscard]] ChapterListDelegate* listDelegate() const noexcept { return delegate_; }

    // Applies the card's rows (ChapterListModel::apply) and the inset that goes with them.
    void apply(std::shared_ptr<const ChapterList> chapters, const ChapterList::NameEdits& edits, bool readOnly,
               bool busy, bool anyEdited);
    // As tall as the rows, up to 260 points: longer lists scroll.
    [[nodiscard]] int listHeight() const;

    // Opens the name editor of a row, scrolled into view, as a click on its field
    // does; nullptr when the row cannot be edited.
    ChapterNameEditor* editName(int row);
    // The open name editor, or nullptr.
    [[nodiscard]] ChapterNameEditor* nameEditor() const;
    // A row's parts in the view's viewport, for pointing at them.
    [[nodiscard]] ChapterListDelegate::Geometry rowGeometry(int row) const;

    // Renames a chapter as typing into its field does (the open editor shows
    // the new name); false when the chapter cannot be renamed now.
    bool renameRow(int row, const QString& text);

    // The accessible reading of a row (ChapterListAccessible.hpp), made when
    // first asked for and kept while the rows stay; the rows made again (other
    // chapters) raise the generation, and every reading made before is stale.
    [[nodiscard]] QAccessibleInterface* accessibleRow(int row);
    [[nodiscard]] quint64 accessibleGeneration() const noexcept { return generation_; }

    // The chapter whose revert button was pressed (or Ctrl+Z).
    std::function<void(std::int64_t)> onRevert;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    [[nodiscard]] ChapterListDelegate::Part partAt(QPoint point, int* row) const;
    void revert(int row);
    // Lets go of a press: its release acts on nothing.
    void forgetPress();
    // The name field the press opened while it is still open, or nullptr.
    [[nodiscard]] ChapterNameEditor* pressedEditor() const;
    void showFocusedRow();
    void rowsMadeAgain();

    ChapterListModel* rows_;
    ChapterListDelegate* delegate_;
    bool readOnly_ = false;
    // The chapter pressed, by its row in the list shown at the press: rows never
    // move within one list, and rows started over forget the press.
    int pressedRow_ = -1;
    ChapterListDelegate::Part pressedPart_ = ChapterListDelegate::Part::none;
    // The name field a press opened, which alone gets the drag and release.
    QPointer<ChapterNameEditor> pressedEditor_;
    QHash<int, QAccessible::Id> accessibleRows_;
    quint64 generation_ = 0;
};

} // namespace tessary

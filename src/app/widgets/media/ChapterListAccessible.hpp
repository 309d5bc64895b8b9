#pragma once

#include "widgets/media/ChapterListView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace tessary {

// The chapter list as assistive technology reads it: every chapter is a child
// (a reading of a row is made only when asked for, so a list of any length
// costs the rows asked about), and the list itself is focused only while the
// keyboard is on it with no current chapter. Qt's own reading of a list keeps
// a row focused after the keyboard has left and offers a toggle that does
// nothing here and no text.
class ChapterListAccessible final : public QAccessibleWidget {
public:
    explicit ChapterListAccessible(ChapterListView* view);

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
    [[nodiscard]] QAccessibleInterface* focusChild() const override;
    [[nodiscard]] QAccessible::State state() const override;

    // The factory Qt asks for every object's reading; it answers only for the list.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

private:
    [[nodiscard]] ChapterListView* view() const;
};

// One chapter: read as its name field ("Chapter <number> name", the name as its
// text, the rest of the row as its description), renamed through its editable
// text as by typing; a chapter of a read-only list is a plain item.
class ChapterRowAccessible final : public QAccessibleInterface,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface,
                                   public QAccessibleActionInterface {
public:
    ChapterRowAccessible(ChapterListView* view, int row, quint64 generation);

    [[nodiscard]] bool isValid() const override;
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The name, as text without a caret or selection of its own (the open
    // editor, a line edit, has those).
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    [[nodiscard]] int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    [[nodiscard]] int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int) const override { return {}; }
    [[nodiscard]] int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int startIndex, int endIndex) override;
    [[nodiscard]] QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Each renames the chapter to the name so changed.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    // Press opens the name for typing, as Return does; SetFocus makes the
    // chapter the list's current one with the keyboard on the list.
    [[nodiscard]] QStringList actionNames() const override;
    [[nodiscard]] QString localizedActionDescription(const QString& actionName) const override;
    void doAction(const QString& actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;

    [[nodiscard]] int row() const noexcept { return row_; }

private:
    [[nodiscard]] QString name() const;
    [[nodiscard]] bool editable() const;

    // The view while this reading still names one of its rows, else null: read
    // once, so a method uses only the pointer it checked.
    [[nodiscard]] ChapterListView* liveView() const;
    QPointer<ChapterListView> view_;
    int row_;
    quint64 generation_;
};

} // namespace tessary

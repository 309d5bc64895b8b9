#pragma once

#include "widgets/design/PaintedListAccessible.hpp"
#include "widgets/design/TextQueries.hpp"
#include "widgets/media/ChapterListView.hpp"

namespace tessary {

class ChapterRowAccessible;

// The chapter list as assistive technology reads it: every chapter is a child,
// and the list itself is focused only while the keyboard is on it with no
// current chapter. Qt's own reading of a list keeps a row focused after the
// keyboard has left and offers a toggle that does nothing here and no text.
class ChapterListAccessible final
    : public PaintedListAccessible<ChapterListAccessible, ChapterListView, ChapterRowAccessible> {
public:
    using PaintedListAccessible::PaintedListAccessible;

    [[nodiscard]] QAccessibleInterface* focusChild() const override;
};

// One chapter: read as its name field ("Chapter <number> name", the name as its
// text, the rest of the row as its description), renamed through its editable
// text as by typing; a chapter of a read-only list is a plain item.
class ChapterRowAccessible final : public PaintedRowAccessible<ChapterListView>,
                                   public design::AnsweringTextInterface,
                                   public QAccessibleEditableTextInterface {
public:
    using PaintedRowAccessible::PaintedRowAccessible;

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

private:
    [[nodiscard]] QString name() const;
    [[nodiscard]] bool editable() const;
};

} // namespace tessary

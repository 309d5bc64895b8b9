#pragma once

#include "widgets/design/PaintedListAccessible.hpp"
#include "widgets/main/FileListView.hpp"

namespace tessary {

class FileListRowAccessible;

// The file list as assistive technology reads it: one item per painted row,
// and each row's own button (remove, show, clear) as a button inside its row,
// named and pressable like a real one. The rows are painted, so Qt's own list
// reading would offer neither the buttons nor an action that does anything.
// The list named "Files to save" holds the files to save (with their sections'
// titles and the drop row); the saved files are items of a list of their own,
// their header, which is the last row of the first: a screen reader counts the
// items of a list, and says how many files a name stands for.
class FileListAccessible final
    : public PaintedListAccessible<FileListAccessible, FileListView, FileListRowAccessible> {
public:
    using PaintedListAccessible::PaintedListAccessible;

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
    [[nodiscard]] QAccessibleInterface* focusChild() const override;
};

// One row of the list: an item (a file or a saved file), a heading, the drop
// row, which is a button, or the saved files' header, a list of the saved rows
// after its own button.
class FileListRowAccessible final : public PaintedRowAccessible<FileListView> {
public:
    using PaintedRowAccessible::PaintedRowAccessible;

    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;

    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    // The view while this reading is current and its row has a button, else null.
    [[nodiscard]] FileListView* viewWithButton() const;
    // The view while this reading is current and its row is the saved files' header, else null.
    [[nodiscard]] FileListView* viewOfSavedHeader() const;
};

// The button of one row: "Remove … from list", "Show … in file manager" or
// "Clear recently saved". Current only while its row has a button.
class FileListButtonAccessible final : public PaintedRowAccessible<FileListView> {
public:
    using PaintedRowAccessible::PaintedRowAccessible;

    [[nodiscard]] bool isValid() const override { return viewWithButton() != nullptr; }
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Button; }
    [[nodiscard]] QAccessible::State state() const override;

    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    // The view while this reading is current and its row has a button, else null.
    [[nodiscard]] FileListView* viewWithButton() const;
};

} // namespace tessary

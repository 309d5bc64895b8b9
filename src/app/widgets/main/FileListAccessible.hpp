#pragma once

#include "widgets/main/FileListView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace tessary {

// The file list as assistive technology reads it: one item per painted row,
// and each row's own button (remove, show, clear) as a button inside its row,
// named and pressable like a real one. The rows are painted, so Qt's own list
// reading would offer neither the buttons nor an action that does anything.
class FileListAccessible final : public QAccessibleWidget {
public:
    explicit FileListAccessible(FileListView* view);

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
    [[nodiscard]] QAccessibleInterface* focusChild() const override;
    [[nodiscard]] QAccessible::State state() const override;

    // The factory Qt asks for every object's reading; it answers only for the list.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

private:
    [[nodiscard]] FileListView* view() const;
};

// One row of the list: an item (a file or a saved file), a heading, or the
// drop row, which is a button.
class FileListRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    FileListRowAccessible(FileListView* view, int row, quint64 generation);

    [[nodiscard]] bool isValid() const override;
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;

    [[nodiscard]] int row() const noexcept { return row_; }

private:
    // The view while this reading is current (same rows, its row still there),
    // else null; a call reads it once and uses only the view it checked.
    [[nodiscard]] FileListView* liveView() const;
    // The same, while the row also has a button.
    [[nodiscard]] FileListView* viewWithButton() const;

    QPointer<FileListView> view_;
    int row_;
    quint64 generation_;
};

// The button of one row: "Remove … from list", "Show … in file manager" or
// "Clear recently saved".
class FileListButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    FileListButtonAccessible(FileListView* view, int row, quint64 generation);

    [[nodiscard]] bool isValid() const override;
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Button; }
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    // The view while this reading is current and its row has a button, else null.
    [[nodiscard]] FileListView* liveView() const;

    QPointer<FileListView> view_;
    int row_;
    quint64 generation_;
};

} // namespace tessary

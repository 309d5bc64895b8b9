#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tessary {

// The reading shared by the lists whose rows are painted, not widgets (the file
// list, the chapter list): every row is a child whose reading the view makes when
// first asked for (View::accessibleRow) and keeps while its rows keep their places
// (View::accessibleGeneration), so a list of any length costs the rows asked
// about. View is the item view, with listModel(); Reading the list's own reading,
// made from this one; Row the reading of one row, over PaintedRowAccessible.
template <class Reading, class View, class Row>
class PaintedListAccessible : public QAccessibleWidget {
public:
    explicit PaintedListAccessible(View* view) : QAccessibleWidget(view, QAccessible::List) {}

    [[nodiscard]] int childCount() const override { return view()->listModel()->rowCount(); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override { return view()->accessibleRow(index); }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const Row*>(child);
        return row != nullptr && row->isValid() && row->parent() == this ? row->row() : -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->accessibleRow(index.row()) : nullptr;
    }

    // The list is focused only while the keyboard is on it with no current row
    // (focusChild, the reading's own): a row or its part that has it says so, and
    // one object alone reports the focus.
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (focusChild() != nullptr) state.focused = false;
        return state;
    }

    // The factory Qt asks for every object's reading; it answers only for the list.
    static QAccessibleInterface* factory(const QString& className, QObject* object) {
        if (className == QLatin1String(View::staticMetaObject.className())) {
            if (auto* view = qobject_cast<View*>(object)) return new Reading(view);
        }
        return nullptr;
    }

protected:
    [[nodiscard]] View* view() const { return static_cast<View*>(widget()); }
};

// The reading of one part of a painted list's row (the row, a button in it),
// made for one row of one generation of the view's rows: once they move, it is
// stale and reads as nothing. A part without children, pressable through its
// actions, unless a reading says otherwise.
template <class View>
class PaintedRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedRowAccessible(View* view, int row, quint64 generation) : view_(view), row_(row), generation_(generation) {}

    [[nodiscard]] bool isValid() const override { return liveView() != nullptr; }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        const View* view = view_;
        return view != nullptr ? view->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override {
        View* view = view_;
        return view != nullptr ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    [[nodiscard]] int row() const noexcept { return row_; }

protected:
    // The view while this reading is current (the rows have not moved since it
    // was made, and its row is still there), else null: read once, so a method
    // uses only the pointer it checked.
    [[nodiscard]] View* liveView() const {
        View* view = view_;
        return view != nullptr && view->accessibleGeneration() == generation_ && row_ < view->listModel()->rowCount()
                   ? view
                   : nullptr;
    }
    // The view, current or not.
    [[nodiscard]] View* anyView() const { return view_; }

    // A rectangle of the viewport on the screen, cut to what the viewport shows.
    [[nodiscard]] static QRect onScreen(const View& view, const QRect& local) {
        const QRect shown = local.intersected(view.viewport()->rect());
        if (shown.isEmpty()) return {};
        return QRect(view.viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }
    // The states of a part at local in the viewport: shown, or scrolled or hidden away.
    [[nodiscard]] static QAccessible::State shownState(const View& view, const QRect& local) {
        QAccessible::State state;
        if (!view.isVisible() || !local.intersects(view.viewport()->rect())) {
            state.invisible = !view.isVisible();
            state.offscreen = true;
        }
        return state;
    }
    // The state of a stale reading.
    [[nodiscard]] static QAccessible::State goneState() {
        QAccessible::State state;
        state.invalid = true;
        return state;
    }

private:
    QPointer<View> view_;
    int row_;
    quint64 generation_;
};

} // namespace tessary

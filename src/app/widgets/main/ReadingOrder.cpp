/*
 * Makes Tab follow the layouts of a window instead of the order its widgets were created in. A
 * depth-first walk collects the focus stops, and apply links them into Qt's focus chain when the
 * chain differs. An event filter on the window's widgets records arrivals and departures, so apply
 * returns at once while nothing has changed.
 */
#include "widgets/main/ReadingOrder.hpp"

#include <QChildEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolBar>

#include <cstdint>
#include <utility>

namespace tessary::ReadingOrder {
namespace {

// Nested layouts are flattened in place; spacers have neither widget nor layout and drop out.
void readingOrderOfLayout(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            out.push_back(widget);
        } else if (QLayout* inner = item->layout()) {
            readingOrderOfLayout(inner, out);
        }
    }
}

// The widget's children in the order a reader meets them.
std::vector<QWidget*> readingOrderOfChildren(QWidget* widget) {
    std::vector<QWidget*> ordered;
    if (auto* main = qobject_cast<QMainWindow*>(widget)) {
        for (QToolBar* bar : main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) ordered.push_back(bar);
        if (QWidget* central = main->centralWidget()) ordered.push_back(central);
    } else if (QLayout* layout = widget->layout()) {
        readingOrderOfLayout(layout, ordered);
    }
    // Children outside the layout follow in child-list order; a scroll area's viewport is reached
    // this way.
    const QSet<QWidget*> placed(ordered.begin(), ordered.end());
    for (QObject* child : widget->children()) {
        auto* other = qobject_cast<QWidget*>(child);
        if (other != nullptr && !placed.contains(other)) ordered.push_back(other);
    }
    return ordered;
}

// Hidden and disabled controls are collected too, so showing one needs no new walk.
void collectFocusStops(QWidget* widget, std::vector<QWidget*>& out) {
    for (QWidget* child : readingOrderOfChildren(widget)) {
        if (child->isWindow() || child->parentWidget() != widget || qobject_cast<QScrollBar*>(child) != nullptr) {
            continue;
        }
        // Left focusable, the scroll area would count as a stop itself and the controls inside it
        // would never be walked.
        if (auto* scroll = qobject_cast<QScrollArea*>(child); scroll && scroll->focusPolicy() != Qt::NoFocus) {
            scroll->setFocusPolicy(Qt::NoFocus);
        }
        // A stop's own children are not walked. A widget with a focus proxy is no stop, but its
        // children are still searched.
        if ((child->focusPolicy() & Qt::TabFocus) != 0 && child->focusProxy() == nullptr) {
            out.push_back(child);
            continue;
        }
        collectFocusStops(child, out);
    }
}

// Hears of widgets coming into the window or leaving it, anywhere in it: the
// changes that can alter its focus stops. One per window, its child, made by
// the first apply.
class StructureWatch final : public QObject {
public:
    explicit StructureWatch(QWidget* window) : QObject(window) { watch(window); }

    static StructureWatch& of(QWidget* window) {
        for (QObject* child : window->children()) {
            if (auto* found = dynamic_cast<StructureWatch*>(child)) return *found;
        }
        return *new StructureWatch(window);
    }

    // Whether the window's widgets may have changed since the last call.
    bool takeChanged() { return std::exchange(changed_, false); }
    void noteChanged() { changed_ = true; }
    [[nodiscard]] std::uint64_t walks() const noexcept { return walks_; }
    void countWalk() { ++walks_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                changed_ = true;
                // A widget can arrive with a whole subtree, which needs the filter as well.
                watch(static_cast<QWidget*>(child));
            }
        } else if (event->type() == QEvent::ChildRemoved) {
            // The child may be half destroyed: any removal counts.
            changed_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QWidget* widget) {
        widget->installEventFilter(this);
        for (QWidget* inner : widget->findChildren<QWidget*>()) inner->installEventFilter(this);
    }

    // Starts true so that the first apply walks.
    bool changed_ = true;
    std::uint64_t walks_ = 0;
};

} // namespace

std::vector<QWidget*> focusStops(QWidget* window) {
    std::vector<QWidget*> stops;
    collectFocusStops(window, stops);
    return stops;
}

void apply(QWidget* window) {
    StructureWatch& watch = StructureWatch::of(window);
    if (!watch.takeChanged()) return;
    watch.countWalk();
    const std::vector<QWidget*> stops = focusStops(window);
    if (stops.size() < 2) return;
    const QSet<QWidget*> members(stops.begin(), stops.end());
    bool inOrder = true;
    // Widgets that are not stops may sit between two stops: with stops A, B and a chain A, x, B,
    // the search skips x and finds the order right.
    for (std::size_t i = 0; i + 1 < stops.size() && inOrder; ++i) {
        QWidget* next = stops[i]->nextInFocusChain();
        while (next != stops[i] && !members.contains(next)) next = next->nextInFocusChain();
        inOrder = next == stops[i + 1];
    }
    if (inOrder) return;
    // Pairs must be linked front to back, as each call places its second widget after the first.
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) QWidget::setTabOrder(stops[i], stops[i + 1]);
}

// Rearranging a layout's widgets or changing a focus policy sends no child event; this makes the
// next apply walk again.
void moved(QWidget* window) { StructureWatch::of(window).noteChanged(); }

std::uint64_t walkCount(QWidget* window) { return StructureWatch::of(window).walks(); }

} // namespace tessary::ReadingOrder

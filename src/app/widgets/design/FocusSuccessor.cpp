/*
 * Moves the keyboard off a hidden or disabled control to a widget that an enclosing area names.
 * setFocusSuccessor keeps the area's callback in a child object, reached through a dynamic
 * property; handFocusToSuccessor walks outwards from the control and asks each such callback until
 * one gives a usable widget.
 */
#include "widgets/design/FocusSuccessor.hpp"

#include <QObject>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace tessary::design {

namespace {

// Set on an area: the object that holds its successor, owned by the area.
constexpr char successorProperty[] = "tessaryFocusSuccessor";

class SuccessorHolder final : public QObject {
public:
    SuccessorHolder(QWidget* area, std::function<QWidget*()> successor)
        : QObject(area), successor_(std::move(successor)) {}

    // The callback runs at each request, so its answer can change over time; an empty function
    // gives null.
    [[nodiscard]] QWidget* successor() const { return successor_ ? successor_() : nullptr; }

private:
    std::function<QWidget*()> successor_;
};

SuccessorHolder* holderOf(const QWidget* area) {
    return dynamic_cast<SuccessorHolder*>(area->property(successorProperty).value<QObject*>());
}

bool takesKeyboard(const QWidget* widget, const QWidget* window) {
    return widget != nullptr && widget->window() == window && widget->isVisible() && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus;
}

} // namespace

void setFocusSuccessor(QWidget* area, std::function<QWidget*()> successor) {
    // An area holds one successor at most: a second call replaces the first, and deleting null
    // does nothing.
    delete holderOf(area);
    area->setProperty(successorProperty,
                      QVariant::fromValue(static_cast<QObject*>(new SuccessorHolder(area, std::move(successor)))));
}

bool handFocusToSuccessor(QWidget* window) {
    QWidget* focused = window->focusWidget();
    if (focused == nullptr || (focused->isVisible() && focused->isEnabled())) {
        return false;
    }
    // The walk ends with the first window it reaches, so a dialog's parent is not asked.
    for (QWidget* area = focused; area != nullptr; area = area->isWindow() ? nullptr : area->parentWidget()) {
        const SuccessorHolder* holder = holderOf(area);
        QWidget* next = holder != nullptr ? holder->successor() : nullptr;
        if (next != focused && takesKeyboard(next, window)) {
            next->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace tessary::design

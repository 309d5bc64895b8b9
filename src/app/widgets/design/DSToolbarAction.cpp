#include "widgets/design/DSToolbarAction.hpp"

#include "widgets/design/DSButton.hpp"

#include <QEvent>

namespace tessary::design {

DSToolbarAction::DSToolbarAction(ButtonKind kind, double height, QObject* parent)
    : QWidgetAction(parent), kind_(kind), height_(height) {}

void DSToolbarAction::setSymbol(const QString& name) {
    if (name == symbol_) return;
    symbol_ = name;
    applyToButtons();
}

QWidget* DSToolbarAction::createWidget(QWidget* parent) {
    auto* button = new DSButton(kind_, height_, false, text(), parent);
    // The bar would stretch it to the height of its row.
    button->setFixedHeight(button->sizeHint().height());
    button->setSymbol(symbol_);
    button->setToolTip(toolTip());
    button->setEnabled(isEnabled());
    connect(button, &QAbstractButton::clicked, this, &QAction::trigger);
    return button;
}

bool DSToolbarAction::event(QEvent* event) {
    if (event->type() != QEvent::ActionChanged) return QWidgetAction::event(event);
    // Past QWidgetAction's own handling, which enables its buttons as the action
    // is, hidden or not: applyToButtons does that while it is shown.
    const bool handled = QAction::event(event);
    applyToButtons();
    return handled;
}

void DSToolbarAction::applyToButtons() {
    for (QWidget* widget : createdWidgets()) {
        auto* button = qobject_cast<DSButton*>(widget);
        if (button == nullptr) continue;
        button->setTitle(text());
        button->setSymbol(symbol_);
        if (button->toolTip() != toolTip()) button->setToolTip(toolTip());
        // A hidden action is disabled too; its hidden button keeps its state
        // until the action is shown again: a screen reader would be told of each
        // change, twice a save for each of the save and stop items.
        if (isVisible()) button->setEnabled(isEnabled());
    }
}

} // namespace tessary::design

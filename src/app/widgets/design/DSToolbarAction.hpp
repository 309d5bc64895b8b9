#pragma once

#include "presenters/design/ControlRules.hpp"

#include <QString>
#include <QWidgetAction>

namespace tessary::design {

// A tool bar item drawn as a DSButton of its kind instead of a plain tool button, for
// the item that must stand out (primary) or warn (danger). The button follows the
// action's text, tooltip and enabled state and triggers the action when clicked, so
// the item is driven like any other action; hiding the action hides the button.
class DSToolbarAction final : public QWidgetAction {
    Q_OBJECT

public:
    DSToolbarAction(ButtonKind kind, double height, QObject* parent);

    [[nodiscard]] ButtonKind kind() const noexcept { return kind_; }
    // The symbol before the title (a name of symbols/symbols.txt).
    void setSymbol(const QString& name);

protected:
    QWidget* createWidget(QWidget* parent) override;
    bool event(QEvent* event) override;

private:
    void applyToButtons();

    ButtonKind kind_;
    double height_;
    QString symbol_;
};

} // namespace tessary::design

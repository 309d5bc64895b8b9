/*
 * Reads the widget's current value back and calls Qt's setter only on a difference, so the widget
 * is the sole record of what was applied.
 */
#include "widgets/design/InPlace.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace tessary::design {

void setText(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

// The bytes are read as UTF-8.
void setText(QLabel* label, const std::string& text) { setText(label, QString::fromStdString(text)); }

void setText(QAbstractButton* button, const QString& text) {
    if (button->text() != text) {
        button->setText(text);
    }
}

void setShown(QWidget* widget, bool shown) {
    // Equal means a change is due: hidden (true) and wanted shown (true). isVisible() would also
    // be false under a hidden parent, repeating the call on each apply.
    if (widget->isHidden() == shown) {
        widget->setVisible(shown);
    }
}

void setAccessibleName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

void setAccessibleDescription(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description) {
        widget->setAccessibleDescription(description);
    }
}

} // namespace tessary::design

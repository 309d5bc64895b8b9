#pragma once

#include <QString>

#include <string>

class QAbstractButton;
class QLabel;
class QWidget;

// Setters for views applied in place: each leaves the widget alone when it already
// shows the value, so a re-apply costs no layout, repaint or accessibility event.
namespace tessary::design {

void setText(QLabel* label, const QString& text);
void setText(QLabel* label, const std::string& text);
void setText(QAbstractButton* button, const QString& text);
void setShown(QWidget* widget, bool shown);
// A name or description for assistive technology, set only when it changes: Qt
// sends a name or description event on every call, which a screen reader and
// the accessibility bus would carry for a value that did not change.
void setAccessibleName(QWidget* widget, const QString& name);
void setAccessibleDescription(QWidget* widget, const QString& description);

} // namespace tessary::design

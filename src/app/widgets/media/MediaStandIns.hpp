#pragma once

// STAND-IN until the design system lands: the colours and fonts of the media
// cards. Tokens the inspector's own stand-in (InspectorLook) has are read from
// it; the few it lacks are kept here. Swap both for the design system's tokens.

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace tessary::MediaStandIn {

// A colour token by its design-system name ("text2", "accent", …), read at
// paint time. "warning" is the orange of warnings and uncertain values,
// readable on "window" in both appearances.
[[nodiscard]] QColor token(const char* name);

// The system font at a fractional size in logical pixels.
[[nodiscard]] QFont fontOf(double pixelSize, QFont::Weight weight = QFont::Normal);

// Setters that change nothing when the value is already there.
void setText(QLabel* label, const QString& text);
void setText(QAbstractButton* button, const QString& text);
void setShown(QWidget* widget, bool shown);
void setTextColour(QWidget* widget, const QColor& colour);
void setToolTip(QWidget* widget, const QString& tip);
void setAccessibleName(QWidget* widget, const QString& name);

} // namespace tessary::MediaStandIn

#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

// The look of the media cards over the design system, and small setters that
// leave a widget alone when its value is already there.
namespace tessary::MediaLook {

// A design token by its name ("text2", "accent", …) under the current
// appearance; read at paint time. "warning" is the orange of warnings and
// uncertain values: one light and dark pair, readable on the window colour.
[[nodiscard]] QColor token(const char* name);
[[nodiscard]] QColor warning();

// The design system's font at a fractional size in logical pixels.
[[nodiscard]] QFont fontOf(double pixelSize, QFont::Weight weight = QFont::Normal);

void setText(QLabel* label, const QString& text);
void setText(QAbstractButton* button, const QString& text);
void setShown(QWidget* widget, bool shown);
void setTextColour(QWidget* widget, const QColor& colour);
void setToolTip(QWidget* widget, const QString& tip);
void setAccessibleName(QWidget* widget, const QString& name);

} // namespace tessary::MediaLook

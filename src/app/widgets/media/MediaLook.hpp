#pragma once

#include "presenters/design/ColourTokens.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/QtText.hpp"

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

class QAbstractButton;

namespace tessary::design {
class DSButton;
}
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

using design::qs;
// A wrapping secondary note (11.5 px, text2), named when `name` is given.
[[nodiscard]] QLabel* noteLabel(QWidget* parent, const char* name = nullptr);
// A plain button showing a symbol, with its tooltip and fixed accessible name.
[[nodiscard]] design::DSButton* iconButton(QWidget* parent, const char* name, const QString& symbol,
                                           const QString& tooltip, const QString& accessibleName, double height = 24);

using design::setShown;
using design::setAccessibleName;
using design::setText;
void setTextColour(QWidget* widget, const QColor& colour);
void setToolTip(QWidget* widget, const QString& tip);

} // namespace tessary::MediaLook

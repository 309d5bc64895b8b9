#pragma once

// The main window's few bridges to the design system: a presenter's colour
// (a token or none) as a colour now, and fonts by Qt weight.

#include "presenters/main/ColourRef.hpp"

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace tessary::look {

// The colour under the appearance in force; transparent for none. Read when painting.
[[nodiscard]] QColor colour(const ColourRef& ref);
[[nodiscard]] QColor colour(design::Token token);

// The design system's font at a size in logical pixels.
[[nodiscard]] QFont font(double pixels, QFont::Weight weight = QFont::Normal);

// A label's or button's text in a token's colour; refreshTextColours sets it
// again for the appearance in force (after a palette change).
void setTextColour(QWidget* widget, const ColourRef& ref);
void refreshTextColours(QWidget* root);

// A label with the text in the font, its colour kept by setTextColour.
[[nodiscard]] QLabel* label(const QString& text, const QFont& font, const ColourRef& colour, QWidget* parent);

} // namespace tessary::look

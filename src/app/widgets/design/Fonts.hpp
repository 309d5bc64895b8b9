#pragma once

#include "presenters/design/ControlRules.hpp"

#include <QFont>

#include <vector>

namespace tessary::design {

// The application's typeface (Inter) at a size in logical pixels, fractions kept
// (9.5 stays 9.5: QFont::setPixelSize would round it).
[[nodiscard]] QFont font(double pixelSize, FontWeight weight = FontWeight::regular);

// The same by Qt's weight: demibold and above are semibold, medium is medium.
[[nodiscard]] QFont font(double pixelSize, QFont::Weight weight);

// The size in logical pixels a font from font() was made with.
[[nodiscard]] double pixelSizeOf(const QFont& font);

// Every font() the window's texts use, each size in each weight, and bold.
[[nodiscard]] std::vector<QFont> designFonts();

} // namespace tessary::design

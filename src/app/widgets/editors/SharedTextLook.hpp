#pragma once

#include <QColor>
#include <QFont>

#include <string_view>

// STAND-IN for the design system in the synopsis, series and cast cards: colours
// by token name and fonts at fractional logical pixel sizes, over the inspector's
// own stand-in. Swap the bodies for the design system's tokens and font helper.
namespace tessary::SharedTextLook {

[[nodiscard]] QColor token(std::string_view name);
[[nodiscard]] QFont font(double pixels, QFont::Weight weight = QFont::Normal);

} // namespace tessary::SharedTextLook

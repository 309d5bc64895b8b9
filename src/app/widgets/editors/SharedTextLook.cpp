/*
 * Resolves the cards' token names and fonts through the design system; an unknown name gives
 * magenta, which shows on screen instead of failing.
 */
#include "widgets/editors/SharedTextLook.hpp"

#include "presenters/design/ColourTokens.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/Tokens.hpp"

namespace tessary::SharedTextLook {

QColor token(std::string_view name) {
    const auto named = design::tokenNamed(name);
    return named ? design::colour(*named) : QColor(0xFF00FF);
}

QFont font(double pixels, QFont::Weight weight) {
    return design::font(pixels, weight);
}

} // namespace tessary::SharedTextLook

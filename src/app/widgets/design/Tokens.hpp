#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <QColor>

#include <optional>

// Colour tokens as colours for the current appearance. Read them when painting (never
// keep the QColor), so an appearance change recolours every view on its next paint.
namespace tessary::design {

// A token, at times at a lowered opacity.
struct Ink {
    Token token = Token::text;
    double opacity = 1.0;

    Ink() = default;
    Ink(Token inkToken, double inkOpacity = 1.0) : token(inkToken), opacity(inkOpacity) {} // NOLINT: implicit on purpose
    friend bool operator==(const Ink&, const Ink&) = default;
};

// The appearance views draw with (main thread). nullopt: the desktop's appearance matches
// none of the four, which draws every token's light value.
[[nodiscard]] std::optional<Appearance> currentAppearance() noexcept;

[[nodiscard]] QColor colour(Token token, std::optional<Appearance> appearance);
// Under the current appearance.
[[nodiscard]] QColor colour(Token token);
[[nodiscard]] QColor colour(Ink ink);
// Colours made from tokens (presenters/design/ControlRules.hpp), under the current
// appearance: the text of disabled controls and a text field's placeholder.
[[nodiscard]] QColor disabledTextColour();
[[nodiscard]] QColor placeholderTextColour();
// An opaque 0xRRGGBB value.
[[nodiscard]] QColor colourOfValue(std::uint32_t value);

// Sets the appearance, rebuilds the application palette from the tokens and repaints
// every widget. The appearance service calls it; tests force an appearance with it.
void applyAppearance(std::optional<Appearance> appearance);

} // namespace tessary::design

// T::window(), T::rowLine(), …: a token's colour under the current appearance.
namespace tessary::T {
#define TESSARY_TOKEN_ACCESSOR(name, light, dark, contrastLight, contrastDark, hasContrast) \
    [[nodiscard]] inline QColor name() { return design::colour(design::Token::name); }
TESSARY_COLOUR_TOKENS(TESSARY_TOKEN_ACCESSOR)
#undef TESSARY_TOKEN_ACCESSOR
} // namespace tessary::T

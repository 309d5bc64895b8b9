#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <cstdint>
#include <optional>

// The rules of the shared button style and small controls, apart from their drawing.
namespace tessary::design {

// The four kinds of the application's own button style.
enum class ButtonKind : std::uint8_t { plain, primary, dashed, danger };

enum class FontWeight : std::uint8_t { regular, medium, semibold };

struct ButtonLook {
    std::optional<Token> label; // nullopt: white
    FontWeight weight = FontWeight::regular;
    Token fill = Token::controlBg;
    std::optional<Token> outline; // nullopt: none
    bool dashedOutline = false;
};

[[nodiscard]] ButtonLook buttonLook(ButtonKind kind) noexcept;

// Every size below is in logical pixels.
inline constexpr double buttonCornerRadius = 7;
inline constexpr double buttonHorizontalPadding = 12;
// The outline's dashes: 4 drawn, 3 left out.
inline constexpr double buttonDashOn = 4;
inline constexpr double buttonDashOff = 3;

// 12 for buttons lower than 30, else 13.
[[nodiscard]] constexpr double buttonFontSize(double height) noexcept {
    return height < 30 ? 12 : 13;
}

// The whole button's opacity: disabled wins over pressed.
[[nodiscard]] constexpr double buttonOpacity(bool enabled, bool pressed) noexcept {
    if (!enabled) {
        return 0.45;
    }
    return pressed ? 0.8 : 1.0;
}

// Text of a disabled control or item: the primary text at a disabled button's opacity
// over the window. Not text4, which high contrast raises to text2's value, so close to
// the primary text that a disabled item would read as an enabled one.
[[nodiscard]] std::uint32_t disabledText(std::optional<Appearance> appearance) noexcept;
// A text field's placeholder: text4 as the plain appearance of the same side draws it
// (about 3:1 from the primary text). High contrast raises text4 to text2's value for
// captions, which would make a placeholder read as a typed value.
[[nodiscard]] std::uint32_t placeholderText(std::optional<Appearance> appearance) noexcept;

// Scroll bars: slim, without arrow buttons, beside the content (never laid over it).
// A rounded track inset in the bar, the thumb a rounded bar on it.
inline constexpr int scrollBarExtent = 10;
inline constexpr int scrollBarInset = 2; // from the bar's long edges to the track
inline constexpr int scrollThumbMinimum = 24;
inline constexpr Token scrollTrack = Token::track;
// text4 stands at least 3:1 from the track in every appearance; a hovered or dragged
// thumb darkens (lightens in the dark) to text2.
[[nodiscard]] constexpr Token scrollThumb(bool active) noexcept {
    return active ? Token::text2 : Token::text4;
}

// Where the thumb lies along a groove of `grooveLength` pixels: its length the page's
// share of the whole (at least the minimum, at most the groove), its start the value's
// share of the range. A range without room to scroll fills the groove.
struct ScrollThumbSpan {
    int start = 0;
    int length = 0;
    bool operator==(const ScrollThumbSpan&) const = default;
};
[[nodiscard]] ScrollThumbSpan scrollThumbSpan(int grooveLength, int minimum, int maximum, int pageStep,
                                              int value) noexcept;

// The filled share of a progress bar: limited to 0…1, and full when not a number.
[[nodiscard]] double barFillFraction(double value) noexcept;

} // namespace tessary::design

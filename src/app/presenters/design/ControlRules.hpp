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

// The filled share of a progress bar: limited to 0…1, and full when not a number.
[[nodiscard]] double barFillFraction(double value) noexcept;

} // namespace tessary::design

#include "presenters/design/ControlRules.hpp"

#include <algorithm>
#include <cmath>

namespace tessary::design {

ButtonLook buttonLook(ButtonKind kind) noexcept {
    switch (kind) {
    case ButtonKind::plain:
        return {.label = Token::text, .weight = FontWeight::regular, .fill = Token::controlBg, .outline = Token::control};
    case ButtonKind::primary:
        return {.label = std::nullopt, .weight = FontWeight::medium, .fill = Token::accent, .outline = std::nullopt};
    case ButtonKind::dashed:
        return {.label = Token::text,
                .weight = FontWeight::regular,
                .fill = Token::subtle,
                .outline = Token::dashed,
                .dashedOutline = true};
    case ButtonKind::danger:
        return {.label = Token::bad, .weight = FontWeight::regular, .fill = Token::controlBg, .outline = Token::badLine};
    }
    return {};
}

double barFillFraction(double value) noexcept {
    if (std::isnan(value)) {
        return 1;
    }
    return std::clamp(value, 0.0, 1.0);
}

} // namespace tessary::design

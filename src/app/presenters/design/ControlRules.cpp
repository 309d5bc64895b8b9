/*
 * Turns control states and measurements into looks, colours and geometry, with no drawing and no
 * stored state. Button looks name tokens, which still have to be resolved for an appearance,
 * whereas the two text functions return finished colour values. Scroll thumb and progress bar
 * inputs are brought into range here, so odd values still give usable geometry.
 */
#include "presenters/design/ControlRules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

std::uint32_t disabledText(std::optional<Appearance> appearance) noexcept {
    // In the light appearance this lays 0x1D1D1F at 0.45 on white, which gives 0x99999A.
    return blended(resolve(Token::text, appearance), buttonOpacity(false, false), resolve(Token::window, appearance));
}

std::uint32_t placeholderText(std::optional<Appearance> appearance) noexcept {
    if (!appearance) {
        return resolve(Token::text4, appearance);
    }
    // Drops only the contrast half of the appearance: highContrastDark reads text4 as dark,
    // 0x8A8A94, instead of the raised 0xD0D0D5.
    return resolve(Token::text4, isDark(*appearance) ? Appearance::dark : Appearance::light);
}

ScrollThumbSpan scrollThumbSpan(int grooveLength, int minimum, int maximum, int pageStep, int value) noexcept {
    const std::int64_t groove = std::max(0, grooveLength);
    // Widened before subtracting, because the distance between two extreme int values does not fit
    // in an int.
    const std::int64_t range = std::int64_t{maximum} - minimum;
    if (range <= 0) {
        return {.start = 0, .length = static_cast<int>(groove)};
    }
    const std::int64_t page = std::max(0, pageStep);
    // With a groove of 200, a range of 0 to 300, a page of 100 and value 150, the length is 200 *
    // 100 / 400 = 50 and the start is 150 * 150 / 300 = 75.
    const std::int64_t share = groove * page / (range + page);
    // The groove limit is applied last, so a groove of 10 gets a thumb of 10 and not the minimum
    // of 24.
    const std::int64_t length = std::min(groove, std::max<std::int64_t>(scrollThumbMinimum, share));
    const std::int64_t offset = std::clamp<std::int64_t>(std::int64_t{value} - minimum, 0, range);
    const auto start = std::lround(static_cast<double>(groove - length) * static_cast<double>(offset) /
                                   static_cast<double>(range));
    return {.start = static_cast<int>(start), .length = static_cast<int>(length)};
}

double barFillFraction(double value) noexcept {
    // Tested first because std::clamp would hand a NaN straight back.
    if (std::isnan(value)) {
        return 1;
    }
    return std::clamp(value, 0.0, 1.0);
}

} // namespace tessary::design

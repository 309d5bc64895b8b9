#include "presenters/design/ControlRules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tessary::design {
namespace {

TEST(ButtonRules, LookFontAndOpacity) {
    EXPECT_EQ(buttonFontSize(22), 12);
    EXPECT_EQ(buttonFontSize(29.9), 12);
    EXPECT_EQ(buttonFontSize(30), 13);

    EXPECT_EQ(buttonOpacity(true, false), 1.0);
    EXPECT_EQ(buttonOpacity(true, true), 0.8);
    EXPECT_EQ(buttonOpacity(false, false), 0.45);
    EXPECT_EQ(buttonOpacity(false, true), 0.45);

    const auto primary = buttonLook(ButtonKind::primary);
    EXPECT_EQ(primary.label, std::nullopt);
    EXPECT_EQ(primary.weight, FontWeight::medium);
    EXPECT_EQ(primary.fill, Token::accent);
    EXPECT_EQ(primary.outline, std::nullopt);
    const auto danger = buttonLook(ButtonKind::danger);
    EXPECT_EQ(danger.label, Token::bad);
    EXPECT_EQ(danger.outline, Token::badLine);
    EXPECT_FALSE(danger.dashedOutline);
    const auto dashed = buttonLook(ButtonKind::dashed);
    EXPECT_EQ(dashed.fill, Token::subtle);
    EXPECT_EQ(dashed.outline, Token::dashed);
    EXPECT_TRUE(dashed.dashedOutline);
    EXPECT_EQ(buttonLook(ButtonKind::plain).outline, Token::control);
}

TEST(ColourRules, ContrastRatioAndBlending) {
    EXPECT_DOUBLE_EQ(contrastRatio(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(0xFFFFFF, 0x000000), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(0x636368, 0x636368), 1.0);
    EXPECT_NEAR(contrastRatio(0x767676, 0xFFFFFF), 4.54, 0.01);
    EXPECT_EQ(blended(0x000000, 0.5, 0xFFFFFF), 0x808080U);
    EXPECT_EQ(blended(0x123456, 1.0, 0xFFFFFF), 0x123456U);
    EXPECT_EQ(blended(0x123456, -1.0, 0xABCDEF), 0xABCDEFU);
}

// Disabled text must not read as enabled, nor a placeholder as a typed value, in any
// appearance: high contrast raises text4 almost to the primary text. Both stay
// legible on the field or window they sit on.
TEST(ColourRules, DisabledAndPlaceholderTextStandApartFromValues) {
    for (const Appearance appearance : allAppearances) {
        const auto where = std::string(appearanceName(appearance));
        const std::uint32_t text = resolve(Token::text, appearance);
        EXPECT_GE(contrastRatio(disabledText(appearance), text), 3.0) << where;
        EXPECT_GE(contrastRatio(placeholderText(appearance), text), 3.0) << where;
        EXPECT_GE(contrastRatio(placeholderText(appearance), resolve(Token::controlBg, appearance)), 3.5) << where;
        EXPECT_GE(contrastRatio(disabledText(appearance), resolve(Token::window, appearance)), 2.5) << where;
    }
    // The plain appearances keep the palette's own placeholder colour.
    EXPECT_EQ(placeholderText(Appearance::light), resolve(Token::text4, Appearance::light));
    EXPECT_EQ(placeholderText(Appearance::highContrastDark), resolve(Token::text4, Appearance::dark));
    EXPECT_EQ(placeholderText(std::nullopt), resolve(Token::text4, Appearance::light));
    EXPECT_EQ(disabledText(std::nullopt), disabledText(Appearance::light));
}

TEST(ScrollBarRules, ThumbStandsOutOfItsTrack) {
    for (const Appearance appearance : allAppearances) {
        for (const bool active : {false, true}) {
            EXPECT_GE(contrastRatio(resolve(scrollThumb(active), appearance), resolve(scrollTrack, appearance)), 3.0)
                << appearanceName(appearance) << (active ? " active" : "");
        }
    }
}

TEST(ScrollBarRules, ThumbSpanFollowsPageAndValue) {
    struct Case {
        int groove, minimum, maximum, page, value;
        ScrollThumbSpan expected;
    };
    const Case cases[] = {
        {200, 0, 0, 10, 0, {0, 200}},          // nothing to scroll: the whole groove
        {200, 0, 100, 100, 0, {0, 100}},       // half of the whole is on the page
        {200, 0, 100, 100, 100, {100, 100}},   // at the end
        {200, 0, 100, 100, 50, {50, 100}},
        {200, 0, 10000, 10, 0, {0, 24}},       // never shorter than the minimum
        {200, 0, 10000, 10, 10000, {176, 24}},
        {200, 0, 100, 100, 500, {100, 100}},   // a value beyond the range is held at its end
        {200, -50, 50, 100, -80, {0, 100}},
        {10, 0, 100, 10, 50, {0, 10}},         // a groove shorter than the minimum
        {0, 0, 100, 10, 50, {0, 0}},
        {400, 0, 2147483647, 2147483647, 2147483647, {200, 200}}, // no overflow
        {400, -2147483647 - 1, 2147483647, 1, 0, {188, 24}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(scrollThumbSpan(row.groove, row.minimum, row.maximum, row.page, row.value), row.expected)
            << row.groove << " " << row.minimum << "…" << row.maximum << " page " << row.page << " at " << row.value;
    }
}

TEST(BarRules, FractionIsLimited) {
    EXPECT_EQ(barFillFraction(-0.2), 0.0);
    EXPECT_EQ(barFillFraction(0.5), 0.5);
    EXPECT_EQ(barFillFraction(1.7), 1.0);
    EXPECT_EQ(barFillFraction(std::nan("")), 1.0);
    EXPECT_EQ(barFillFraction(-INFINITY), 0.0);
}

} // namespace
} // namespace tessary::design

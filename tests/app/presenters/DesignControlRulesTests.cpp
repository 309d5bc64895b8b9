#include "presenters/design/ControlRules.hpp"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(BarRules, FractionIsLimited) {
    EXPECT_EQ(barFillFraction(-0.2), 0.0);
    EXPECT_EQ(barFillFraction(0.5), 0.5);
    EXPECT_EQ(barFillFraction(1.7), 1.0);
    EXPECT_EQ(barFillFraction(std::nan("")), 1.0);
    EXPECT_EQ(barFillFraction(-INFINITY), 0.0);
}

} // namespace
} // namespace tessary::design

#include "presenters/design/ColourTokens.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tessary::design {
namespace {

using enum Appearance;
const std::optional<Appearance> noMatch;

struct ResolveCase {
    Token token;
    std::optional<Appearance> appearance;
    std::uint32_t expected;
};

TEST(ColourTokens, ResolveUnderEachAppearance) {
    const ResolveCase cases[] = {
        {Token::window, light, 0xFFFFFF},
        {Token::window, dark, 0x1E1E20},
        {Token::text, light, 0x1D1D1F},
        {Token::text, dark, 0xF2F2F4},
        // High contrast takes the token's pair, not its plain values.
        {Token::rowLine, highContrastLight, 0xA9A9B2},
        {Token::rowLine, highContrastDark, 0x6A6A72},
        {Token::rowLine, light, 0xECECF0},
        {Token::line, highContrastDark, 0x6A6A72},
        // A token without a pair resolves as under the plain appearance of its side.
        {Token::accent, highContrastLight, 0x0B5FB0},
        {Token::accent, highContrastDark, 0x2F7FD0},
        {Token::accentText, dark, 0x6FAAE8},
        {Token::text3, highContrastLight, 0x3A3A3F},
        {Token::text4, highContrastDark, 0xD0D0D5},
        {Token::controlBg, dark, 0x2F2F33},
        {Token::tagBg, dark, 0x2F203D},
        // No matching appearance: the light value, contrast pair or not.
        {Token::window, noMatch, 0xFFFFFF},
        {Token::rowLine, noMatch, 0xECECF0},
        {Token::bad, noMatch, 0xA1261F},
    };
    for (const auto& row : cases) {
        const std::string where = std::string(definition(row.token).name) + " under " +
                                  (row.appearance ? std::string(appearanceName(*row.appearance)) : "no match");
        EXPECT_EQ(resolve(row.token, row.appearance), row.expected) << where;
    }
}

// The palette's own consistency: 43 distinct names, 24-bit values (so every colour is
// opaque), and the contrast pairs tied to the tokens they borrow from.
TEST(ColourTokens, PaletteKeepsItsRelations) {
    const auto& all = tokenDefinitions();
    ASSERT_EQ(all.size(), 43U);
    std::set<std::string_view> names;
    int withPair = 0;
    for (std::size_t index = 0; index < all.size(); ++index) {
        const auto& entry = all[index];
        EXPECT_EQ(&definition(static_cast<Token>(index)), &entry);
        names.insert(entry.name);
        for (const auto appearance : allAppearances) {
            EXPECT_LE(resolve(static_cast<Token>(index), appearance), 0xFFFFFFU) << entry.name;
        }
        withPair += entry.contrast.has_value() ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 43U);
    EXPECT_EQ(withPair, 5);
    for (const auto outline : {Token::line, Token::cardLine, Token::rowLine}) {
        EXPECT_EQ(definition(outline).contrast->light, definition(Token::dashed).light);
        EXPECT_EQ(definition(outline).contrast->dark, definition(Token::dashed).dark);
    }
    for (const auto text : {Token::text3, Token::text4}) {
        EXPECT_EQ(definition(text).contrast->light, definition(Token::text2).light);
        EXPECT_EQ(definition(text).contrast->dark, definition(Token::text2).dark);
    }
}

TEST(ColourTokens, AppearanceOfTheDesktop) {
    struct Case {
        DesktopAppearance desktop;
        std::optional<Appearance> expected;
    };
    const Case cases[] = {
        // No portal: the palette decides.
        {{.paletteIsDark = false}, light},
        {{.paletteIsDark = true}, dark},
        // The portal's preference wins over the palette; no preference leaves it to the palette.
        {{.colorScheme = 1, .paletteIsDark = false}, dark},
        {{.colorScheme = 2, .paletteIsDark = true}, light},
        {{.colorScheme = 0, .paletteIsDark = true}, dark},
        {{.colorScheme = 1, .contrast = 1}, highContrastDark},
        {{.colorScheme = 2, .contrast = 1, .paletteIsDark = true}, highContrastLight},
        {{.contrast = 1, .paletteIsDark = true}, highContrastDark},
        {{.colorScheme = 1, .contrast = 0}, dark},
        {{.colorScheme = 1, .contrast = 7}, dark},
        // A colour scheme the portal does not define matches nothing.
        {{.colorScheme = 3, .contrast = 1, .paletteIsDark = true}, noMatch},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(appearanceOf(row.desktop), row.expected)
            << "scheme " << row.desktop.colorScheme.value_or(99) << " contrast " << row.desktop.contrast.value_or(99)
            << " palette dark " << row.desktop.paletteIsDark;
    }
    EXPECT_TRUE(paletteIsDark(30, 240));
    EXPECT_FALSE(paletteIsDark(250, 20));
}

} // namespace
} // namespace tessary::design

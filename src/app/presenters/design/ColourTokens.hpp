#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The one palette every view draws with: named colour tokens, each with a value per
// appearance. Plain data and a pure resolver, so the palette is tested without a display;
// the windows read a token's colour for the current appearance at paint time
// (widgets/design/Tokens.hpp).
namespace tessary::design {

// The four appearances the desktop can ask for.
enum class Appearance : std::uint8_t { light, dark, highContrastLight, highContrastDark };

inline constexpr std::array<Appearance, 4> allAppearances{
    Appearance::light, Appearance::dark, Appearance::highContrastLight, Appearance::highContrastDark};

[[nodiscard]] constexpr bool isDark(Appearance appearance) noexcept {
    return appearance == Appearance::dark || appearance == Appearance::highContrastDark;
}
[[nodiscard]] constexpr bool isHighContrast(Appearance appearance) noexcept {
    return appearance == Appearance::highContrastLight || appearance == Appearance::highContrastDark;
}
// "light", "dark", "high-contrast-light", "high-contrast-dark" (file names, test output).
[[nodiscard]] std::string_view appearanceName(Appearance appearance) noexcept;

// The palette in declaration order: name, light, dark, and the increased-contrast pair
// (light, dark) where the token has one. Values are 0xRRGGBB; alpha is always 1.
// Keep these relations when changing a value: the contrast pair of line, cardLine and
// rowLine is the value of dashed; that of text3 and text4 is the value of text2.
#define TESSARY_COLOUR_TOKENS(X) \
    X(window,      0xFFFFFF, 0x1E1E20, 0, 0, false) /* Background of windows, panes and cards: the main window, the inspector pane, every inspector card, settings cards */ \
    X(chrome,      0xF3F3F5, 0x2A2A2D, 0, 0, false) /* Background of the bars along the edges of the sheets and of the settings window's tab bar */ \
    X(sidebar,     0xEEEEF1, 0x252528, 0, 0, false) /* Sidebar of the Send-to-Plex window */ \
    X(subtle,      0xFAFAFB, 0x232326, 0, 0, false) /* Quiet fill: dashed buttons, the left column of the main window, the inspector footer, candidate boxes, empty states */ \
    X(header,      0xF7F7F9, 0x29292C, 0, 0, false) /* Header band of inspector cards and of result lists */ \
    X(line,        0xDADAE0, 0x3A3A3E, 0xA9A9B2, 0x6A6A72, true) /* Outline of text fields and input boxes; outline of the selected row of the file list */ \
    X(cardLine,    0xE2E2E7, 0x3A3A3E, 0xA9A9B2, 0x6A6A72, true) /* Outline of cards, boxes and chips */ \
    X(rowLine,     0xECECF0, 0x303033, 0xA9A9B2, 0x6A6A72, true) /* Hairline rules: under card headers, between field rows and list rows */ \
    X(control,     0xD4D4DA, 0x4A4A4F, 0, 0, false) /* Outline of plain buttons, toggles and option boxes */ \
    X(controlBg,   0xFFFFFF, 0x2F2F33, 0, 0, false) /* Fill of text fields and of plain and danger buttons */ \
    X(dashed,      0xA9A9B2, 0x6A6A72, 0, 0, false) /* Dashed outlines: dashed buttons and drop areas */ \
    X(navOn,       0xDCDCE2, 0x3A3A3F, 0, 0, false) /* Fill of the selected row in the file list and in the Send-to-Plex list */ \
    X(segBg,       0xEEEEF1, 0x2A2A2E, 0, 0, false) /* Background of the artwork picker's tab strip */ \
    X(track,       0xEBEBEF, 0x38383C, 0, 0, false) /* Empty tracks and placeholders: progress tracks, empty picture slots */ \
    X(text,        0x1D1D1F, 0xF2F2F4, 0, 0, false) /* Primary text; label of plain and dashed buttons */ \
    X(text2,       0x3A3A3F, 0xD0D0D5, 0, 0, false) /* Secondary text: field-row labels, explanations */ \
    X(text3,       0x636368, 0x9A9AA2, 0x3A3A3F, 0xD0D0D5, true) /* Tertiary text: small-caps headers, card-header symbols and notes, captions */ \
    X(text4,       0x6E6E76, 0x8A8A94, 0x3A3A3F, 0xD0D0D5, true) /* Faintest text: placeholders and minor captions */ \
    X(navText,     0x2C2C30, 0xD8D8DC, 0, 0, false) /* Text of rows in the file list and the finished list */ \
    X(accent,      0x0B5FB0, 0x2F7FD0, 0, 0, false) /* Accent: fill of primary buttons, selection marks, active toggles */ \
    X(accentText,  0x0B5FB0, 0x6FAAE8, 0, 0, false) /* Accent-coloured text */ \
    X(accentBg,    0xF5F9FE, 0x1B2836, 0, 0, false) /* Accent-tinted box fill: batch progress, drop notices, selected candidates */ \
    X(accentLine,  0xB9D3F0, 0x2F4F75, 0, 0, false) /* Outline of accent-tinted boxes */ \
    X(accentLine2, 0x9DBEE6, 0x3A6394, 0, 0, false) /* Stronger accent outline: selected candidate rows, the active input bar */ \
    X(blueChipBg,  0xE7F0FB, 0x1F3247, 0, 0, false) /* Fill of blue chips */ \
    X(blueChipFg,  0x0B4F94, 0x8DBDF0, 0, 0, false) /* Text of blue chips */ \
    X(ok,          0x1A6B30, 0x6FCB86, 0, 0, false) /* Success text and symbols */ \
    X(okDot,       0x1A7F37, 0x3FB760, 0, 0, false) /* Success status dot */ \
    X(okBg,        0xE6F4EA, 0x1D3324, 0, 0, false) /* Fill of success boxes */ \
    X(okLine,      0xA8D5B5, 0x3C7A4E, 0, 0, false) /* Outline of success boxes */ \
    X(warn,        0x8A5300, 0xE0A646, 0, 0, false) /* Warning symbols */ \
    X(warnText,    0x7A4A00, 0xE8B460, 0, 0, false) /* Warning text */ \
    X(warnDot,     0xB76E00, 0xD08A1C, 0, 0, false) /* Warning status dot */ \
    X(warnBg,      0xFFF1D6, 0x3A2E17, 0, 0, false) /* Fill of warning boxes */ \
    X(warnRow,     0xFFFAF0, 0x2B251A, 0, 0, false) /* Tint of a row or banner that needs attention */ \
    X(warnLine,    0xF0D9A8, 0x5A4520, 0, 0, false) /* Outline of warning boxes */ \
    X(bad,         0xA1261F, 0xF07B72, 0, 0, false) /* Error text and symbols; label of danger buttons */ \
    X(badLine,     0xE0B4B4, 0x6A2F2B, 0, 0, false) /* Outline of error boxes and of danger buttons */ \
    X(delBg,       0xFDE2E1, 0x4A2220, 0, 0, false) /* Fill of error and removal boxes */ \
    X(insBg,       0xDDF3E3, 0x1E3B27, 0, 0, false) /* Fill of markers of things that will be added */ \
    X(insFg,       0x145A27, 0x8FDCA5, 0, 0, false) /* Text of markers of things that will be added */ \
    X(tag,         0x7B2FB0, 0xC08AF0, 0, 0, false) /* Text of tag chips */ \
    X(tagBg,       0xF3EBF9, 0x2F203D, 0, 0, false) /* Fill of tag chips */

enum class Token : std::uint8_t {
#define TESSARY_TOKEN_ENUM(name, light, dark, contrastLight, contrastDark, hasContrast) name,
    TESSARY_COLOUR_TOKENS(TESSARY_TOKEN_ENUM)
#undef TESSARY_TOKEN_ENUM
};

struct ContrastPair {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
};

struct TokenDefinition {
    std::string_view name;
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
    std::optional<ContrastPair> contrast;
};

inline constexpr std::size_t tokenCount = 0
#define TESSARY_TOKEN_COUNT(name, light, dark, contrastLight, contrastDark, hasContrast) +1
    TESSARY_COLOUR_TOKENS(TESSARY_TOKEN_COUNT)
#undef TESSARY_TOKEN_COUNT
    ;

// Every definition, indexed by the token's value.
[[nodiscard]] const std::array<TokenDefinition, tokenCount>& tokenDefinitions() noexcept;
[[nodiscard]] const TokenDefinition& definition(Token token) noexcept;
// The token a presenter names by text ("okBg"); nullopt for any other name.
[[nodiscard]] std::optional<Token> tokenNamed(std::string_view name) noexcept;

// The token's 0xRRGGBB value under the appearance. High contrast takes the token's
// contrast pair where it has one, else its plain light or dark value.
[[nodiscard]] std::uint32_t resolve(Token token, Appearance appearance) noexcept;
// An appearance that matches none of the four (nullopt) resolves to the light value.
[[nodiscard]] std::uint32_t resolve(Token token, std::optional<Appearance> appearance) noexcept;

// `over` laid at `opacity` (0–1) on the opaque `under`, as one opaque value.
[[nodiscard]] std::uint32_t blended(std::uint32_t over, double opacity, std::uint32_t under) noexcept;
// How far apart two opaque values stand for the eye: the ratio of their relative
// luminances (each plus 0.05), from 1 (the same) to 21 (black on white), as the
// accessibility guidelines measure text and control contrast.
[[nodiscard]] double contrastRatio(std::uint32_t first, std::uint32_t second) noexcept;

// What the desktop says, as an appearance. `colorScheme` is the settings portal's
// "color-scheme" (0 no preference, 1 prefer dark, 2 prefer light) and `contrast` its
// "contrast" (1 high, anything else normal), each absent without the portal; with no
// preference the desktop palette decides (dark when its window colour is darker than
// its text). A colour scheme the portal does not define matches no appearance
// (nullopt), which draws the light values.
struct DesktopAppearance {
    std::optional<std::uint32_t> colorScheme;
    std::optional<std::uint32_t> contrast;
    bool paletteIsDark = false;
};
[[nodiscard]] std::optional<Appearance> appearanceOf(const DesktopAppearance& desktop) noexcept;

// The palette's side: its window and text lightness (0–255 each).
[[nodiscard]] constexpr bool paletteIsDark(int windowLightness, int textLightness) noexcept {
    return windowLightness < textLightness;
}

} // namespace tessary::design

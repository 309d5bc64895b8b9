/*
 * Holds the palette table and answers colour questions from it. The desktop's settings go through
 * appearanceOf to an optional appearance, and resolve turns that and a token into one 0xRRGGBB
 * value. The blending and contrast functions work on such plain values and know nothing of tokens.
 * The table is constant, so there is no order of calls to keep.
 */
#include "presenters/design/ColourTokens.hpp"

#include <algorithm>
#include <cmath>

namespace tessary::design {

namespace {

// The same macro list produces the Token enumerators, tokenCount and these rows, so a token's
// numeric value is its row index. Lookups in both directions depend on that.
constexpr std::array<TokenDefinition, tokenCount> definitions{{
#define TESSARY_TOKEN_DEFINITION(name, light, dark, contrastLight, contrastDark, hasContrast)                 \
    TokenDefinition{#name, light, dark,                                                                        \
                    hasContrast ? std::optional<ContrastPair>(ContrastPair{contrastLight, contrastDark})        \
                                : std::nullopt},
    TESSARY_COLOUR_TOKENS(TESSARY_TOKEN_DEFINITION)
#undef TESSARY_TOKEN_DEFINITION
}};

} // namespace

std::string_view appearanceName(Appearance appearance) noexcept {
    switch (appearance) {
    case Appearance::light: return "light";
    case Appearance::dark: return "dark";
    case Appearance::highContrastLight: return "high-contrast-light";
    case Appearance::highContrastDark: return "high-contrast-dark";
    }
    return "light";
}

const std::array<TokenDefinition, tokenCount>& tokenDefinitions() noexcept {
    return definitions;
}

const TokenDefinition& definition(Token token) noexcept {
    return definitions[static_cast<std::size_t>(token)];
}

std::uint32_t resolve(Token token, Appearance appearance) noexcept {
    const auto& entry = definition(token);
    const bool dark = isDark(appearance);
    // Under highContrastDark, line gives 0x6A6A72 from its contrast pair, while window has no pair
    // and falls through to its dark value 0x1E1E20.
    if (isHighContrast(appearance) && entry.contrast) {
        return dark ? entry.contrast->dark : entry.contrast->light;
    }
    return dark ? entry.dark : entry.light;
}

std::uint32_t resolve(Token token, std::optional<Appearance> appearance) noexcept {
    return appearance ? resolve(token, *appearance) : definition(token).light;
}

std::uint32_t blended(std::uint32_t over, double opacity, std::uint32_t under) noexcept {
    // Clamping keeps each mixed channel within 0 to 255, so no channel can spill into its
    // neighbour when shifted back.
    const double share = std::clamp(opacity, 0.0, 1.0);
    std::uint32_t result = 0;
    for (const int shift : {16, 8, 0}) {
        const double top = (over >> shift) & 0xFF;
        const double bottom = (under >> shift) & 0xFF;
        // Black at 0.5 over white gives 127.5 per channel, which rounds to 128, so the result is
        // 0x808080.
        result |= static_cast<std::uint32_t>(std::lround(top * share + bottom * (1 - share))) << shift;
    }
    return result;
}

namespace {

double relativeLuminance(std::uint32_t value) {
    // Undoes the sRGB transfer curve, since luminance weights apply to linear light. The mask
    // inside lets callers pass a shifted value with higher channels still attached.
    const auto linear = [](std::uint32_t channel) {
        const double c = static_cast<double>(channel & 0xFF) / 255;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(value >> 16) + 0.7152 * linear(value >> 8) + 0.0722 * linear(value);
}

} // namespace

double contrastRatio(std::uint32_t first, std::uint32_t second) noexcept {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Taking the larger luminance as numerator makes the order of the arguments irrelevant, and
    // the added 0.05 keeps the divisor above zero for black.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::optional<Appearance> appearanceOf(const DesktopAppearance& desktop) noexcept {
    bool dark = desktop.paletteIsDark;
    // An absent scheme counts as 0 and leaves the palette's answer standing. Scheme 1 with
    // contrast 1 gives highContrastDark even when the palette is light.
    switch (desktop.colorScheme.value_or(0)) {
    case 0: break;
    case 1: dark = true; break;
    case 2: dark = false; break;
    default: return std::nullopt;
    }
    if (desktop.contrast == 1U) {
        return dark ? Appearance::highContrastDark : Appearance::highContrastLight;
    }
    return dark ? Appearance::dark : Appearance::light;
}

std::optional<Token> tokenNamed(std::string_view name) noexcept {
    const auto& definitions = tokenDefinitions();
    for (std::size_t index = 0; index < definitions.size(); ++index) {
        // Names match exactly, including letter case, because they are the stringified macro
        // names.
        if (definitions[index].name == name) {
            return static_cast<Token>(index);
        }
    }
    return std::nullopt;
}

} // namespace tessary::design

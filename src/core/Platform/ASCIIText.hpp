#pragma once

#include <cstddef>
#include <string_view>

// Byte-wise helpers for texts known to be ASCII where it matters (prefixes,
// keywords), cheaper than the Unicode-aware ones in Text where they give the same.
namespace tessary::ASCIIText {

[[nodiscard]] constexpr char lowered(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text starts with the lower-case prefix, ASCII capitals in the text
// read as small: exactly the texts whose ASCII-lowered form starts with it, so
// the prefix's length is also its length in the text.
[[nodiscard]] constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) noexcept {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (lowered(text[i]) != lowerPrefix[i]) return false;
    }
    return true;
}

} // namespace tessary::ASCIIText

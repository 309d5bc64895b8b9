#pragma once

#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Conversions between our UTF-8 text and ICU's, for the Platform layers over ICU
// (Text, Regex, Locale) only: nothing outside Platform/ includes ICU.
namespace tessary::ICUText {

// The bytes as ICU's view of UTF-8; ICU lengths are 32-bit.
[[nodiscard]] inline icu::StringPiece piece(std::string_view text) noexcept {
    return {text.data(), static_cast<int32_t>(text.size())};
}

// UTF-16 for ICU; each invalid byte sequence becomes U+FFFD.
[[nodiscard]] inline icu::UnicodeString toICU(std::string_view text) {
    return icu::UnicodeString::fromUTF8(piece(text));
}

[[nodiscard]] inline std::string fromICU(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Calls f(codePoint, byteStart, byteEnd) for every code point until f returns
// false; each invalid byte sequence is one U+FFFD spanning its bytes.
template <typename F>
void forEachCodePoint(std::string_view text, F&& f) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) c = 0xFFFD;
        if (!f(static_cast<char32_t>(c), static_cast<std::size_t>(start), static_cast<std::size_t>(i))) return;
    }
}

} // namespace tessary::ICUText

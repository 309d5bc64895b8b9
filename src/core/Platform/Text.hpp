#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one place where Unicode rules are applied (over ICU). Text in the core is
// UTF-8 in std::string, normalised to NFC where it enters, so that plain equality
// is canonical equivalence. Invalid UTF-8 is read as U+FFFD.
namespace tessary::Text {

[[nodiscard]] bool isValidUTF8(std::string_view text) noexcept;
// The text as this namespace reads it: each invalid byte sequence becomes one
// U+FFFD. For display and matching only; file paths keep their bytes.
[[nodiscard]] std::string replacingInvalidUTF8(std::string_view text);
// The bytes read as Windows-1252, as UTF-8: every byte is one character, so
// nothing is replaced (the five bytes the code page leaves out are the C1
// controls of the same number, as web browsers read them).
[[nodiscard]] std::string decodingWindows1252(std::string_view bytes);

// Canonical composition (NFC).
[[nodiscard]] std::string nfc(std::string_view text);
[[nodiscard]] bool isNFC(std::string_view text);
// True when the two texts are canonically equivalent.
[[nodiscard]] bool canonicallyEqual(std::string_view a, std::string_view b);

// Full case mappings of the root locale (so "ß" upper-cases to "SS").
[[nodiscard]] std::string lowercased(std::string_view text);
[[nodiscard]] std::string uppercased(std::string_view text);

// White space: general category Zs plus TAB (no line breaks).
[[nodiscard]] bool isWhitespace(char32_t c) noexcept;
// White space and newlines: the Unicode White_Space property.
[[nodiscard]] bool isWhitespaceOrNewline(char32_t c) noexcept;
[[nodiscard]] bool isLetter(char32_t c) noexcept;          // general category L*
[[nodiscard]] bool isNumber(char32_t c) noexcept;          // general category N*
[[nodiscard]] bool isDecimalDigit(char32_t c) noexcept;    // general category Nd
[[nodiscard]] bool isAlphabetic(char32_t c) noexcept;      // the Alphabetic property
[[nodiscard]] bool hasNumericType(char32_t c) noexcept;    // a Numeric_Type other than None

// Each rule says which set it trims; there is no general trim.
[[nodiscard]] std::string trimmingWhitespace(std::string_view text);
[[nodiscard]] std::string trimmingWhitespaceAndNewlines(std::string_view text);
// The rule for titles and tag values that are written only when they say
// something: trimmed of white space and newlines, absent when nothing remains
// or there is no text.
[[nodiscard]] std::optional<std::string> nonEmptyTrimmingWhitespaceAndNewlines(std::optional<std::string_view> text);

[[nodiscard]] std::u32string codePoints(std::string_view text);
[[nodiscard]] std::string fromCodePoints(std::u32string_view codePoints);
[[nodiscard]] std::string fromCodePoint(char32_t c);

// User-perceived characters (extended grapheme clusters).
[[nodiscard]] std::size_t characterCount(std::string_view text);
// The text cut into its user-perceived characters, in order, each as UTF-8, so
// that a combining mark stays with the character it belongs to.
[[nodiscard]] std::vector<std::string> characters(std::string_view text);

// The first count user-perceived characters, a combining mark staying with its
// base; the whole text when it has no more. Invalid UTF-8 reads as U+FFFD.
[[nodiscard]] std::string prefixCharacters(std::string_view text, std::size_t count);

} // namespace tessary::Text

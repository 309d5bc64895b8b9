/*
 * Applies ICU's Unicode rules to UTF-8 strings, with shortcuts that spare ASCII text the
 * conversion. Trimming and code point listing walk the UTF-8 directly through forEachCodePoint,
 * while normalisation, non-ASCII case mapping and the splitting into characters go through ICU's
 * UTF-16 string and back. The validity check and the ASCII shortcuts both rest on
 * asciiPrefixLength. A missing normaliser or break iterator surfaces as TextError.
 */
#include "Platform/Text.hpp"

#include "Platform/ICUText.hpp"
#include "Platform/TextError.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tessary::Text {
namespace {

using ICUText::forEachCodePoint;
using ICUText::fromICU;
using ICUText::toICU;

// The instance belongs to ICU and is never deleted, so handing out a reference is enough.
const icu::Normalizer2& nfcInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || instance == nullptr) {
        throw TextError("ICU normalisation data is missing");
    }
    return *instance;
}

// Makes two forward passes: the first stops at the first code point outside the set, the second
// runs to the end and remembers where the latest such code point ended. For " a b " first is 1 and
// last becomes 4, which leaves "a b"; white space inside is kept.
template <typename Pred>
std::string trimming(std::string_view text, Pred inSet) {
    // Text that starts and ends with an ASCII character outside the set needs no
    // look at the characters between.
    if (!text.empty()) {
        const auto front = static_cast<unsigned char>(text.front());
        const auto back = static_cast<unsigned char>(text.back());
        if (front < 0x80 && back < 0x80 && !inSet(front) && !inSet(back)) return std::string(text);
    }
    std::size_t first = text.size();
    forEachCodePoint(text, [&](char32_t c, std::size_t start, std::size_t) {
        if (inSet(c)) return true;
        first = start;
        return false;
    });
    // first was never moved: the text is empty or consists wholly of characters of the set.
    if (first == text.size()) return {};
    std::size_t last = first;
    forEachCodePoint(text.substr(first), [&](char32_t c, std::size_t, std::size_t end) {
        // end counts from the start of the substring, so first is added to get an offset in text.
        if (!inSet(c)) last = first + end;
        return true;
    });
    return std::string(text.substr(first, last - first));
}

// How many bytes at the start are ASCII, looked at eight at a time.
std::size_t asciiPrefixLength(std::string_view text) noexcept {
    // The top bit of each of the eight bytes; in UTF-8 it is clear for ASCII and set in every
    // other byte.
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        // memcpy, because the text may start at an address not aligned for a 64-bit read.
        std::memcpy(&word, text.data() + at, sizeof word);
        // The byte loop below then finds the exact place within this word, and also covers a tail
        // shorter than eight bytes. With 11 bytes and the first non-ASCII one at offset 9, the
        // first word passes, at is 8, and the byte loop stops at 9.
        if ((word & highBits) != 0) break;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}

} // namespace

bool isValidUTF8(std::string_view text) noexcept {
    // Whole documents pass through here, and they are mostly ASCII: that part is
    // passed over a word at a time.
    text.remove_prefix(asciiPrefixLength(text));
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // Moves i past the sequence and sets c negative when it is ill-formed.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string replacingInvalidUTF8(std::string_view text) {
    if (isValidUTF8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    forEachCodePoint(text, [&](char32_t c, std::size_t start, std::size_t end) {
        // A U+FFFD that was already in the text arrives here too, and writing it out again leaves
        // it unchanged.
        if (c == 0xFFFD) {
            out += fromCodePoint(c);
        } else {
            out.append(text.substr(start, end - start));
        }
        return true;
    });
    return out;
}

std::string decodingWindows1252(std::string_view bytes) {
    // 0x80 to 0x9F; the other bytes are the code points of the same number.
    static constexpr std::array<char16_t, 32> upperControls{
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            out.push_back(byte);
        } else {
            // 0x80 goes through the table to U+20AC, three bytes in UTF-8; 0xE9 is past the table
            // and becomes U+00E9, two bytes.
            out += fromCodePoint(value < 0xA0 ? upperControls[value - 0x80] : char32_t{value});
        }
    }
    return out;
}

// For ASCII text the full mappings are the ASCII ones; names and keys are mostly
// ASCII, and some inputs hold hundreds of thousands of them.
namespace {
bool isASCII(std::string_view text) noexcept { return asciiPrefixLength(text) == text.size(); }
} // namespace

std::string nfc(std::string_view text) {
    // ASCII text is in every normal form.
    if (isASCII(text)) return std::string(text);
    const auto& normalizer = nfcInstance();
    UErrorCode status = U_ZERO_ERROR;
    // Validity is tested on the original bytes: the converted copy has U+FFFD in place of bad ones
    // and could pass as normalised, and the bad bytes would then be returned as they are.
    if (isValidUTF8(text) && normalizer.isNormalized(toICU(text), status) && U_SUCCESS(status)) {
        return std::string(text);
    }
    // ICU functions do nothing when handed a status that already holds a failure, so one left by
    // the check above must be cleared.
    status = U_ZERO_ERROR;
    icu::UnicodeString result = normalizer.normalize(toICU(text), status);
    if (U_FAILURE(status)) throw TextError("ICU normalisation failed");
    return fromICU(result);
}

bool isNFC(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const bool result = nfcInstance().isNormalized(toICU(text), status);
    // A failed check counts as not normalised, and so does invalid UTF-8, even where its converted
    // form would be NFC.
    return U_SUCCESS(status) && result && isValidUTF8(text);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Equal bytes settle it without normalising. Since bad sequences read as U+FFFD, two texts
    // that differ only in those can compare equal.
    return a == b || nfc(a) == nfc(b);
}


std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString s = toICU(text);
    // The root locale is named because ICU would otherwise use the default one, and under Turkish
    // rules "I" would not become "i".
    s.toLower(icu::Locale::getRoot());
    return fromICU(s);
}

std::string uppercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return out;
    }
    icu::UnicodeString s = toICU(text);
    s.toUpper(icu::Locale::getRoot());
    return fromICU(s);
}

// The ASCII members of both sets are known, so the common case asks ICU nothing.
bool isWhitespace(char32_t c) noexcept {
    if (c < 0x80) return c == U' ' || c == U'\t';
    // Takes in the no-break space U+00A0, but not the line separator U+2028, which has a category
    // of its own.
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c) noexcept {
    // The range from TAB to CR also holds line feed, vertical tab and form feed.
    if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

bool isLetter(char32_t c) noexcept {
    // The first mask has the one bit of the category of c; the second joins the bits of all letter
    // categories.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool isNumber(char32_t c) noexcept {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool isDecimalDigit(char32_t c) noexcept {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isAlphabetic(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool hasNumericType(char32_t c) noexcept {
    // Wider than isNumber: the ideograph for one, U+4E00, has a numeric type although its category
    // is a letter.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string trimmingWhitespace(std::string_view text) {
    return trimming(text, [](char32_t c) { return isWhitespace(c); });
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    return trimming(text, [](char32_t c) { return isWhitespaceOrNewline(c); });
}

std::optional<std::string> nonEmptyTrimmingWhitespaceAndNewlines(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string trimmed = trimmingWhitespaceAndNewlines(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::u32string codePoints(std::string_view text) {
    std::u32string out;
    // An upper bound, as each code point takes at least one byte.
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t) {
        out.push_back(c);
        return true;
    });
    return out;
}

std::string fromCodePoint(char32_t c) {
    // The append macro below checks nothing, so surrogates and values past the last code point are
    // replaced first.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c)); // c is a valid scalar value here
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string fromCodePoints(std::u32string_view points) {
    std::string out;
    out.reserve(points.size());
    for (char32_t c : points) out += fromCodePoint(c);
    return out;
}

namespace {
// A break iterator carries its text and position, so each call gets one of its own.
std::unique_ptr<icu::BreakIterator> characterBreaks() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) throw TextError("ICU break iterator is missing");
    return it;
}
} // namespace

std::size_t characterCount(std::string_view text) {
    auto it = characterBreaks();
    icu::UnicodeString s = toICU(text);
    it->setText(s);
    std::size_t count = 0;
    // Each boundary after the start closes one character: "e" followed by U+0301 has a single one,
    // at 2, and counts as 1. Empty text gives DONE at once.
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

std::vector<std::string> characters(std::string_view text) {
    auto it = characterBreaks();
    icu::UnicodeString s = toICU(text);
    it->setText(s);
    std::vector<std::string> out;
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        // Boundaries count UTF-16 units, so the pieces are cut from s and not from the UTF-8 text.
        out.push_back(fromICU(icu::UnicodeString(s, start, end - start)));
    }
    return out;
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    auto it = characterBreaks();
    icu::UnicodeString s = toICU(text);
    it->setText(s);
    int32_t end = 0;
    // For "e", U+0301, "b" and a count of 1, end becomes 2 and the mark is kept. A count of 0
    // leaves end at 0 and gives an empty string.
    for (std::size_t taken = 0; taken < count; ++taken) {
        const int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    return fromICU(icu::UnicodeString(s, 0, end));
}

} // namespace tessary::Text

/*
 * Pins the text helpers that work on UTF-8 strings: normalising, validating, decoding, case
 * mapping, trimming, classifying and cutting by user-perceived character. The regular expression
 * and Base64 helpers are checked here as well. Many inputs are written as raw bytes, so the
 * expected results do not depend on how an editor stores an accent.
 */
#include "Platform/Base64.hpp"
#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

// The two spellings of the same letter: three bytes and two code points here, two bytes and one
// code point below.
const std::string decomposedE = "e\xCC\x81"; // e + COMBINING ACUTE ACCENT
const std::string composedE = "\xC3\xA9";    // é

TEST(Text, NormalisesToNFCAndComparesCanonically) {
    EXPECT_EQ(Text::nfc("Caf" + decomposedE), "Caf" + composedE);
    EXPECT_TRUE(Text::isNFC("Caf" + composedE));
    EXPECT_FALSE(Text::isNFC("Caf" + decomposedE));
    EXPECT_TRUE(Text::canonicallyEqual("Caf" + decomposedE, "Caf" + composedE));
    EXPECT_FALSE(Text::canonicallyEqual("Cafe", "Caf" + composedE));
    // Invalid bytes never pass through unchanged.
    EXPECT_EQ(Text::nfc("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(Text, ValidatesUTF8) {
    EXPECT_TRUE(Text::isValidUTF8("plain \xE2\x80\x94 dash"));
    EXPECT_FALSE(Text::isValidUTF8("\xC3"));          // truncated
    EXPECT_FALSE(Text::isValidUTF8("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(Text::isValidUTF8("\xC0\xAF"));      // overlong
    // Long ASCII runs are passed over eight bytes at a time: a fault just before,
    // at and after each such step must still be seen.
    for (std::size_t at = 0; at <= 24; ++at) {
        // The 24 letters serve as the run before the tested bytes, cut to length by substr, and as
        // the run after them.
        std::string text(24, 'a');
        EXPECT_TRUE(Text::isValidUTF8(text.substr(0, at) + "\xC3\xA9" + text)) << at;
        // The lead byte C3 is followed by the letter a, which cannot continue it, so the sequence
        // is broken at offset at.
        EXPECT_FALSE(Text::isValidUTF8(text.substr(0, at) + "\xC3" + text)) << at;
        // Nothing follows the bad byte here, so it is also met as the last byte of strings from 1
        // to 25 bytes long.
        EXPECT_FALSE(Text::isValidUTF8(text.substr(0, at) + "\xFF")) << at;
    }
}

TEST(Text, ReadsBytesAsWindows1252) {
    const struct {
        std::string bytes;
        std::string text;
    } rows[] = {
        {"Caf\xE9 (1999)", "Caf\u00E9 (1999)"},
        {"\x80\x85\x92\x96\x9F", "\u20AC\u2026\u2019\u2013\u0178"},
        // The five bytes the code page leaves out stay the C1 controls of their number.
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {"\xA0\xFF", "\u00A0\u00FF"},
        // Bytes that would be UTF-8 are read one by one all the same.
        {"\xC3\xA9", "\u00C3\u00A9"},
    };
    for (const auto& row : rows) {
        const std::string text = Text::decodingWindows1252(row.bytes);
        EXPECT_EQ(text, row.text) << row.bytes;
        // Whatever the bytes were, the decoded text must be valid UTF-8; C3 A9 becomes two
        // characters and four bytes.
        EXPECT_TRUE(Text::isValidUTF8(text));
    }
}

TEST(Text, UsesFullRootCaseMappings) {
    // One letter may become two: ß turns into SS. The literal is split because a hex escape would
    // otherwise take in the e that follows.
    EXPECT_EQ(Text::uppercased("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(Text::lowercased("\xC4\xB0stanbul"), "i\xCC\x87stanbul"); // not the Turkish rule
    EXPECT_EQ(Text::lowercased("MOVIE/42"), "movie/42");
}

TEST(Text, TrimsTheNamedSetOnly) {
    const std::string nbsp = "\xC2\xA0";
    const std::string text = "\t " + nbsp + "Final Cut\n " + nbsp;
    // From the end the no-break space and the space go, then the newline stops the trimming
    // because it is not in this set.
    EXPECT_EQ(Text::trimmingWhitespace(text), "Final Cut\n");
    EXPECT_EQ(Text::trimmingWhitespaceAndNewlines(text), "Final Cut");
    EXPECT_EQ(Text::trimmingWhitespace(" \t "), "");
    // U+2028, the line separator, belongs to the newlines too.
    EXPECT_EQ(Text::trimmingWhitespaceAndNewlines("\r\n\u2028"), "");
    EXPECT_EQ(Text::trimmingWhitespace("a b"), "a b");
    EXPECT_EQ(Text::nonEmptyTrimmingWhitespaceAndNewlines(text), "Final Cut");
    // Text that is blank after trimming and text that was absent both come back as nullopt, so a
    // caller has one case to test.
    EXPECT_EQ(Text::nonEmptyTrimmingWhitespaceAndNewlines(" \n\t" + nbsp), std::nullopt);
    EXPECT_EQ(Text::nonEmptyTrimmingWhitespaceAndNewlines(std::nullopt), std::nullopt);
}

TEST(Text, ClassifiesCodePoints) {
    EXPECT_TRUE(Text::isLetter(U'\u00E9'));
    EXPECT_TRUE(Text::isNumber(U'\u0663'));       // ARABIC-INDIC DIGIT THREE
    EXPECT_TRUE(Text::isDecimalDigit(U'\u0663'));
    // A fraction is a number but not a decimal digit, so isNumber alone does not promise a value
    // from 0 to 9.
    EXPECT_TRUE(Text::isNumber(U'\u00BD'));       // VULGAR FRACTION ONE HALF
    EXPECT_FALSE(Text::isDecimalDigit(U'\u00BD'));
    EXPECT_FALSE(Text::isLetter(U'-'));
    EXPECT_TRUE(Text::isAlphabetic(U'\u2160'));   // ROMAN NUMERAL ONE: a number, yet Alphabetic
    EXPECT_FALSE(Text::isLetter(U'\u2160'));
    EXPECT_FALSE(Text::isAlphabetic(U'\u0301'));  // a combining mark on its own
    EXPECT_TRUE(Text::hasNumericType(U'\u00BD'));
    EXPECT_TRUE(Text::hasNumericType(U'\u4E09')); // the CJK numeral three, a letter too
    EXPECT_FALSE(Text::hasNumericType(U'x'));
    EXPECT_TRUE(Text::isWhitespace(U'\u3000'));
    EXPECT_FALSE(Text::isWhitespace(U'\n'));
    EXPECT_TRUE(Text::isWhitespaceOrNewline(U'\n'));
    // The round trip takes in code points of one, two and four UTF-8 bytes.
    EXPECT_EQ(Text::fromCodePoints(Text::codePoints("a" + composedE + "\xF0\x9F\x8E\xAC")),
              "a" + composedE + "\xF0\x9F\x8E\xAC");
}

TEST(Text, CountsUserPerceivedCharacters) {
    // Six bytes and five code points, but four characters, since the accent belongs to the e
    // before it.
    EXPECT_EQ(Text::characterCount("Caf" + decomposedE), 4u);
    EXPECT_EQ(Text::characterCount(""), 0u);
    // A combining mark joins whatever base precedes it, even a full stop.
    EXPECT_EQ(Text::characters("Caf" + decomposedE + ".\u0301"),
              (std::vector<std::string>{"C", "a", "f", decomposedE, ".\u0301"}));
    EXPECT_EQ(Text::characters("a\xFF"), (std::vector<std::string>{"a", "\uFFFD"}));
    EXPECT_TRUE(Text::characters("").empty());
}

TEST(Text, PrefixesKeepACombiningMarkWithItsBase) {
    const std::string text = "Caf" + decomposedE + "s";
    // Four characters reach past the accent, so six bytes are kept; cutting after four code points
    // would leave a bare e.
    EXPECT_EQ(Text::prefixCharacters(text, 4), "Caf" + decomposedE);
    EXPECT_EQ(Text::prefixCharacters(text, 3), "Caf");
    // A count beyond the end gives the whole text.
    EXPECT_EQ(Text::prefixCharacters(text, 9), text);
    EXPECT_EQ(Text::prefixCharacters(text, 0), "");
    EXPECT_EQ(Text::prefixCharacters("a\xFF", 2), "a\uFFFD");
}

TEST(Regex, MatchesWithICUSemanticsAndReportsByteRanges) {
    const Regex episode(R"((?i)s(\d{1,4})e(\d{1,4}))");
    // The é takes two bytes but one UTF-16 unit, so an offset counted in UTF-16 units would be 7
    // where the byte range must say 8.
    const auto match = episode.firstMatch(composedE + " Show S01E02");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->group(1), "01");
    EXPECT_EQ(match->group(2), "02");
    EXPECT_EQ(match->whole().begin, 8u); // after the two-byte é and " Show "
    EXPECT_EQ(match->whole().end, 14u);

    // \d matches any Unicode decimal digit in ICU.
    EXPECT_TRUE(Regex(R"(\(\d{4}\))").contains("(\u0661\u0669\u0667\u0669)"));
    // The spaces on both sides of the braces stay, which leaves two in a row.
    EXPECT_EQ(Regex(R"(\{[^}]*\})").replacingAll("Alien {tmdb-348} (1979)", ""), "Alien  (1979)");

    const Regex optional("(a)|(b)");
    const auto second = optional.firstMatch("b");
    ASSERT_TRUE(second);
    // A group that took no part in the match is absent, which is different from one that matched
    // empty text.
    EXPECT_FALSE(second->group(1));
    EXPECT_EQ(second->group(2), "b");

    EXPECT_EQ(Regex("x").allMatches("xax").size(), 2u);
    EXPECT_TRUE(Regex("sea", {.caseInsensitive = true}).matchesWhole("SEA"));
    EXPECT_FALSE(Regex("sea").matchesWhole("seas"));
    // The sample contains \E, which would end a \Q quotation early if the escaping relied on one
    // without treating it.
    EXPECT_TRUE(Regex(Regex::escaped("a.b\\E(")).matchesWhole("a.b\\E("));
    EXPECT_THROW(Regex("("), std::invalid_argument);
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
    // Lengths from zero to four bytes cover both kinds of padding as well as none: one byte over a
    // group of three gives two signs, two bytes give one.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
    };
    for (const auto& [plain, encoded] : rows) {
        const Bytes bytes(plain.begin(), plain.end());
        EXPECT_EQ(Base64::encoded(bytes), encoded);
        EXPECT_EQ(Base64::decoded(encoded), bytes);
    }
    // In turn: a length that is no multiple of four, padding in the middle, and a character
    // outside the alphabet.
    EXPECT_FALSE(Base64::decoded("Zg="));
    EXPECT_FALSE(Base64::decoded("Z=g="));
    EXPECT_FALSE(Base64::decoded("Zm9*"));
}

} // namespace
} // namespace tessary

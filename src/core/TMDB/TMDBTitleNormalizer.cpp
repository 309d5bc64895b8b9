/*
 * Reduces titles to a comparison form and recognises part numbers at their end. The equality
 * checks compare the results of normalize; splitPartNumber tries the regex patterns in order, has
 * partNumber read the captured word, and uses normalize to refuse a base with nothing left in it.
 * episodeTitlesEqual and tidiedEpisodeTitle build on that split. The only shared state is
 * constant: the word tables and the compiled patterns.
 */
#include "TMDB/TMDBTitleNormalizer.hpp"

#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>

namespace tessary::TMDBTitleNormalizer {
namespace {

// The index is the value: numberWords[2] is "two". partNumber reads the table from word to number
// and tidiedEpisodeTitle from number to word, so "zero" must keep its slot although it is no part.
constexpr std::array<std::string_view, 21> numberWords{
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen", "twenty",
};

// Starts at one, unlike numberWords, so the value is the index plus one: "iv" at index 3 is 4.
constexpr std::array<std::string_view, 12> romanNumerals{
    "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "xi", "xii",
};

// Compiled once, on first use (a function-local static is safe when two threads
// reach it together); a compiled Regex may be shared between threads.
const std::array<Regex, 3>& partPatterns() {
    // In parentheses the keyword may be missing, as in "Pilot (ii)"; elsewhere it is needed, or
    // any last word could be taken for a part. The separator pattern comes before the plain one,
    // which would also match "Pilot: Part Two" but leave the colon in the base.
    static const std::array<Regex, 3> patterns{
        Regex(R"(^(.*?\S)\s*\(\s*(?:part|pt\.?|episode|ep\.?)?\s*([0-9]+|[A-Za-z]+)\s*\)\s*$)",
              Regex::Options{.caseInsensitive = true}),
        Regex(R"(^(.*?\S)\s*[,:;–—-]\s*(?:part|episode)\s+([0-9]+|[A-Za-z]+)\s*$)",
              Regex::Options{.caseInsensitive = true}),
        Regex(R"(^(.*?\S)\s+(?:part|episode)\s+([0-9]+|[A-Za-z]+)\s*$)", Regex::Options{.caseInsensitive = true}),
    };
    return patterns;
}

// Searches the original text and moves past each hit, so inserted text is not searched again. The
// text to replace must not be empty, or the position would never advance.
std::string replacingAll(std::string text, std::string_view what, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + what.size();
    }
    out.append(text, from);
    return out;
}

std::optional<std::int64_t> partNumber(std::string_view word) {
    const std::string lower = Text::lowercased(word);
    std::string_view digits = lower;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        // A negative number, and one past the 64-bit range, is no part.
        std::int64_t value = 0;
        // With only digits left, the error to expect is a value out of range, which from_chars
        // reports instead of wrapping. Leading zeros are fine: "02" gives 2.
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (negative || parsed.ec != std::errc{} || value <= 0) return std::nullopt;
        return value;
    }
    // Starts at 1 so that "zero" is refused, just as the digit 0 is above.
    for (std::size_t i = 1; i < numberWords.size(); ++i) {
        if (lower == numberWords[i]) return static_cast<std::int64_t>(i);
    }
    for (std::size_t i = 0; i < romanNumerals.size(); ++i) {
        if (lower == romanNumerals[i]) return static_cast<std::int64_t>(i + 1);
    }
    return std::nullopt;
}

} // namespace

std::string normalize(std::string_view title) {
    std::string text = Text::lowercased(title);
    // These replacements must come before the filter below, which would turn "don't" into "don t"
    // and drop the "&". "Law & Order" becomes "law and order".
    text = replacingAll(std::move(text), "'", "");
    text = replacingAll(std::move(text), "\u2019", "");
    text = replacingAll(std::move(text), "&", " and ");

    std::string kept;
    kept.reserve(text.size());
    // Judged by its first code point but kept whole, so a letter keeps its combining marks.
    for (const std::string& character : Text::characters(text)) {
        const char32_t first = Text::codePoints(character).front();
        if (Text::isAlphabetic(first) || Text::hasNumericType(first)) {
            kept += character;
        } else {
            kept += ' ';
        }
    }

    // Only U+0020 can separate words now: white space is neither a letter nor a number.
    std::string out;
    out.reserve(kept.size());
    std::size_t i = 0;
    while (i < kept.size()) {
        const std::size_t start = kept.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        std::size_t end = kept.find(' ', start);
        if (end == std::string::npos) end = kept.size();
        if (!out.empty()) out += ' ';
        out.append(kept, start, end - start);
        i = end;
    }
    // Lower-casing and decomposed input can leave combining sequences that NFC joins.
    return Text::nfc(out);
}

bool titlesEqual(std::string_view a, std::string_view b) {
    const std::string first = normalize(a);
    return !first.empty() && first == normalize(b);
}

// A pattern that matches with an unusable word or base does not end the search; the next one is
// tried. "Pilot (Finale)" fits the first pattern, but "finale" is no number, so the title has no
// part.
std::optional<PartSplit> splitPartNumber(std::string_view title) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(title);
    for (const Regex& pattern : partPatterns()) {
        const auto match = pattern.firstMatch(trimmed);
        if (!match) continue;
        const auto part = partNumber(match->group(2).value_or(""));
        if (!part) continue;
        std::string base = Text::trimmingWhitespaceAndNewlines(match->group(1).value_or(""));
        if (normalize(base).empty()) continue;
        return PartSplit{.base = std::move(base), .part = *part};
    }
    return std::nullopt;
}

// "Pilot (Part 2)" and "Pilot Part II" differ as whole titles but share base and part. A title
// without a part matches any part of the same base, so the relation is not transitive: "Pilot"
// equals both part 1 and part 2, which differ from each other.
bool episodeTitlesEqual(std::string_view a, std::string_view b) {
    const std::string first = normalize(a);
    if (!first.empty() && first == normalize(b)) return true;
    const auto splitA = splitPartNumber(a);
    const auto splitB = splitPartNumber(b);
    if (splitA && splitB && splitA->part != splitB->part) return false;
    return titlesEqual(splitA ? std::string_view(splitA->base) : a, splitB ? std::string_view(splitB->base) : b);
}

std::string tidiedEpisodeTitle(std::string_view title) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(title);
    // splitPartNumber also accepts "Pilot Part II", which must come back unchanged; only the
    // parenthesised form can end in ")".
    if (!trimmed.ends_with(')')) return std::string(title);
    const auto split = splitPartNumber(trimmed);
    if (!split) return std::string(title);
    std::string word;
    // A part is above 0, so the index stays within 1 to 20. "Pilot (2)" becomes "Pilot, Episode
    // Two", "Pilot (21)" becomes "Pilot, Episode 21".
    if (split->part <= 20) {
        word = numberWords[static_cast<std::size_t>(split->part)];
        word.front() = static_cast<char>(word.front() - 'a' + 'A');
    } else {
        word = std::to_string(split->part);
    }
    return split->base + ", Episode " + word;
}

} // namespace tessary::TMDBTitleNormalizer

/*
 * Runs ICU regular expressions over UTF-8 text. The pattern is compiled once, in the constructor,
 * and each search converts its text to UTF-16 and makes a matcher of its own. Searches that report
 * matches go through Subject, which maps UTF-16 indices back to the caller's bytes; those that
 * give a yes or no or a new string need no table and use toICU.
 */
#include "Platform/Regex.hpp"

#include "Platform/ICUText.hpp"
#include "Platform/TextError.hpp"

#include <unicode/regex.h>
#include <unicode/utf16.h>

#include <stdexcept>

namespace tessary {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

using ICUText::fromICU;
using ICUText::toICU;

// The searched text in UTF-16 with a table from UTF-16 index to UTF-8 byte offset,
// so that matches report ranges of the caller's text. The text is decoded here,
// each invalid byte sequence as one U+FFFD, so that the table follows the
// caller's bytes even where they are not UTF-8.
struct Subject {
    icu::UnicodeString text;
    // Entry i is the byte where the character holding UTF-16 unit i starts. For "aé😀" the table is
    // 0, 1, 3, 3, 7: the emoji takes two units, both pointing at its first byte.
    std::vector<std::size_t> byteOffsets; // size text.length() + 1

    explicit Subject(std::string_view utf8) {
        // Enough for any text, as no character has more UTF-16 units than UTF-8 bytes.
        byteOffsets.reserve(utf8.size() + 1);
        ICUText::forEachCodePoint(utf8, [&](char32_t c, std::size_t start, std::size_t) {
            text.append(static_cast<UChar32>(c));
            for (int32_t k = 0; k < U16_LENGTH(c); ++k) byteOffsets.push_back(start);
            return true;
        });
        // The closing entry gives a byte offset to a match that ends, or is empty, at the end of
        // the text.
        byteOffsets.push_back(utf8.size());
    }
};

// Call only after a successful find or match on this matcher. Group 0 is the whole match.
Regex::Match currentMatch(const icu::RegexMatcher& matcher, const Subject& subject) {
    Regex::Match match;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = matcher.groupCount();
    for (int32_t g = 0; g <= count; ++g) {
        const int32_t start = matcher.start(g, status);
        const int32_t end = matcher.end(g, status);
        // A group that took no part starts at -1. It still gets an entry, so that indices stay
        // group numbers: "(a)|(b)" on "b" gives "b", absent, "b".
        if (U_FAILURE(status) || start < 0) {
            match.groups.emplace_back(std::nullopt);
            // ICU calls do nothing while status holds a failure, so without this one bad group
            // would make the later ones absent too.
            status = U_ZERO_ERROR;
            continue;
        }
        icu::UnicodeString piece;
        subject.text.extractBetween(start, end, piece);
        match.groups.emplace_back(Regex::Group{
            fromICU(piece), subject.byteOffsets[static_cast<std::size_t>(start)],
            subject.byteOffsets[static_cast<std::size_t>(end)]});
    }
    return match;
}

// The matcher refers to the text and does not copy it: the caller must keep the string alive and
// unchanged while the matcher is in use.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher) throw TextError("ICU could not make a regular expression matcher");
    return matcher;
}

} // namespace

// A group that matched nothing but took part gives an empty string, not an absent one.
std::optional<std::string> Regex::Match::group(std::size_t index) const {
    if (index >= groups.size() || !groups[index]) return std::nullopt;
    return groups[index]->text;
}

Regex::Regex(std::string_view pattern) : Regex(pattern, Options{}) {}

Regex::Regex(std::string_view pattern, Options options) {
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.multiline) flags |= UREGEX_MULTILINE;
    if (options.dotMatchesAll) flags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    compiled_ = std::make_unique<Compiled>();
    compiled_->pattern.reset(icu::RegexPattern::compile(toICU(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled_->pattern) {
        throw std::invalid_argument("Malformed regular expression: " + std::string(pattern));
    }
}

Regex::~Regex() = default;
// Moving takes the compiled pattern away; the source must not search again until it is assigned a
// new value.
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::matchesWhole(std::string_view text) const {
    const auto subject = toICU(text);
    auto matcher = makeMatcher(*compiled_->pattern, subject);
    UErrorCode status = U_ZERO_ERROR;
    // The match must reach both ends of the text, so "a|ab" matches "ab" by its second branch. A
    // failure during matching counts as no match.
    const bool result = matcher->matches(status);
    return U_SUCCESS(status) && result;
}

bool Regex::contains(std::string_view text) const {
    const auto subject = toICU(text);
    auto matcher = makeMatcher(*compiled_->pattern, subject);
    return matcher->find() != 0;
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    const Subject subject(text);
    auto matcher = makeMatcher(*compiled_->pattern, subject.text);
    if (!matcher->find()) return std::nullopt;
    return currentMatch(*matcher, subject);
}

std::optional<Regex::Match> Regex::wholeMatch(std::string_view text) const {
    const Subject subject(text);
    auto matcher = makeMatcher(*compiled_->pattern, subject.text);
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher->matches(status) || U_FAILURE(status)) return std::nullopt;
    return currentMatch(*matcher, subject);
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
    const Subject subject(text);
    auto matcher = makeMatcher(*compiled_->pattern, subject.text);
    // Each find goes on from the end of the last match, and after an empty one moves ahead a
    // character, so a pattern like "x*" still comes to an end.
    std::vector<Match> matches;
    while (matcher->find()) matches.push_back(currentMatch(*matcher, subject));
    return matches;
}

std::string Regex::replacingAll(std::string_view text, std::string_view replacement) const {
    const auto subject = toICU(text);
    auto matcher = makeMatcher(*compiled_->pattern, subject);
    UErrorCode status = U_ZERO_ERROR;
    // The replacement follows ICU's syntax: "$1" inserts a group, and a literal "$" or backslash
    // needs a backslash before it. It is parsed as matches are replaced, so a malformed one goes
    // unnoticed when nothing matches.
    icu::UnicodeString result = matcher->replaceAll(toICU(replacement), status);
    if (U_FAILURE(status)) throw std::invalid_argument("Malformed regular expression replacement");
    return fromICU(result);
}

std::string Regex::escaped(std::string_view text) {
    std::string out = "\\Q";
    std::size_t start = 0;
    // \E inside the text would end the quote early: split around it.
    for (std::size_t at = text.find("\\E"); at != std::string_view::npos; at = text.find("\\E", start)) {
        // Closes the quote, matches a backslash and an E outside it, then opens a new one: a\Eb
        // becomes \Qa\E\\E\Qb\E.
        out.append(text.substr(start, at - start)).append("\\E\\\\E\\Q");
        start = at + 2;
    }
    out.append(text.substr(start)).append("\\E");
    return out;
}

} // namespace tessary

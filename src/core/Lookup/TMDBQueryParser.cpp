/*
 * Recognises identifiers typed where a title could stand. parseDirectInput trims the text and
 * hands it to one reader after another; the first to give a value wins, and an empty result passes
 * the text on. Numbers kept as integers go through decimalInteger, which refuses what the looser
 * checks before it let through.
 */
#include "Lookup/TMDBQueryParser.hpp"

#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <charconv>

namespace tessary::TMDBQueryParser {

namespace {

constexpr Regex::Options caseInsensitive{.caseInsensitive = true};

// The characters required on both sides stop matches inside longer words or numbers:
// "/title/tt0133093/" and "{imdb-tt0133093}" match, "att0133093" and "tt" with eleven digits do
// not.
constexpr std::string_view imdbPattern = R"((?:^|[\{\[\s:/-])(tt\d{5,10})(?:[\}\]\s/?#]|$))";
// Anchored at both ends, so a title that merely contains a tag is no match. The brackets are
// optional and need not pair, but a separator is required: "tmdb-603" matches, "tmdb603" does not.
constexpr std::string_view tmdbTagPattern = R"(^[\{\[]?\s*(?:tmdb|tmdbid)[\s:-]+(\d+)\s*[\}\]]?$)";
constexpr std::string_view tvdbTagPattern = R"(^[\{\[]?\s*(?:tvdb|tvdbid)[\s:-]+(\d+)\s*[\}\]]?$)";

// Every user-perceived character starts with a code point that has a numeric
// type, so digits of any script and fraction signs pass here and are refused by
// the strict reading after.
bool isAllNumeric(std::string_view text) {
    const auto characters = Text::characters(text);
    return std::all_of(characters.begin(), characters.end(), [](const std::string& character) {
        const auto points = Text::codePoints(character);
        return !points.empty() && Text::hasNumericType(points.front());
    });
}

std::optional<TMDBDirectInput> bareNumber(const std::string& text) {
    // Also keeps out signed numbers, which decimalInteger alone would accept: "-5" is no
    // identifier here.
    if (!isAllNumeric(text)) return std::nullopt;
    if (const auto number = decimalInteger(text)) return TMDBDirectInput::tmdbID(*number);
    return std::nullopt;
}

std::optional<TMDBDirectInput> webAddress(const std::string& text, const TMDBHosts& hosts) {
    // Escaping makes the dots of the host literal. The pattern is not anchored, so whatever
    // follows the digits is ignored: "/movie/603-name" gives 603 with the film hint.
    const Regex pattern(Regex::escaped(hosts.website) + R"(/(movie|tv)/(\d+))", caseInsensitive);
    const auto match = pattern.firstMatch(text);
    if (!match) return std::nullopt;
    const auto number = decimalInteger(match->group(2).value_or(""));
    if (!number) return std::nullopt;
    const bool film = Text::lowercased(match->group(1).value_or("")) == "movie";
    return TMDBDirectInput::tmdbID(*number, film ? TMDBDirectInput::MediaHint::film : TMDBDirectInput::MediaHint::tv);
}

std::optional<TMDBDirectInput> imdbIdentifier(const std::string& text) {
    const auto match = Regex(imdbPattern, caseInsensitive).firstMatch(text);
    if (!match) return std::nullopt;
    return TMDBDirectInput::imdbID(Text::lowercased(match->group(1).value_or("")));
}

std::optional<TMDBDirectInput> tmdbTag(const std::string& text) {
    const auto match = Regex(tmdbTagPattern, caseInsensitive).firstMatch(text);
    if (!match) return std::nullopt;
    // No hint is set, as the tag does not tell a film from a series.
    if (const auto number = decimalInteger(match->group(1).value_or(""))) return TMDBDirectInput::tmdbID(*number);
    return std::nullopt;
}

std::optional<TMDBDirectInput> tvdbTag(const std::string& text) {
    const auto match = Regex(tvdbTagPattern, caseInsensitive).firstMatch(text);
    if (!match) return std::nullopt;
    // Kept as text, so leading zeros survive and no integer range applies.
    return TMDBDirectInput::tvdbID(match->group(1).value_or(""));
}

} // namespace

std::optional<std::int64_t> decimalInteger(std::string_view text) noexcept {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // Only one sign was removed, so "+-5" fails here on its second sign.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars reads a "-" but not a "+".
    const std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value out of range is refused, not clamped: 9223372036854775808 gives nothing, while the
    // same digits after "-" still fit.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

std::optional<TMDBDirectInput> parseDirectInput(std::string_view text, const TMDBHosts& hosts) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    // Plain digits go first and need no pattern. The page address comes before the IMDb search, so
    // an address that also contains such an identifier is read as a TMDB page.
    if (auto found = bareNumber(trimmed)) return found;
    if (auto found = webAddress(trimmed, hosts)) return found;
    if (auto found = imdbIdentifier(trimmed)) return found;
    if (auto found = tmdbTag(trimmed)) return found;
    return tvdbTag(trimmed);
}

} // namespace tessary::TMDBQueryParser

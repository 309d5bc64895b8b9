/*
 * Turns the stored identifiers of one level into bare numbers, tag values and web addresses, and
 * into keyed JSON and back. Tag values and addresses for TMDB both start from tmdbNumericID, which
 * drops any kind prefix, so the caller's kind decides the result. Nothing is checked against the
 * outside databases. The BBC identifier has no field of its own but is an entry in the map other.
 */
#include "Model/ExternalIDs.hpp"

#include "Platform/ASCIIText.hpp"
#include "Platform/Text.hpp"

#include <array>

namespace tessary {

namespace {

constexpr std::string_view imdbHost = "https://www.imdb.com";
constexpr std::string_view tmdbHost = "https://www.themoviedb.org";
constexpr std::string_view bbcKey = "bbc";

// Absent and empty count alike; white space alone does not count as blank.
bool blank(const std::optional<std::string>& text) noexcept {
    return !text || text->empty();
}

} // namespace

bool ExternalIDs::isEmpty() const noexcept {
    return blank(tmdb) && blank(imdb) && blank(tvdb) && other.empty();
}

std::optional<std::string> ExternalIDs::tmdbNumericID() const {
    if (blank(tmdb)) return std::nullopt;
    constexpr std::array<std::string_view, 3> prefixes{"movie/", "tv/", "collection/"};
    // The prefixes are ASCII and only ASCII letters lower-case into them, so an
    // ASCII comparison ignoring case finds exactly the texts whose lower-cased
    // form starts with one, and the prefix's length is its length in the text.
    for (auto prefix : prefixes) {
        // "TV/1396" gives "1396", and "tv/" gives a present but empty text, which the callers must
        // test for.
        if (ASCIIText::startsWithIgnoringCase(*tmdb, prefix)) return tmdb->substr(prefix.size());
    }
    // Without a known prefix the text passes through as it is, even if it is not a number.
    return tmdb;
}

std::optional<std::string> ExternalIDs::tmdbTagValue(std::string_view prefix) const {
    auto number = tmdbNumericID();
    if (blank(number)) return std::nullopt;
    // With the prefix "movie", a stored "tv/1396" becomes "movie/1396".
    return std::string(prefix) + "/" + *number;
}

std::optional<std::string> ExternalIDs::imdbURL() const {
    if (blank(imdb)) return std::nullopt;
    return std::string(imdbHost) + "/title/" + *imdb + "/";
}

std::optional<std::string> ExternalIDs::tmdbURL(std::string_view kind) const {
    auto number = tmdbNumericID();
    if (blank(number)) return std::nullopt;
    return std::string(tmdbHost) + "/" + std::string(kind) + "/" + *number;
}

std::optional<std::string> ExternalIDs::bbc() const {
    const auto found = other.find(std::string(bbcKey));
    if (found == other.end()) return std::nullopt;
    // setBBC never stores an empty value, but a decoded map may hold one, which then comes back as
    // empty text, not as absent.
    return found->second;
}

void ExternalIDs::setBBC(std::optional<std::string> value) {
    std::string trimmed = value ? Text::trimmingWhitespaceAndNewlines(*value) : std::string();
    if (trimmed.empty()) {
        other.erase(std::string(bbcKey));
    } else {
        other.insert_or_assign(std::string(bbcKey), std::move(trimmed));
    }
}

KeyedCoding::Json encodeKeyed(const ExternalIDs& value) {
    return KeyedCoding::ObjectWriter{}
        .field("tmdb", value.tmdb)
        .field("imdb", value.imdb)
        .field("tvdb", value.tvdb)
        .field("other", value.other)
        .done();
}

ExternalIDs decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ExternalIDs>) {
    const KeyedCoding::ObjectReader in(json);
    // The three identifiers may be missing, but other must be there: the writer puts it out even
    // when empty, and a missing or null one throws.
    return ExternalIDs{
        .tmdb = in.field<std::optional<std::string>>("tmdb"),
        .imdb = in.field<std::optional<std::string>>("imdb"),
        .tvdb = in.field<std::optional<std::string>>("tvdb"),
        .other = in.field<std::map<std::string, std::string>>("other"),
    };
}

} // namespace tessary

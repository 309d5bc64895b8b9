/*
 * Recognises a TMDB credential by its shape alone and puts it on a request. Text enters through
 * parse, which trims it and tries the two shapes in turn; from first picks which stored text to
 * parse. The value therefore fits its kind, and apply can branch on the kind without checking
 * again: an API key changes the address, a token the header fields. The printed forms are built
 * from caseName, so they carry the kind and not the value.
 */
#include "TMDB/TMDBKey.hpp"

#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBError.hpp"

#include <algorithm>
#include <ostream>

namespace tessary {

namespace {

bool isHexAPIKey(std::string_view text) {
    // Plain ranges keep the test to ASCII and independent of the locale; std::isxdigit would also
    // be undefined for a negative char.
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The shape of a JSON Web Token only: its fixed opening (any JSON header starting
// with {" and a lower-case letter encodes to "eyJ") and three non-empty parts
// without white space. Nothing is decoded.
bool isReadAccessToken(std::string_view text) {
    if (!text.starts_with("eyJ")) return false;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Splits at each dot and keeps empty parts: "eyJa..c" gives "eyJa", "" and "c", which passes
    // the count of three and then fails on the empty middle part. The parts are views into text,
    // so nothing is copied.
    while (true) {
        const auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 3) return false;
    return std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
        if (part.empty()) return false;
        // Tested by code point, because white space outside ASCII takes several bytes in UTF-8.
        const auto points = Text::codePoints(part);
        return std::none_of(points.begin(), points.end(), Text::isWhitespaceOrNewline);
    });
}

// An absent text and one of white space alone count the same, so from passes over both.
bool isBlank(const std::optional<std::string>& text) {
    return !text || Text::trimmingWhitespaceAndNewlines(*text).empty();
}

bool isAuthorizationField(std::string_view name) {
    constexpr std::string_view field = "authorization";
    // The sizes must be compared first: this form of std::equal reads as many characters of field
    // as name has. Only the left side is lowered, since field is already in lower case.
    return name.size() == field.size() && std::equal(name.begin(), name.end(), field.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

} // namespace

std::string_view caseName(TMDBKeyKind kind) noexcept {
    switch (kind) {
    case TMDBKeyKind::apiKey: return "apiKey";
    case TMDBKeyKind::readAccessToken: return "readAccessToken";
    }
    // Reached only by a value outside the two enumerators, such as one made by a cast.
    return {};
}

TMDBKey::TMDBKey(TMDBKeyKind kind, std::string value) : kind_(kind), value_(std::move(value)) {}

TMDBKey TMDBKey::parse(std::string_view text) {
    std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    // The order of the two tests does not matter: a token starts with "eyJ", and "y" is no
    // hexadecimal digit, so no text fits both.
    if (isHexAPIKey(trimmed)) return {TMDBKeyKind::apiKey, std::move(trimmed)};
    if (isReadAccessToken(trimmed)) return {TMDBKeyKind::readAccessToken, std::move(trimmed)};
    throw TMDBError::invalidKeyFormat();
}

TMDBKey TMDBKey::from(const SourceCredentials& credentials) {
    if (!isBlank(credentials.accessToken)) return parse(*credentials.accessToken);
    if (!isBlank(credentials.apiKey)) return parse(*credentials.apiKey);
    throw TMDBError::noKeyConfigured();
}

SourceCredentials TMDBKey::sourceCredentials() const {
    switch (kind_) {
    // Only the field of the key's own kind is filled; passing the result to from gives an equal
    // key back.
    case TMDBKeyKind::apiKey: return {.apiKey = value_};
    case TMDBKeyKind::readAccessToken: return {.accessToken = value_};
    }
    return {};
}

void TMDBKey::apply(std::string& address, HeaderFields& headers) const {
    switch (kind_) {
    case TMDBKeyKind::readAccessToken: {
        const auto first = std::find_if(headers.begin(), headers.end(),
                                        [](const auto& field) { return isAuthorizationField(field.first); });
        if (first == headers.end()) {
            headers.emplace_back("Authorization", "Bearer " + value_);
            return;
        }
        // The first match is overwritten in place, so the field keeps its position and the
        // spelling of its name.
        first->second = "Bearer " + value_;
        // One field of a name: later copies would contradict the one just set.
        headers.erase(std::remove_if(std::next(first), headers.end(),
                                     [](const auto& field) { return isAuthorizationField(field.first); }),
                      headers.end());
        return;
    }
    case TMDBKeyKind::apiKey: {
        auto items = WebAddress::queryItems(address);
        if (!items) return;
        // Removing before appending leaves one item however often the key is applied:
        // "a=1&api_key=x&b=2" becomes "a=1&b=2&api_key=" and the value.
        std::erase_if(*items, [](const WebAddress::QueryItem& item) { return item.name == "api_key"; });
        items->push_back({.name = "api_key", .value = value_});
        // The address is assigned only once the rebuilding has succeeded, so a failure leaves it
        // whole.
        if (auto rebuilt = WebAddress::replacingQuery(address, items)) address = std::move(*rebuilt);
        return;
    }
    }
}

std::string TMDBKey::description() const { return "<TMDBKey:" + std::string(caseName(kind_)) + ">"; }

std::ostream& operator<<(std::ostream& out, TMDBKeyKind kind) { return out << caseName(kind); }
std::ostream& operator<<(std::ostream& out, const TMDBKey& key) { return out << key.description(); }

} // namespace tessary

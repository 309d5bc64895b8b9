#pragma once

#include "Model/MetadataSource.hpp"

#include <fmt/format.h>

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

// The two forms of a TMDB credential.
enum class TMDBKeyKind {
    apiKey,          // 32 hexadecimal characters, carried as the query item "api_key"
    readAccessToken, // a JSON Web Token, carried as "Authorization: Bearer <token>"
};

// The printed form: the case name.
[[nodiscard]] std::string_view caseName(TMDBKeyKind kind) noexcept;

// A TMDB credential as typed by the user, in one of its two forms. Keys are made
// only by parse and from, so the value always has the form of its kind. Printing
// a key (description, operator<<, fmt) shows only its kind, never the value.
class TMDBKey {
public:
    // Header fields of a request, in order; names compare without letter case.
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    // Trims white space and line breaks, then recognises an API key (exactly 32
    // ASCII hexadecimal digits, case kept) or else a read access token. Nothing
    // is checked with TMDB. Throws TMDBError::invalidKeyFormat.
    [[nodiscard]] static TMDBKey parse(std::string_view text);
    // The access token when it is not blank (even when it does not parse and the
    // API key would), else the API key when not blank. Throws
    // TMDBError::noKeyConfigured or TMDBError::invalidKeyFormat.
    [[nodiscard]] static TMDBKey from(const SourceCredentials& credentials);

    [[nodiscard]] TMDBKeyKind kind() const noexcept { return kind_; }
    [[nodiscard]] const std::string& value() const noexcept { return value_; }
    [[nodiscard]] SourceCredentials sourceCredentials() const;

    // Puts the key on a request. An API key replaces every "api_key" query item
    // (exact name) by one at the end of the query; an address that does not parse
    // is left as it was, and the headers are not touched. A token sets the
    // "Authorization" field, replacing an earlier one, and leaves the address alone.
    void apply(std::string& address, HeaderFields& headers) const;

    // "<TMDBKey:apiKey>" or "<TMDBKey:readAccessToken>".
    [[nodiscard]] std::string description() const;

    bool operator==(const TMDBKey&) const = default;

private:
    TMDBKey(TMDBKeyKind kind, std::string value);

    TMDBKeyKind kind_;
    std::string value_;
};

std::ostream& operator<<(std::ostream& out, TMDBKeyKind kind);
std::ostream& operator<<(std::ostream& out, const TMDBKey& key);

} // namespace tessary

template <>
struct fmt::formatter<tessary::TMDBKey> : fmt::formatter<std::string_view> {
    auto format(const tessary::TMDBKey& key, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(key.description(), context);
    }
};

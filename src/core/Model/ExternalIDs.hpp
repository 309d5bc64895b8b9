#pragma once

#include "Model/KeyedCoding.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The identifiers of one level in outside databases.
struct ExternalIDs {
    // A bare number, or one behind "movie/", "tv/" or "collection/" in any letter case.
    std::optional<std::string> tmdb = std::nullopt;
    std::optional<std::string> imdb = std::nullopt; // stored unchanged
    std::optional<std::string> tvdb = std::nullopt; // stored unchanged
    std::map<std::string, std::string> other; // "bbc" holds the BBC programme identifier

    // True when tmdb, imdb and tvdb are absent or exactly empty and other has no
    // entry at all (an entry with an empty value still counts).
    [[nodiscard]] bool isEmpty() const noexcept;

    // The TMDB identifier without its kind prefix; may be empty (for "tv/").
    [[nodiscard]] std::optional<std::string> tmdbNumericID() const;
    // prefix "/" number, whatever kind the stored value carried; absent for an empty number.
    [[nodiscard]] std::optional<std::string> tmdbTagValue(std::string_view prefix) const;
    [[nodiscard]] std::optional<std::string> imdbURL() const;
    // kind is "movie" or "tv"; absent for an empty number.
    [[nodiscard]] std::optional<std::string> tmdbURL(std::string_view kind) const;

    [[nodiscard]] std::optional<std::string> bbc() const;
    // Trims white space and newlines; a value that trims to nothing, or none, removes the entry.
    void setBBC(std::optional<std::string> value);

    bool operator==(const ExternalIDs&) const = default;
};

KeyedCoding::Json encodeKeyed(const ExternalIDs& value);
ExternalIDs decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ExternalIDs>);

} // namespace tessary

#pragma once

#include "Platform/JSON.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// One metadata item of a Plex Media Server: a film, show, season, episode or extra.
struct PlexItem {
    // Always text, even where the server sent a number.
    std::string ratingKey;
    std::optional<std::string> title = std::nullopt;
    std::optional<std::string> type = std::nullopt;
    std::optional<std::string> subtype = std::nullopt;
    // The item's number (a season's or an episode's).
    std::optional<std::int64_t> index = std::nullopt;
    // The item's folders on the server.
    std::vector<std::string> locations;
    // The item's media files on the server.
    std::vector<std::string> files;
    std::optional<std::int64_t> year = std::nullopt;
    // The primary identifier.
    std::optional<std::string> guid = std::nullopt;
    // Further identifiers, as the server writes them ("tmdb://348").
    std::vector<std::string> externalIDs;
    std::optional<std::string> summary = std::nullopt;
    // The names of the fields locked on the server.
    std::vector<std::string> lockedFields;

    bool operator==(const PlexItem&) const = default;
};

// One item of an answer's "Metadata" list. Strict about its key, title, type,
// subtype, index, "Location" and "Media" (any of these of another type fails the
// item); tolerant about "year", "guid", "Guid", "summary" and "Field", which are
// left absent or empty when they cannot be read.
PlexItem decodeJSON(const JSON::Object& object, JSON::Tag<PlexItem>);

} // namespace tessary

#pragma once

#include "Model/CastMember.hpp"
#include "Model/ContentRating.hpp"
#include "Model/ExternalIDs.hpp"
#include "Model/KeyedCoding.hpp"
#include "Model/PartialDate.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The film-collection or TV-series level of a file's metadata.
struct CollectionMetadata {
    bool isFilmCollection; // false for a TV series
    std::string title;
    std::optional<std::string> originalTitle = std::nullopt;
    std::optional<std::string> sortTitle = std::nullopt;
    std::optional<std::string> summary = std::nullopt;
    std::vector<std::string> genres;
    std::optional<PartialDate> releaseDate = std::nullopt;
    std::optional<std::string> studio = std::nullopt;
    std::optional<std::string> status = std::nullopt; // as the source gives it
    std::optional<std::int64_t> totalParts = std::nullopt;
    std::optional<ContentRating> contentRating = std::nullopt;
    std::map<std::int64_t, std::string> namedSeasons;    // by season number
    std::map<std::int64_t, std::string> seasonSummaries; // by season number
    std::vector<CastMember> cast;
    std::optional<bool> castArranged = std::nullopt; // set once the cast order was arranged by hand
    ExternalIDs externalIDs;

    bool operator==(const CollectionMetadata&) const = default;
};

KeyedCoding::Json encodeKeyed(const CollectionMetadata& value);
CollectionMetadata decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<CollectionMetadata>);

} // namespace tessary

#pragma once

#include "Model/CastMember.hpp"
#include "Model/ContentRating.hpp"
#include "Model/KeyedCoding.hpp"
#include "Model/MediaRating.hpp"
#include "Model/PartialDate.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The film, episode or extra level of a file's metadata.
struct ItemMetadata {
    std::string title;
    std::optional<std::string> originalTitle = std::nullopt;
    std::optional<std::string> sortTitle = std::nullopt;
    std::optional<std::string> tagline = std::nullopt;
    std::optional<std::int64_t> episodeNumber = std::nullopt; // within its season
    std::optional<PartialDate> releaseDate = std::nullopt;    // release or first air date
    std::optional<std::string> summary = std::nullopt;
    std::optional<std::string> detailedSynopsis = std::nullopt; // kept beside summary
    std::vector<std::string> genres;
    std::vector<std::string> countries;
    std::optional<std::string> studio = std::nullopt;
    std::optional<ContentRating> contentRating = std::nullopt;
    std::vector<MediaRating> ratings;
    std::optional<std::string> versionNote = std::nullopt; // a free note on this version or extra
    std::vector<std::string> directors;
    std::vector<std::string> writers;
    std::vector<std::string> producers;
    std::vector<CastMember> cast;
    std::optional<bool> castArranged = std::nullopt; // set once the cast order was arranged by hand

    bool operator==(const ItemMetadata&) const = default;
};

KeyedCoding::Json encodeKeyed(const ItemMetadata& value);
ItemMetadata decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ItemMetadata>);

} // namespace tessary

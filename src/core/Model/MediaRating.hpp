#pragma once

#include "Model/KeyedCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// One rating score of an item; ratings taken from TMDB have the source "tmdb".
struct MediaRating {
    std::string source;
    double value;
    std::int64_t max; // the top of the score's scale
    std::optional<std::int64_t> votes = std::nullopt;
    bool isDefault;

    bool operator==(const MediaRating&) const = default;
};

KeyedCoding::Json encodeKeyed(const MediaRating& value);
MediaRating decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<MediaRating>);

} // namespace tessary

#pragma once

#include "Model/KeyedCoding.hpp"
#include "Model/PartialDate.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// One TV season; number 0 is the specials season.
struct SeasonMetadata {
    std::int64_t number;
    std::string title;
    std::optional<std::string> summary = std::nullopt;
    std::optional<std::int64_t> totalEpisodes = std::nullopt;
    std::optional<PartialDate> releaseDate = std::nullopt; // first air date

    bool operator==(const SeasonMetadata&) const = default;
};

KeyedCoding::Json encodeKeyed(const SeasonMetadata& value);
SeasonMetadata decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<SeasonMetadata>);

} // namespace tessary

#pragma once

#include "Model/KeyedCoding.hpp"

#include <optional>
#include <string>

namespace tessary {

// An age rating, such as 12A of the GB system.
struct ContentRating {
    std::string code;
    std::optional<std::string> country = std::nullopt; // two-letter country or region code

    // The code alone, or "12A (GB)" when a country is given.
    [[nodiscard]] std::string displayString() const;

    bool operator==(const ContentRating&) const = default;
};

KeyedCoding::Json encodeKeyed(const ContentRating& value);
ContentRating decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ContentRating>);

} // namespace tessary

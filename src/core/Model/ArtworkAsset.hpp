#pragma once

#include "Model/KeyedCoding.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// One encoded picture in memory. Equality compares the bytes and every other field.
struct ArtworkAsset {
    Bytes data;
    std::string mimeType;                  // "image/jpeg" or "image/png" for pictures read from files
    std::optional<std::int64_t> width;     // absent when the picture cannot be measured
    std::optional<std::int64_t> height;
    std::optional<std::string> sourceLabel; // where the picture came from, shown to the user

    bool operator==(const ArtworkAsset&) const = default;
};

KeyedCoding::Json encodeKeyed(const ArtworkAsset& value);
ArtworkAsset decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ArtworkAsset>);

} // namespace tessary

#pragma once

#include "Model/ArtworkAsset.hpp"
#include "Model/KeyedCoding.hpp"

#include <optional>
#include <string>

namespace tessary {

// One actor of a film, episode or series. Its identity rests on actor and role
// only, so the same person in the same role keeps it when the picture changes;
// equality still compares every field.
struct CastMember {
    std::string actor;
    std::optional<std::string> character = std::nullopt;
    std::optional<std::string> thumbURL = std::nullopt; // the picture's address at the source
    std::optional<ArtworkAsset> photo = std::nullopt;   // the picture itself, once loaded

    // "actor|character", untrimmed; an absent and an empty character give the same identity.
    [[nodiscard]] std::string id() const;

    bool operator==(const CastMember&) const = default;
};

KeyedCoding::Json encodeKeyed(const CastMember& value);
CastMember decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<CastMember>);

} // namespace tessary

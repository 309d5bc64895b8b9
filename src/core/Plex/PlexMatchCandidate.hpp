#pragma once

#include "Platform/JSON.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// One candidate of a server's match search.
struct PlexMatchCandidate {
    std::string guid;
    std::optional<std::string> name = std::nullopt;
    std::optional<std::int64_t> year = std::nullopt;

    bool operator==(const PlexMatchCandidate&) const = default;
};

// "guid" (text) is required; "name" (text) and "year" (integer) may be missing or null.
PlexMatchCandidate decodeJSON(const JSON::Object& object, JSON::Tag<PlexMatchCandidate>);

} // namespace tessary

#pragma once

#include "Model/ExternalIDs.hpp"

#include <optional>
#include <string>
#include <utility>

namespace tessary::testing {

// The identifiers a name gave, with no others.
[[nodiscard]] inline ExternalIDs ids(std::optional<std::string> tmdb, std::optional<std::string> imdb = std::nullopt,
                                     std::optional<std::string> tvdb = std::nullopt) {
    return ExternalIDs{.tmdb = std::move(tmdb), .imdb = std::move(imdb), .tvdb = std::move(tvdb), .other = {}};
}

} // namespace tessary::testing

#pragma once

#include "Model/MediaMetadata.hpp"

#include <optional>
#include <string>
#include <utility>

namespace tessary::testing {

// A film with nothing but its title and, when given, its edition.
[[nodiscard]] inline MediaMetadata film(std::string title, std::optional<std::string> edition = std::nullopt) {
    return MediaMetadata{.kind = MediaKind::film(std::move(edition)), .item = ItemMetadata{.title = std::move(title)}};
}

} // namespace tessary::testing

#pragma once

#include "Model/SeasonMetadata.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The rules by which the inspector's fields change a file's metadata; the model's
// edits apply them too, so that a field typed and a field edited agree.
namespace tessary::InspectorFieldEditing {

// "Specials" for season 0, "Season N" otherwise.
[[nodiscard]] std::string defaultSeasonTitle(std::int64_t number);

// Gives the season the number. No season: a new one with the default title and
// nothing else. A season: its title follows the number only while it is a
// default one ("Season …" or "Specials"); a title of its own stays.
void applySeasonNumber(std::int64_t number, std::optional<SeasonMetadata>& season);

} // namespace tessary::InspectorFieldEditing

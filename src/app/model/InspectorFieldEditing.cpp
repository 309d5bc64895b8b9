#include "model/InspectorFieldEditing.hpp"

namespace tessary::InspectorFieldEditing {

std::string defaultSeasonTitle(std::int64_t number) {
    return number == 0 ? std::string("Specials") : "Season " + std::to_string(number);
}

void applySeasonNumber(std::int64_t number, std::optional<SeasonMetadata>& season) {
    if (!season) {
        season = SeasonMetadata{.number = number, .title = defaultSeasonTitle(number)};
        return;
    }
    season->number = number;
    if (season->title.starts_with("Season ") || season->title == "Specials") {
        season->title = defaultSeasonTitle(number);
    }
}

} // namespace tessary::InspectorFieldEditing

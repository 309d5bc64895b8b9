#include "widgets/inspector/InspectorCard.hpp"

#include "widgets/editors/CastAndCrewCard.hpp"
#include "widgets/editors/SeriesSeasonCard.hpp"
#include "widgets/editors/SynopsisCard.hpp"

namespace tessary {

// One line per card. The editing cards are added here as they arrive; until
// then their places in the stack stay empty.
InspectorCardFactories defaultInspectorCardFactories() {
    InspectorCardFactories cards;
    cards[InspectorCardID::synopsis] = [](InspectorSession& s, QWidget* p) { return new SynopsisCard(s, p); };
    cards[InspectorCardID::seriesAndSeason] = [](InspectorSession& s, QWidget* p) { return new SeriesSeasonCard(s, p); };
    cards[InspectorCardID::castAndCrew] = [](InspectorSession& s, QWidget* p) { return new CastAndCrewCard(s, p); };
    return cards;
}

} // namespace tessary

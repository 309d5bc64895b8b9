#include "widgets/inspector/InspectorCard.hpp"

#include "widgets/editors/DetailsCard.hpp"

namespace tessary {

// One line per card. The editing cards are added here as they arrive; until
// then their places in the stack stay empty.
InspectorCardFactories defaultInspectorCardFactories() {
    InspectorCardFactories cards;
    cards[InspectorCardID::details] = [](InspectorSession& s, QWidget* p) { return new DetailsCard(s, p); };
    return cards;
}

} // namespace tessary

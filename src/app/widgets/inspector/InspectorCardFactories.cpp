#include "widgets/inspector/InspectorCard.hpp"

namespace tessary {

// One line per card. The editing cards are added here as they arrive; until
// then their places in the stack stay empty.
InspectorCardFactories defaultInspectorCardFactories() {
    InspectorCardFactories cards;
    return cards;
}

} // namespace tessary

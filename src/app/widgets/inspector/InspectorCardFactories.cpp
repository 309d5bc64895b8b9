#include "widgets/inspector/InspectorCard.hpp"
#include "widgets/media/ArtworkCardWidget.hpp"
#include "widgets/media/ChaptersCardWidget.hpp"
#include "widgets/media/SkipMarkersCardWidget.hpp"

namespace tessary {

// One line per card. The editing cards are added here as they arrive; until
// then their places in the stack stay empty.
InspectorCardFactories defaultInspectorCardFactories() {
    InspectorCardFactories cards;
    cards[InspectorCardID::artwork] = [](InspectorSession& s, QWidget* p) { return new ArtworkCardWidget(s, p); };
    cards[InspectorCardID::chapters] = [](InspectorSession& s, QWidget* p) { return new ChaptersCardWidget(s, p); };
    cards[InspectorCardID::skipMarkers] = [](InspectorSession& s, QWidget* p) { return new SkipMarkersCardWidget(s, p); };
    return cards;
}

} // namespace tessary

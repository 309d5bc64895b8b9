#pragma once

#include "widgets/inspector/InspectorCard.hpp"

namespace tessary {

// Every card of the program's inspector: the header, banners and write summary of
// the inspector's own, the editing and media cards beside them. Put together here,
// above the folders of the cards, so that the inspector includes none of them.
[[nodiscard]] InspectorCardFactories appInspectorCards();

} // namespace tessary

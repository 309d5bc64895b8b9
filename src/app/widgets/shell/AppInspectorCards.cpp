/*
 * Fills a table from card ids to factories, so that an inspector can make its cards by id without
 * knowing their classes. Filling it makes no card; that happens when a factory is called with a
 * session and a parent widget.
 */
#include "widgets/shell/AppInspectorCards.hpp"

#include "widgets/editors/CastAndCrewCard.hpp"
#include "widgets/editors/DetailsCard.hpp"
#include "widgets/editors/SeriesSeasonCard.hpp"
#include "widgets/editors/SynopsisCard.hpp"
#include "widgets/inspector/InspectorBannerCards.hpp"
#include "widgets/inspector/WriteSummaryCard.hpp"
#include "widgets/media/ArtworkCardWidget.hpp"
#include "widgets/media/ChaptersCardWidget.hpp"
#include "widgets/media/SkipMarkersCardWidget.hpp"

namespace tessary {

namespace {

// Gives a factory for one card class. Card needs a constructor taking the session and the parent,
// or its line below does not compile.
template <class Card> InspectorCardFactory make() {
    return [](InspectorSession& session, QWidget* parent) { return new Card(session, parent); };
}

} // namespace

// One line per card; a card without a line leaves its place in the stack empty.
InspectorCardFactories appInspectorCards() {
    // The entries are stored by id, so the order of these lines does not matter, and a second line
    // for the same id would replace the first.
    InspectorCardFactories cards;
    cards[InspectorCardID::details] = make<DetailsCard>();
    cards[InspectorCardID::synopsis] = make<SynopsisCard>();
    cards[InspectorCardID::seriesAndSeason] = make<SeriesSeasonCard>();
    cards[InspectorCardID::castAndCrew] = make<CastAndCrewCard>();
    cards[InspectorCardID::artwork] = make<ArtworkCardWidget>();
    cards[InspectorCardID::chapters] = make<ChaptersCardWidget>();
    cards[InspectorCardID::skipMarkers] = make<SkipMarkersCardWidget>();
    cards[InspectorCardID::header] = make<InspectorHeaderCard>();
    cards[InspectorCardID::reading] = make<InspectorReadingCard>();
    cards[InspectorCardID::match] = make<InspectorMatchCard>();
    cards[InspectorCardID::writing] = make<InspectorWritingCard>();
    cards[InspectorCardID::finished] = make<InspectorFinishedCard>();
    cards[InspectorCardID::error] = make<InspectorErrorCard>();
    cards[InspectorCardID::extraInfo] = make<InspectorExtraInfoCard>();
    cards[InspectorCardID::whatWillBeWritten] = make<WriteSummaryCard>();
    return cards;
}

} // namespace tessary

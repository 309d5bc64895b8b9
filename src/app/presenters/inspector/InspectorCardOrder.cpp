/*
 * Decides which inspector cards a file shows and in what order, and gives each card a fixed name.
 * The order is built by appending, so moving a push_back moves the card on screen. Status picks
 * the banners, while the media kind and the data present pick the optional cards.
 */
#include "presenters/inspector/InspectorCardOrder.hpp"

namespace tessary {

std::string_view cardName(InspectorCardID card) noexcept {
    switch (card) {
    case InspectorCardID::header: return "header";
    case InspectorCardID::reading: return "reading";
    case InspectorCardID::match: return "match";
    case InspectorCardID::writing: return "writing";
    case InspectorCardID::finished: return "finished";
    case InspectorCardID::error: return "error";
    case InspectorCardID::extraInfo: return "extraInfo";
    case InspectorCardID::details: return "details";
    case InspectorCardID::synopsis: return "synopsis";
    case InspectorCardID::seriesAndSeason: return "seriesAndSeason";
    case InspectorCardID::castAndCrew: return "castAndCrew";
    case InspectorCardID::artwork: return "artwork";
    case InspectorCardID::chapters: return "chapters";
    case InspectorCardID::skipMarkers: return "skipMarkers";
    case InspectorCardID::whatWillBeWritten: return "whatWillBeWritten";
    }
    return "";
}

std::vector<InspectorCardID> inspectorCardOrder(const QueuedFileItem& item, bool lookUpSkipMarkers) {
    using enum InspectorCardID;
    // Returns early, so none of the later conditions can add a card while the file is being read.
    if (item.status == QueuedFileStatus::reading) return {header, reading};

    const MediaKind& kind = item.metadata.kind;
    std::vector<InspectorCardID> cards{header, match};
    if (item.status == QueuedFileStatus::writing) cards.push_back(writing);
    // A save that edits made meanwhile missed ended as any other: its outcome shows.
    if (item.status == QueuedFileStatus::finished || item.editsMissedSave) cards.push_back(finished);
    if (item.status == QueuedFileStatus::failed) cards.push_back(error);
    if (kind.isTVAlternateCut() || kind.isExtra()) cards.push_back(extraInfo);
    cards.push_back(details);
    cards.push_back(synopsis);
    // Both parts are needed: an episode without collection data gets no such card.
    if (kind.isEpisode() && item.metadata.collection) cards.push_back(seriesAndSeason);
    if (!kind.isExtra()) cards.push_back(castAndCrew);
    cards.push_back(artwork);
    if (item.parsedMKV) cards.push_back(chapters);
    // Extras and alternate cuts get no skip markers unless their kind also counts as a film or
    // episode.
    if ((kind.isFilm() || kind.isEpisode()) && lookUpSkipMarkers) cards.push_back(skipMarkers);
    cards.push_back(whatWillBeWritten);
    return cards;
}

} // namespace tessary

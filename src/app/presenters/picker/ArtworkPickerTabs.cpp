/*
 * Chooses the fixed list of picker tabs for a file from its kind, and finds a tab in such a list
 * by id. Each list is a function-local static, built on first use and returned by const reference,
 * so callers share one copy that lasts until the program exits. Row order matters, because the
 * first row is also the fallback for an id the list lacks.
 */
#include "presenters/picker/ArtworkPickerTabs.hpp"

#include "model/QueuedFileItem.hpp"

#include <algorithm>

namespace tessary::ArtworkPickerSheet {

namespace {

using Scope = SlotTab::TabScope;
using Aspect = SlotTab::CardAspect;

const std::vector<SlotTab>& filmTabs() {
    // The square tab lists backdrops that are cut square later, so its cards are landscape.
    static const std::vector<SlotTab> tabs{
        {TabID::poster, "Poster", ArtworkSlotKind::poster, Scope::item, Aspect::portrait},
        {TabID::fanart, "Backdrop", ArtworkSlotKind::fanart, Scope::item, Aspect::landscape},
        {TabID::landscape, "Landscape", ArtworkSlotKind::landscape, Scope::item, Aspect::landscape},
        {TabID::clearlogo, "Clear Logo", ArtworkSlotKind::clearlogo, Scope::item, Aspect::logo},
        {TabID::square, "Square Background", ArtworkSlotKind::square, Scope::item, Aspect::landscape},
    };
    return tabs;
}

const std::vector<SlotTab>& episodeTabs() {
    // Slots repeat here: poster and fanart each serve a series tab and a season tab, so only the
    // id, or slot and scope together, tells two tabs apart.
    static const std::vector<SlotTab> tabs{
        {TabID::still, "Still", ArtworkSlotKind::landscape, Scope::item, Aspect::landscape},
        {TabID::episodeBackdrop, "Backdrop", ArtworkSlotKind::episodeBackdrop, Scope::item, Aspect::landscape},
        {TabID::seriesPoster, "Series Poster", ArtworkSlotKind::poster, Scope::series, Aspect::portrait},
        {TabID::seasonPoster, "Season Poster", ArtworkSlotKind::poster, Scope::season, Aspect::portrait},
        {TabID::seriesFanart, "Series Backdrop", ArtworkSlotKind::fanart, Scope::series, Aspect::landscape},
        {TabID::seasonFanart, "Season Backdrop", ArtworkSlotKind::fanart, Scope::season, Aspect::landscape},
        {TabID::seriesLogo, "Logo", ArtworkSlotKind::clearlogo, Scope::series, Aspect::logo},
        {TabID::seriesSquare, "Square", ArtworkSlotKind::square, Scope::series, Aspect::landscape},
    };
    return tabs;
}

const std::vector<SlotTab>& stillOnlyTabs() {
    // Keeps the episode list's "still" id under another title, so a lookup by that id succeeds in
    // both lists.
    static const std::vector<SlotTab> tabs{
        {TabID::still, "Landscape Still", ArtworkSlotKind::landscape, Scope::item, Aspect::landscape},
    };
    return tabs;
}

} // namespace

const std::vector<SlotTab>& tabsFor(const MediaKind& kind) {
    if (kind.isFilm()) {
        return filmTabs();
    }
    if (kind.isEpisode()) {
        return episodeTabs();
    }
    // Whatever is neither film nor episode lands here, so the result is never empty.
    return stillOnlyTabs();
}

const std::vector<SlotTab>& tabsFor(const QueuedFileItem& item) { return tabsFor(item.metadata.kind); }

// The result refers into the given list, which must outlive it and must not be empty, since
// front() has no fallback.
const SlotTab& tabOrFirst(const std::vector<SlotTab>& tabs, const std::string& id) {
    const auto found = std::ranges::find(tabs, id, &SlotTab::id);
    return found != tabs.end() ? *found : tabs.front();
}

} // namespace tessary::ArtworkPickerSheet

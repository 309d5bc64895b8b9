/*
 * Turns a tab, a file's metadata and a few counts into the picker's captions, notes and badges.
 * The functions keep no state and work from their arguments alone, so they can be called in any
 * order. The switches over scope, slot and status have no default label, which lets a compiler
 * warn when an enumerator is added; the return after each switch covers a value outside the
 * enumeration.
 */
#include "presenters/picker/ArtworkPickerTexts.hpp"

#include "Artwork/ArtworkRanker.hpp"

#include <fmt/format.h>

namespace tessary::ArtworkPickerSheet {

using Scope = SlotTab::TabScope;

std::string pickerTitle(const MediaMetadata& metadata) {
    std::string title = "Choose Artwork \u2014 ";
    const auto& item = metadata.item;
    // The film family is tested first, so a film's title never depends on season or episode
    // numbers.
    if (metadata.isFilmFamily()) {
        title += item.title;
        if (item.releaseDate) {
            // A film without a release date keeps the bare title, with no empty brackets.
            title += fmt::format(" ({})", item.releaseDate->year);
        }
    } else if (metadata.season && item.episodeNumber) {
        // Without a collection the series name is empty and the numbers still follow. They are not
        // padded: season 2, episode 5 ends in "S2 E5", unlike the two digits of seasonFilePrefix.
        title += metadata.collection ? metadata.collection->title : std::string();
        title += fmt::format(" \u00B7 S{} E{}", metadata.season->number, *item.episodeNumber);
    } else {
        title += item.title;
    }
    return title;
}

std::string seasonFilePrefix(const MediaMetadata& metadata) {
    if (!metadata.season) {
        return "season01";
    }
    // Season 0 has to be caught before the format below, which would turn it into "season00".
    if (metadata.season->number == 0) {
        return "season-specials";
    }
    // The width of two is a minimum: 3 gives "season03", 12 gives "season12" and 100 gives
    // "season100".
    return fmt::format("season{:02}", metadata.season->number);
}

// Scope is decided before slot because one slot is described differently for each: a poster is a
// film's cover at item scope, a series folder file at series scope and a season sidecar at season
// scope. videoNamed matters only to a film's landscape text and the item clear logo text.
// Combinations that no tab offers share the general fallback sentence.
std::string slotDescription(const SlotTab& tab, const MediaMetadata& metadata, bool videoNamed) {
    constexpr auto fallback = "TMDB artwork ranked by your rules.";
    switch (tab.scope) {
    case Scope::item:
        switch (tab.slot) {
        case ArtworkSlotKind::poster:
            return "Embedded as cover.jpg (+ small copy) and saved as film poster sidecars.";
        case ArtworkSlotKind::fanart:
            return "Textless 16:9 backdrop \u2014 embedded as fanart.jpg and saved in the film folder.";
        case ArtworkSlotKind::landscape:
            // The film's "Landscape" tab and the "Still" tabs have the same scope and slot, so
            // only the metadata can separate their texts. This test comes before videoNamed, which
            // is about a film's sidecars.
            if (!metadata.isFilmFamily()) {
                return "Embedded as cover_land.jpg (+ small copy) and saved beside this episode.";
            }
            return videoNamed ? "Embedded as cover_land.jpg and saved as <video>-landscape.jpg."
                              : "Embedded as cover_land.jpg and saved as landscape.jpg.";
        case ArtworkSlotKind::clearlogo:
            return videoNamed ? "Transparent PNG logo \u2014 embedded and saved as <video>-clearlogo.png."
                              : "Transparent PNG logo \u2014 embedded and saved as clearlogo.png.";
        case ArtworkSlotKind::square:
            return "Film folder square.jpg: the background on the film's page in Plex's phone and tablet apps. "
                   "Choose a backdrop to crop square.";
        case ArtworkSlotKind::episodeBackdrop:
            return "The background Plex's TV apps show behind this episode, saved as <episode>-fanart.jpg and sent "
                   "to Plex. Without one, the still is used. Choose a still from this episode or season, or a "
                   "series backdrop.";
        case ArtworkSlotKind::banner:
        case ArtworkSlotKind::discArt:
            return fallback;
        }
        return fallback;
    case Scope::series:
        switch (tab.slot) {
        case ArtworkSlotKind::poster:
            return "Series folder poster.jpg and season-all-poster.jpg (never embedded inside episodes).";
        case ArtworkSlotKind::fanart:
            return "Series folder fanart.jpg sidecar.";
        case ArtworkSlotKind::clearlogo:
            return "Series folder clearlogo.png sidecar.";
        case ArtworkSlotKind::square:
            return "Series folder square.jpg: the background on the show's page in Plex's phone and tablet apps. "
                   "Choose a backdrop to crop square.";
        case ArtworkSlotKind::landscape:
        case ArtworkSlotKind::banner:
        case ArtworkSlotKind::discArt:
        case ArtworkSlotKind::episodeBackdrop:
            return fallback;
        }
        return fallback;
    case Scope::season:
        switch (tab.slot) {
        case ArtworkSlotKind::poster:
            return "Season poster sidecars in the series and season folders.";
        case ArtworkSlotKind::fanart:
            // The file name follows the season: season 3 gives "season03-fanart.jpg", season 0
            // gives "season-specials-fanart.jpg".
            return "Series folder " + seasonFilePrefix(metadata) +
                   "-fanart.jpg: Plex's background for this season (its phone apps may show the square background "
                   "instead). Choose a still from the season or a series backdrop.";
        case ArtworkSlotKind::landscape:
        case ArtworkSlotKind::clearlogo:
        case ArtworkSlotKind::banner:
        case ArtworkSlotKind::discArt:
        case ArtworkSlotKind::square:
        case ArtworkSlotKind::episodeBackdrop:
            return fallback;
        }
        return fallback;
    }
    return fallback;
}

std::string tabLabel(const SlotTab& tab, std::size_t candidateCount) {
    // A count of 0 shows the title alone, so a tab not loaded yet and one that found nothing look
    // the same; 12 posters give "Poster (12)".
    return candidateCount == 0 ? tab.title : fmt::format("{} ({})", tab.title, candidateCount);
}

// Scope picks the factory and the slot passes through unchanged, so a square tab still targets the
// square slot even though its list holds backdrops.
ArtworkPickerTargetScope targetScope(const SlotTab& tab) {
    switch (tab.scope) {
    case Scope::item:
        return ArtworkPickerTargetScope::item(tab.slot);
    case Scope::series:
        return ArtworkPickerTargetScope::series(tab.slot);
    case Scope::season:
        return ArtworkPickerTargetScope::season(tab.slot);
    }
    return ArtworkPickerTargetScope::item(tab.slot);
}

std::optional<std::string> sharedArtworkNote(const SlotTab& tab, const MediaMetadata& metadata,
                                             std::int64_t sharedCount) {
    std::string name;
    switch (tab.scope) {
    case Scope::item:
        // Artwork of the file alone is not shared, so sharedCount is ignored here.
        return std::nullopt;
    case Scope::series:
        // A missing collection, or a missing season below, gets a generic name so that the
        // sentence still reads whole.
        name = metadata.collection ? metadata.collection->title : "this series";
        break;
    case Scope::season:
        name = metadata.season ? metadata.season->title : "this season";
        break;
    }
    // Only a count of exactly 1 drops the plural: 1 gives "all 1 episode of", 3 gives "all 3
    // episodes of".
    return fmt::format("Shared artwork: choosing this image updates sidecars for all {} episode{} of {} in your list.",
                       sharedCount, sharedCount == 1 ? "" : "s", name);
}

StateArea stateArea(bool isLoading, std::size_t candidateCount) {
    // The count is tested before isLoading, so 12 candidates show the grid even during a reload.
    // With no candidates, isLoading alone decides between spinner and empty state.
    if (candidateCount > 0) {
        return StateArea::grid;
    }
    return isLoading ? StateArea::loading : StateArea::empty;
}

int gridColumns(SlotTab::CardAspect aspect) { return aspect == SlotTab::CardAspect::portrait ? 5 : 3; }

CardBadges cardBadges(const ArtworkCandidate& candidate, ArtworkSlotKind slot, bool isBest) {
    CardBadges badges;
    badges.needsCropping = ArtworkRanker::needsCropping(candidate, slot);
    // Cropping outranks best match: a best candidate that needs cropping shows only the cropping
    // badge, as status holds one value.
    if (badges.needsCropping) {
        badges.status = CardBadges::Status::needsCropping;
    } else if (isBest) {
        badges.status = CardBadges::Status::bestMatch;
    }
    // Languages are always named in English, whatever the user's own locale.
    badges.languageText = ArtworkRanker::languageDisplayLabel(candidate.language, "en_GB");
    // Read from the candidate and not from languageText, because that text is filled in even for a
    // picture without a language.
    badges.hasLanguage = candidate.language.has_value();
    badges.sizeText = fmt::format("{} \u00D7 {}", candidate.width, candidate.height);
    return badges;
}

std::string statusBadgeText(CardBadges::Status status) {
    switch (status) {
    case CardBadges::Status::none:
        return {};
    case CardBadges::Status::needsCropping:
        return "Needs cropping";
    case CardBadges::Status::bestMatch:
        return "Best match";
    }
    return {};
}

} // namespace tessary::ArtworkPickerSheet

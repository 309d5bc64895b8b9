/*
 * Describes the artwork card: which picture slots a file has, what each shows and which of its
 * controls are usable. slotsFor picks the slots by the file's kind and points each at its picture,
 * or at a fallback to show in its place; slotView then turns one slot and the file's state into
 * texts and flags. Slots hold pointers into the item's artwork rather than copies, so the item
 * must outlive them and its artwork must not be replaced while they are in use.
 */
#include "presenters/media/ArtworkCard.hpp"

#include "model/UnreadFile.hpp"

#include <algorithm>
#include <cstdio>

namespace tessary::ArtworkCard {
namespace {

constexpr const char* dropAnImage = "Drop an image here";

// Gives the address of the picture inside the optional, so the result is valid only as long as
// that optional keeps its value.
const ArtworkAsset* picture(const std::optional<ArtworkAsset>& asset) { return asset ? &*asset : nullptr; }

// The member pointer lets one function read whichever picture of a bundle is wanted. A missing
// bundle and a bundle without that picture both give null.
const ArtworkAsset* bundlePicture(const std::optional<FolderArtworkBundle>& bundle,
                                  std::optional<ArtworkAsset> FolderArtworkBundle::*field) {
    return bundle ? picture((*bundle).*field) : nullptr;
}

// The first picture wins when both exist; the result is null only when both are.
const ArtworkAsset* firstOf(const ArtworkAsset* first, const ArtworkAsset* second) { return first ? first : second; }

bool isBusy(const QueuedFileItem& item) { return !takesEdits(item); }

bool isFilmLike(const MediaKind& kind) {
    if (kind.isFilm()) {
        return true;
    }
    const auto* extra = kind.asExtra();
    return extra && extra->scope == ExtraScope::film;
}

std::string dimensions(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height);
}

} // namespace

// Only the logo sets the last value. The return after the switch repeats the landscape frame for a
// value outside the enum.
ThumbFrame thumbFrame(ThumbAspect aspect) noexcept {
    switch (aspect) {
    case ThumbAspect::portrait: return {52, 76, false};
    case ThumbAspect::landscape: return {96, 54, false};
    case ThumbAspect::logo: return {96, 48, true};
    case ThumbAspect::square: return {60, 60, false};
    }
    return {96, 54, false};
}

// Whatever is neither a film nor an episode falls into the last group. A film's extra therefore
// gets the extras' slots, although isFilmLike counts it as a film for messages and for TMDB
// matching.
KindGroup kindGroup(const MediaKind& kind) noexcept {
    if (kind.isFilm()) {
        return KindGroup::film;
    }
    if (kind.isEpisode()) {
        return KindGroup::episode;
    }
    return KindGroup::alternativeOrExtra;
}

std::string trailingNote(KindGroup group) {
    switch (group) {
    case KindGroup::film: return "Drop an image or pick from TMDB \u00B7 Small copy added last for VLC";
    case KindGroup::alternativeOrExtra:
        return "Drop an image or choose one \u00B7 Embedded as landscape still & saved beside the video";
    case KindGroup::episode: return "Episode still is embedded \u00B7 Series and season art saved in folders";
    }
    return {};
}

// A file without a season is treated as season 1, while season 0 has a word of its own.
std::string seasonFilePrefix(const QueuedFileItem& item) {
    const auto& season = item.metadata.season;
    if (!season) {
        return "season01";
    }
    if (season->number == 0) {
        return "season-specials";
    }
    // The number is padded to at least two digits: 3 gives season03, 12 gives season12 and 100
    // gives season100. The longest 64-bit value takes 20 characters, so with the prefix and the
    // terminator 27 of the 32 bytes are used.
    char text[32];
    std::snprintf(text, sizeof text, "season%02lld", static_cast<long long>(season->number));
    return text;
}

// Each entry is filled by position, so the order of values must follow the fields of Slot. An
// asset is the slot's own picture; the last two values are a picture to fall back on and the note
// that goes with it. In the film's square slot the note is set even when optionalSquareArt is off,
// but without a fallback slotView does not use it.
std::vector<Slot> slotsFor(const QueuedFileItem& item, bool videoNamed, bool optionalSquareArt) {
    using K = ArtworkSlotKind;
    using S = ArtworkPickerTargetScope;
    const ArtworkSet& art = item.metadata.artwork;
    switch (kindGroup(item.metadata.kind)) {
    case KindGroup::film:
        return {
            {"poster", "Poster", "In file (cover.jpg + small copy) & sidecars", K::poster, S::item(K::poster),
             picture(art.poster), ThumbAspect::portrait, nullptr, std::nullopt},
            {"landscape", "Landscape Still",
             videoNamed ? "In file (cover_land.jpg) & -landscape.jpg" : "In file (cover_land.jpg) & landscape.jpg",
             K::landscape, S::item(K::landscape), picture(art.landscape), ThumbAspect::landscape, nullptr,
             std::nullopt},
            {"fanart", "Backdrop", "In file (fanart.jpg) & folder backdrops", K::fanart, S::item(K::fanart),
             picture(art.fanart), ThumbAspect::landscape, nullptr, std::nullopt},
            {"clearlogo", "Clear Logo",
             videoNamed ? "Transparent PNG \u00B7 In file & -clearlogo.png"
                        : "Transparent PNG \u00B7 In file & clearlogo.png",
             K::clearlogo, S::item(K::clearlogo), picture(art.clearlogo), ThumbAspect::logo, nullptr, std::nullopt},
            {"square", "Square Background", "Sidecar square.jpg \u00B7 Plex phones and tablets", K::square,
             S::item(K::square), picture(art.square), ThumbAspect::square,
             optionalSquareArt ? picture(art.fanart) : nullptr, "Centre of the backdrop"},
        };
    case KindGroup::alternativeOrExtra:
        return {
            {"still", "Still", "In file (cover_land.jpg + small copy) & sidecar .jpg", K::landscape,
             S::item(K::landscape), picture(art.landscape), ThumbAspect::landscape, nullptr, std::nullopt},
        };
    case KindGroup::episode: {
        const auto& series = art.seriesArt;
        const auto& season = art.seasonArt;
        // Resolved once because three slots use it: as the series backdrop's own picture, and as
        // the fallback of the season backdrop and the square background. The series bundle comes
        // before the item's own fanart.
        const ArtworkAsset* seriesFanart = firstOf(bundlePicture(series, &FolderArtworkBundle::fanart),
                                                   picture(art.fanart));
        // The series and season posters take the item's poster as their asset when the bundle has
        // none, so they then count as set. The season backdrop and the square background instead
        // leave the asset null and pass the series backdrop as fallback, so they show no set badge
        // and no remove button until a picture of their own is chosen.
        return {
            {"still", "Episode Still", "In file (cover_land.jpg + small copy) & 2 sidecars", K::landscape,
             S::item(K::landscape), picture(art.landscape), ThumbAspect::landscape, nullptr, std::nullopt},
            {"episode-backdrop", "Episode Backdrop",
             "Sidecar -fanart.jpg \u00B7 sent to Plex as the episode's background", K::episodeBackdrop,
             S::item(K::episodeBackdrop), picture(art.episodeBackdrop), ThumbAspect::landscape,
             picture(art.landscape), "Same as the still until you choose one"},
            {"series-poster", "Series Poster", "Shared sidecar \u00B7 poster.jpg (never embedded)", K::poster,
             S::series(K::poster), firstOf(bundlePicture(series, &FolderArtworkBundle::poster), picture(art.poster)),
             ThumbAspect::portrait, nullptr, std::nullopt},
            {"season-poster", "Season Poster", "Shared sidecar \u00B7 season poster in folders", K::poster,
             S::season(K::poster), firstOf(bundlePicture(season, &FolderArtworkBundle::poster), picture(art.poster)),
             ThumbAspect::portrait, nullptr, std::nullopt},
            {"series-fanart", "Series Backdrop", "Shared sidecar \u00B7 series folder fanart.jpg", K::fanart,
             S::series(K::fanart), seriesFanart, ThumbAspect::landscape, nullptr, std::nullopt},
            {"season-fanart", "Season Backdrop",
             "Shared sidecar \u00B7 series folder " + seasonFilePrefix(item) + "-fanart.jpg", K::fanart,
             S::season(K::fanart), bundlePicture(season, &FolderArtworkBundle::fanart), ThumbAspect::landscape,
             seriesFanart, "Series backdrop until you choose one"},
            {"series-logo", "Clear Logo", "Shared sidecar \u00B7 series folder clearlogo.png", K::clearlogo,
             S::series(K::clearlogo),
             firstOf(bundlePicture(series, &FolderArtworkBundle::clearlogo), picture(art.clearlogo)),
             ThumbAspect::logo, nullptr, std::nullopt},
            {"series-square", "Square Background",
             "Shared sidecar \u00B7 series folder square.jpg \u00B7 Plex phones and tablets", K::square,
             S::series(K::square), bundlePicture(series, &FolderArtworkBundle::square), ThumbAspect::square,
             seriesFanart, "Centre of the series backdrop"},
        };
    }
    }
    return {};
}

// Both parts are needed: the stills of an episode and of an extra share the tab "still" and differ
// only in title. Pictures and subtitles are not compared.
bool sameSlot(const Slot& one, const Slot& other) {
    return one.pickerTabID == other.pickerTabID && one.title == other.title;
}

// Collects the distinct slots by asking slotsFor once for each KindGroup; the film trailer stands
// for the group of alternatives and extras. Slots keep the order of first appearance, films first,
// then episodes, then extras.
std::vector<Slot> everySlot() {
    std::vector<Slot> every;
    for (MediaKind kind : {MediaKind::film(), MediaKind::episode(),
                           MediaKind::extra(ExtraScope::film, ExtraCategory::trailer)}) {
        // A file without pictures: its slots point at none.
        QueuedFileItem empty;
        empty.metadata.kind = std::move(kind);
        // The item is local to the loop, but the slots may outlive it because an item without
        // artwork leaves their picture pointers null. Their texts are those of an unnamed video
        // without a season, so the season backdrop mentions season01.
        for (Slot& slot : slotsFor(empty, false, false)) {
            if (std::ranges::none_of(every, [&](const Slot& other) { return sameSlot(other, slot); })) {
                every.push_back(std::move(slot));
            }
        }
    }
    return every;
}

// A matched status is enough by itself. Otherwise a numeric TMDB ID must be present: the item's
// own for films and film extras, the collection's for the rest. An episode that carries an ID of
// its own but has no collection gives false.
bool hasTMDBMatchForArtwork(const QueuedFileItem& item) {
    if (item.matchStatus.isMatched()) {
        return true;
    }
    const MediaKind& kind = item.metadata.kind;
    if (isFilmLike(kind)) {
        return item.metadata.externalIDs.tmdbNumericID().has_value();
    }
    const auto& collection = item.metadata.collection;
    return collection && collection->externalIDs.tmdbNumericID().has_value();
}

std::string emptySlotMessage(const QueuedFileItem& item, ArtworkSlotKind slot, ArtworkPickerTargetScope scope) {
    using K = ArtworkSlotKind;
    using L = ArtworkPickerTargetScope::Level;
    // Comes before the check of the match, so a film's square slot gives this text whether or not
    // the file is matched.
    if (scope == ArtworkPickerTargetScope::item(K::square)) {
        return "Plex keeps its own until you choose one";
    }
    // The messages below say that TMDB has no fitting picture, which makes sense only for a
    // matched file whose slot has not been edited. In other cases the user is simply invited to
    // drop an image.
    if (!item.matchStatus.isMatched() || item.editedArtworkSlots.contains(slot)) {
        return dropAnImage;
    }
    // These slots leave before the scope is looked at, so a missing logo, banner or disc picture
    // is not blamed on TMDB at any level.
    if (slot == K::clearlogo || slot == K::banner || slot == K::discArt) {
        return dropAnImage;
    }
    // From here the scope decides: its level picks film or episode, series or season, and its slot
    // picks the kind of picture. Pairs without a message of their own end in the drop invitation.
    switch (scope.level) {
    case L::item:
        switch (scope.slot) {
        case K::poster: return "TMDB has no 2:3 poster for this film. Choose one to crop.";
        case K::fanart: return "TMDB has no 16:9 backdrop for this film. Choose one to crop.";
        case K::landscape:
            return isFilmLike(item.metadata.kind)
                       ? "TMDB has no 16:9 landscape image for this film. Choose one to crop."
                       : "TMDB has no 16:9 still for this episode. Choose one to crop.";
        default: return dropAnImage;
        }
    case L::series:
        switch (scope.slot) {
        case K::poster: return "TMDB has no 2:3 poster for this series. Choose one to crop.";
        case K::fanart: return "TMDB has no 16:9 backdrop for this series. Choose one to crop.";
        default: return dropAnImage;
        }
    case L::season: return scope.slot == K::poster ? "TMDB has no 2:3 poster for this season. Choose one to crop."
                                                   : dropAnImage;
    }
    return dropAnImage;
}

std::string sizeLine(const ArtworkAsset& asset) {
    std::string line;
    // Both measures are needed; with one missing the format is named instead, and any type other
    // than image/png reads "JPEG". An asset of 1000 by 1500 without a source label gives "1000 ×
    // 1500 · Selected image".
    if (asset.width && asset.height) {
        line = dimensions(*asset.width, *asset.height);
    } else {
        line = asset.mimeType == "image/png" ? "PNG" : "JPEG";
    }
    return line + " \u00B7 " + asset.sourceLabel.value_or("Selected image");
}

std::string fallbackLine(const ArtworkAsset& fallback, const std::string& note, ThumbAspect aspect) {
    if (aspect == ThumbAspect::square) {
        // A square is cut from the picture, so its side is the shorter measure, limited to 2000. A
        // fallback of 3840 by 2160 gives "2000 × 2000" and one of 1280 by 720 gives "720 × 720",
        // each followed by the note. A missing measure counts as 0 and leaves the note alone.
        const std::int64_t side = std::min(fallback.width.value_or(0), fallback.height.value_or(0));
        if (side <= 0) {
            return note;
        }
        const std::int64_t cut = std::min<std::int64_t>(side, 2000);
        return dimensions(cut, cut) + " \u00B7 " + note;
    }
    // Other shapes show the fallback's full size, since nothing is cut from it here.
    if (!fallback.width || !fallback.height) {
        return note;
    }
    return dimensions(*fallback.width, *fallback.height) + " \u00B7 " + note;
}

// Gathers what a slot shows in one record. A busy item keeps its TMDB button visible but disabled,
// while the remove button disappears altogether. Extras get no TMDB button even when matched.
SlotView slotView(const Slot& slot, const QueuedFileItem& item, bool canLookUp) {
    const bool busy = isBusy(item);
    SlotView view{
        .title = slot.title,
        .setBadge = slot.asset != nullptr,
        .secondLine = {},
        .secondLineRole = SlotView::LineRole::empty,
        .subtitle = slot.subtitle,
        .accentBorder = slot.asset != nullptr,
        .tmdbShown = hasTMDBMatchForArtwork(item) && !item.metadata.kind.isExtra(),
        .tmdbEnabled = !busy && canLookUp,
        .tmdbAccessibleName = "Choose " + slot.title + " from TMDB",
        .chooseEnabled = !busy,
        .removeShown = slot.asset != nullptr && !busy,
        .removeAccessibleName = "Remove " + slot.title,
        .chooseAccessibleName = "Choose " + slot.title + "\u2026",
        .acceptsDrops = !busy,
    };
    // The slot's own picture comes first, then the fallback, which needs both a picture and a
    // note. The last branch leaves the role at empty, as set above.
    if (slot.asset) {
        view.secondLine = sizeLine(*slot.asset);
        view.secondLineRole = SlotView::LineRole::size;
    } else if (slot.fallback && slot.fallbackNote) {
        view.secondLine = fallbackLine(*slot.fallback, *slot.fallbackNote, slot.aspect);
        view.secondLineRole = SlotView::LineRole::fallback;
    } else {
        view.secondLine = emptySlotMessage(item, slot.slot, slot.scope);
    }
    return view;
}

} // namespace tessary::ArtworkCard

/*
 * Merges the pictures found beside a video into its metadata. Cast photos go in first, then the
 * file's own slots, the series bundle and last the season bundle. A series poster, fanart, clear
 * logo or banner lands both in the bundle and in the file's slot, replacing what the item pass put
 * there. Edited slots are skipped in the three picture passes; cast photos do not depend on them.
 */
#include "Artwork/LocalArtwork.hpp"

namespace tessary {
namespace {

void fillCast(std::vector<CastMember>& cast, const std::map<std::string, ArtworkAsset>& photos) {
    for (auto& member : cast) {
        if (member.photo) continue;
        if (const auto found = photos.find(member.actor); found != photos.end()) member.photo = found->second;
    }
}

} // namespace

bool LocalArtwork::isEmpty() const noexcept {
    return item.empty() && series.empty() && season.empty() && actorPhotos.empty();
}

std::string LocalArtwork::sourceLabel(std::string_view fileName) { return "In folder (" + std::string(fileName) + ")"; }

void LocalArtwork::apply(MediaMetadata& to, const std::set<ArtworkSlotKind>& editedSlots) const {
    if (!actorPhotos.empty()) {
        fillCast(to.item.cast, actorPhotos);
        if (to.collection) fillCast(to.collection->cast, actorPhotos);
    }

    ArtworkSet& artwork = to.artwork;
    for (const auto& [slot, asset] : item) {
        if (!editedSlots.contains(slot)) pictureSlot(artwork, slot) = asset;
    }

    // Filtering comes before the bundle is built: when every picture found belongs to an edited
    // slot, the result is empty and an absent bundle stays absent.
    const auto unedited = [&](const std::map<ArtworkSlotKind, ArtworkAsset>& found) {
        std::map<ArtworkSlotKind, ArtworkAsset> kept;
        for (const auto& [slot, asset] : found) {
            if (!editedSlots.contains(slot)) kept.emplace(slot, asset);
        }
        return kept;
    };

    if (const auto seriesFound = unedited(series); !seriesFound.empty()) {
        // Starting from the bundle already there keeps its pictures in slots for which nothing was
        // found.
        FolderArtworkBundle bundle = artwork.seriesArt.value_or(FolderArtworkBundle{});
        for (const auto& [slot, asset] : seriesFound) {
            // The bundle overload returns a pointer, null for a slot the bundle does not hold, and
            // such a picture is dropped.
            if (auto* target = pictureSlot(bundle, slot)) *target = asset;
            // The file's own slots that show the series' picture.
            switch (slot) {
            case ArtworkSlotKind::poster:
            case ArtworkSlotKind::fanart:
            case ArtworkSlotKind::clearlogo:
            case ArtworkSlotKind::banner:
                pictureSlot(artwork, slot) = asset;
                break;
            // These stay out of the file's slots: its landscape holds the episode's own still,
            // which a series landscape would overwrite.
            case ArtworkSlotKind::landscape:
            case ArtworkSlotKind::square:
            case ArtworkSlotKind::discArt:
            case ArtworkSlotKind::episodeBackdrop:
                break;
            }
        }
        artwork.seriesArt = std::move(bundle);
    }

    if (const auto seasonFound = unedited(season); !seasonFound.empty()) {
        FolderArtworkBundle bundle = artwork.seasonArt.value_or(FolderArtworkBundle{});
        for (const auto& [slot, asset] : seasonFound) {
            if (slot == ArtworkSlotKind::square) continue; // a season has no square picture of its own
            if (auto* target = pictureSlot(bundle, slot)) *target = asset;
        }
        artwork.seasonArt = std::move(bundle);
    }
}

} // namespace tessary

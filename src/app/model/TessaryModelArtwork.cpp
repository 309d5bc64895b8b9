// Pictures chosen for a queued file, or for the series or season its queued
// episodes share, and their removal.
#include "model/TessaryModel.hpp"

namespace tessary {

namespace {

// The series slots whose picture is also the file's own.
bool seriesSlotMirrorsFile(ArtworkSlotKind slot) {
    return slot == ArtworkSlotKind::poster || slot == ArtworkSlotKind::fanart || slot == ArtworkSlotKind::clearlogo ||
           slot == ArtworkSlotKind::banner;
}

void setArtworkSlot(ArtworkSlotKind slot, std::optional<ArtworkAsset> asset, MediaMetadata& metadata) {
    if (slot == ArtworkSlotKind::episodeBackdrop) {
        metadata.artwork.episodeBackdropRemoved = asset ? std::nullopt : std::optional(true);
    }
    pictureSlot(metadata.artwork, slot) = std::move(asset);
}

std::optional<std::int64_t> seasonNumber(const QueuedFileItem& file) {
    const auto& season = file.metadata.season;
    return season ? std::optional(season->number) : std::nullopt;
}

// Whether a series or season choice made on the file reaches the other file:
// an episode or TV alternate cut of the same series (by TMDB series id when the
// file's series has one, else by exact title; files without a series reach
// each other), and for a season choice of the same season (or both without).
// Wider than sharesSeries on purpose: a choice of pictures also dresses the
// alternate cuts, and files not yet matched to a series.
bool choiceReaches(const QueuedFileItem& other, const QueuedFileItem& file, bool sameSeason) {
    const MediaKind& kind = other.metadata.kind;
    if (!kind.isEpisode() && !kind.isTVAlternateCut()) {
        return false;
    }
    if (sameSeason && seasonNumber(other) != seasonNumber(file)) {
        return false;
    }
    const auto& series = file.metadata.collection;
    const auto& otherSeries = other.metadata.collection;
    if (!series) {
        return !otherSeries;
    }
    if (!otherSeries) {
        return false;
    }
    if (const auto id = series->externalIDs.tmdbNumericID()) {
        return otherSeries->externalIDs.tmdbNumericID() == id;
    }
    return otherSeries->title == series->title;
}

} // namespace

void TessaryModel::applyArtworkAsset(const ArtworkAsset& asset, ArtworkPickerTargetScope scope, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    const ArtworkSlotKind slot = scope.slot;
    // Through the edit rule, like every other change: a saved or failed file
    // becomes ready again, so that the next save writes the picture.
    if (scope.level == ArtworkPickerTargetScope::Level::item) {
        items_[*index].editedArtworkSlots.insert(slot);
        updateMetadataAt(*index, std::nullopt,
                         [&](MediaMetadata& metadata) { setArtworkSlot(slot, asset, metadata); });
        return;
    }
    const bool series = scope.level == ArtworkPickerTargetScope::Level::series;
    // Who is reached is settled before any file changes.
    std::vector<std::size_t> reached;
    for (std::size_t other = 0; other < items_.size(); ++other) {
        if (other == *index || choiceReaches(items_[other], items_[*index], !series)) {
            reached.push_back(other);
        }
    }
    for (const std::size_t other : reached) {
        items_[other].editedArtworkSlots.insert(slot);
        updateMetadataAt(other, std::nullopt, [&](MediaMetadata& metadata) {
            std::optional<FolderArtworkBundle>& stored = series ? metadata.artwork.seriesArt
                                                                : metadata.artwork.seasonArt;
            FolderArtworkBundle bundle = stored.value_or(FolderArtworkBundle{});
            // A season folder has no square picture of its own.
            const bool bundleTakes = series || slot != ArtworkSlotKind::square;
            if (auto* field = pictureSlot(bundle, slot); field && bundleTakes) {
                *field = asset;
                if (series && seriesSlotMirrorsFile(slot)) {
                    pictureSlot(metadata.artwork, slot) = asset;
                }
            }
            stored = std::move(bundle);
        });
    }
}

void TessaryModel::clearArtwork(ArtworkSlotKind slot, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    items_[*index].editedArtworkSlots.insert(slot);
    updateMetadataAt(*index, std::nullopt, [slot](MediaMetadata& metadata) {
        setArtworkSlot(slot, std::nullopt, metadata);
        auto& seriesArt = metadata.artwork.seriesArt;
        if (seriesArt && slot != ArtworkSlotKind::landscape) {
            if (auto* field = pictureSlot(*seriesArt, slot)) {
                field->reset();
            }
        }
    });
}

void TessaryModel::clearArtwork(ArtworkPickerTargetScope scope, const UUID& id) {
    if (scope.level != ArtworkPickerTargetScope::Level::season) {
        clearArtwork(scope.slot, id);
        return;
    }
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    const ArtworkSlotKind slot = scope.slot;
    const std::optional<std::int64_t> season = seasonNumber(items_[*index]);
    std::vector<std::size_t> reached;
    for (const std::size_t other : seriesPeers(*index)) {
        if (seasonNumber(items_[other]) == season && !items_[other].metadata.kind.isExtra()) {
            reached.push_back(other);
        }
    }
    for (const std::size_t other : reached) {
        items_[other].editedArtworkSlots.insert(slot);
        updateMetadataAt(other, std::nullopt, [slot](MediaMetadata& metadata) {
            auto& seasonArt = metadata.artwork.seasonArt;
            // A season folder keeps no square picture, so there is none to remove.
            if (seasonArt && slot != ArtworkSlotKind::square) {
                if (auto* field = pictureSlot(*seasonArt, slot)) {
                    field->reset();
                }
            }
        });
    }
}

std::int64_t TessaryModel::sharedEpisodeCount(const QueuedFileItem& file, ArtworkPickerTargetScope scope) const {
    if (scope.level == ArtworkPickerTargetScope::Level::item) {
        return 1;
    }
    const bool season = scope.level == ArtworkPickerTargetScope::Level::season;
    return std::ranges::count_if(items_,
                                 [&](const QueuedFileItem& other) { return choiceReaches(other, file, season); });
}

bool TessaryModel::filmSidecarsAreVideoNamed(const QueuedFileItem& file) const {
    const std::string prefix = file.url.stem().string() + "-";
    if (const auto preview = previews_.find(file.id); preview != previews_.end()) {
        const auto& pictures = preview->second.artworkFiles;
        if (!pictures.empty()) {
            return std::ranges::any_of(pictures, [&](const PlannedSidecarFile& picture) {
                return picture.url.filename().string().starts_with(prefix);
            });
        }
    }
    return settings_->nameFilmSidecarsAfterVideo();
}

} // namespace tessary

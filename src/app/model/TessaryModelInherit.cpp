// An episode looked up afresh takes over what the user chose by hand for its
// show and season on the other queued episodes: texts, cast and pictures.
#include "model/TessaryModel.hpp"

#include <algorithm>
#include <array>

namespace tessary {

namespace {

// Values taken over by inheritTexts are marked with the same keys as the user's own edits, so they
// can be passed on to the next episode in turn.
bool edited(const QueuedFileItem& item, MetadataFieldKey key) { return item.editedFields.contains(key); }


// The file's own picture for a slot the show also has; none for square.
std::optional<ArtworkAsset>* ownSlot(ArtworkSet& artwork, ArtworkSlotKind slot) {
    // Points into the given artwork, so it is valid only as long as that is. The null result is a
    // normal answer that callers must test for.
    switch (slot) {
    case ArtworkSlotKind::poster:
        return &artwork.poster;
    case ArtworkSlotKind::fanart:
        return &artwork.fanart;
    case ArtworkSlotKind::clearlogo:
        return &artwork.clearlogo;
    case ArtworkSlotKind::banner:
        return &artwork.banner;
    case ArtworkSlotKind::square:
    case ArtworkSlotKind::landscape:
    case ArtworkSlotKind::discArt:
    case ArtworkSlotKind::episodeBackdrop:
        break;
    }
    return nullptr;
}

// inheritPictures dereferences pictureSlot for each of these without a check, so a slot added here
// must have a place in FolderArtworkBundle.
constexpr std::array sharedSlots{ArtworkSlotKind::poster, ArtworkSlotKind::fanart, ArtworkSlotKind::clearlogo,
                                 ArtworkSlotKind::banner, ArtworkSlotKind::square};

// A value is taken only where the peer has it marked as edited and the target does not. Taking it
// marks the target, so the first such peer in queue order decides: if peers 1 and 3 both changed
// the series summary, peer 1's is used.
void inheritTexts(QueuedFileItem& target, const QueuedFileItem& peer) {
    // sharesSeries held: both have a collection.
    CollectionMetadata& series = *target.metadata.collection;
    const CollectionMetadata& peerSeries = *peer.metadata.collection;
    const auto& season = target.metadata.season;
    const auto& peerSeason = peer.metadata.season;

    // An empty summary is taken over too, so text the user cleared on the peer is also cleared
    // here.
    if (edited(peer, MetadataFieldKey::seriesSummary) && !edited(target, MetadataFieldKey::seriesSummary)) {
        series.summary = peerSeries.summary;
        target.editedFields.insert(MetadataFieldKey::seriesSummary);
    }
    // Both files need a season here; two files without one do not match, unlike in
    // inheritPictures.
    if (edited(peer, MetadataFieldKey::seasonSummary) && !edited(target, MetadataFieldKey::seasonSummary) &&
        season && peerSeason && season->number == peerSeason->number) {
        target.metadata.season->summary = peerSeason->summary;
        // The series record holds the season's summary as well. It is set or erased along with it,
        // so the two do not disagree.
        if (peerSeason->summary) {
            series.seasonSummaries[season->number] = *peerSeason->summary;
        } else {
            series.seasonSummaries.erase(season->number);
        }
        target.editedFields.insert(MetadataFieldKey::seasonSummary);
    }
    if (edited(peer, MetadataFieldKey::seriesCast) && !edited(target, MetadataFieldKey::seriesCast)) {
        series.cast = peerSeries.cast;
        series.castArranged = true;
        target.editedFields.insert(MetadataFieldKey::seriesCast);
    }
    if (edited(peer, MetadataFieldKey::seasonTitle) && peerSeason) {
        // Every season a peer named, whichever season this file is in.
        series.namedSeasons[peerSeason->number] = peerSeason->title;
        // Only the file's own season title is guarded by the key. If this file is in season 1 and
        // the peer named season 2, the name goes into namedSeasons[2] and this title stays.
        if (!edited(target, MetadataFieldKey::seasonTitle) && season && season->number == peerSeason->number) {
            target.metadata.season->title = peerSeason->title;
            target.editedFields.insert(MetadataFieldKey::seasonTitle);
        }
    }
}

// Takes a peer's chosen pictures into the slots the user has not chosen on the target. Peers are
// matched here and not by sharesSeries, and must be episodes or alternate TV cuts.
void inheritPictures(QueuedFileItem& target, const QueuedFileItem& peer, const std::optional<std::string>& seriesID,
                     const std::optional<std::string>& seriesTitle) {
    const MediaKind& kind = peer.metadata.kind;
    if (!kind.isEpisode() && !kind.isTVAlternateCut()) {
        return;
    }
    const auto& peerSeries = peer.metadata.collection;
    // With an ID, the ID alone decides: a peer with the same title but another ID, or none, is
    // left out. The title counts only when the target has no ID.
    if (seriesID) {
        if (!peerSeries || peerSeries->externalIDs.tmdbNumericID() != seriesID) {
            return;
        }
    } else if (!seriesTitle || !peerSeries || peerSeries->title != *seriesTitle) {
        return;
    }
    const auto& season = target.metadata.season;
    const auto& peerSeason = peer.metadata.season;
    // Two files without a season count as the same season.
    const bool sameSeason = peerSeason ? season && season->number == peerSeason->number : !season;

    ArtworkSet& artwork = target.metadata.artwork;
    const ArtworkSet& peerArtwork = peer.metadata.artwork;
    for (const ArtworkSlotKind slot : sharedSlots) {
        if (!peer.editedArtworkSlots.contains(slot) || target.editedArtworkSlots.contains(slot)) {
            continue;
        }
        // The first peer in queue order that chose a slot decides it.
        FolderArtworkBundle peerShow = peerArtwork.seriesArt.value_or(FolderArtworkBundle{});
        // May be empty: a peer whose choice was to have no picture passes that on, and the slot
        // here is emptied.
        const std::optional<ArtworkAsset> value = *pictureSlot(peerShow, slot);
        // A working copy, made fresh if the file has no series pictures yet. It takes effect only
        // when it is stored at the end of the round.
        FolderArtworkBundle show = artwork.seriesArt.value_or(FolderArtworkBundle{});
        *pictureSlot(show, slot) = value;
        // The show's picture also becomes the file's own in that slot. Square has no such slot and
        // changes only the series set.
        if (auto* own = ownSlot(artwork, slot)) {
            *own = value;
        }
        // The season poster follows the peer even when it has none, which clears the one here. In
        // another season just the show's poster is taken.
        if (slot == ArtworkSlotKind::poster && sameSeason) {
            FolderArtworkBundle seasonBundle = artwork.seasonArt.value_or(FolderArtworkBundle{});
            seasonBundle.poster = peerArtwork.seasonArt ? peerArtwork.seasonArt->poster : std::nullopt;
            artwork.seasonArt = std::move(seasonBundle);
        }
        // Unlike the poster, a missing season fanart on the peer leaves the one here alone.
        if (slot == ArtworkSlotKind::fanart && sameSeason && peerArtwork.seasonArt && peerArtwork.seasonArt->fanart) {
            FolderArtworkBundle seasonBundle = artwork.seasonArt.value_or(FolderArtworkBundle{});
            seasonBundle.fanart = peerArtwork.seasonArt->fanart;
            artwork.seasonArt = std::move(seasonBundle);
        }
        artwork.seriesArt = std::move(show);
        // Marks the slot as chosen, so later peers skip it.
        target.editedArtworkSlots.insert(slot);
    }
}

} // namespace

// Meant to run once the file's own details are in place, as it compares its series and season with
// those of its peers. Actor photos are applied to any kind of file, the texts and pictures only to
// episodes.
void TessaryModel::inheritSharedArtworkChoices(const UUID& id) {
    const auto row = queue_->rowOf(id);
    if (!row) {
        return;
    }
    const std::size_t index = *row;
    applyChosenActorPhotos(index);
    if (items_[index].metadata.kind.isEpisode()) {
        for (std::size_t peer = 0; peer < items_.size(); ++peer) {
            if (peer != index && sharesSeries(items_[peer], items_[index])) {
                inheritTexts(items_[index], items_[peer]);
            }
        }
        const auto& series = items_[index].metadata.collection;
        // Taken as copies once for all peers. The loop below offers each other queued file, and
        // inheritPictures turns away those of another show.
        const std::optional<std::string> seriesID = series ? series->externalIDs.tmdbNumericID() : std::nullopt;
        const std::optional<std::string> seriesTitle = series ? std::optional(series->title) : std::nullopt;
        for (std::size_t peer = 0; peer < items_.size(); ++peer) {
            if (peer != index) {
                inheritPictures(items_[index], items_[peer], seriesID, seriesTitle);
            }
        }
    }
    // Only the file itself takes anything from its peers.
    queue_->changed(index);
}

} // namespace tessary

/*
 * Decides whether two queued files belong to one series, and copies the photos chosen for actors
 * into a file's cast lists, the item's own and the collection's.
 */
#include "model/TessaryModel.hpp"

namespace tessary {

bool TessaryModel::sharesSeries(const QueuedFileItem& other, const QueuedFileItem& file) {
    if (other.id == file.id) {
        return true;
    }
    // A TV alternate cut, a film or an extra is never a peer.
    if (!other.metadata.kind.isEpisode() || !file.metadata.collection || !other.metadata.collection) {
        return false;
    }
    const CollectionMetadata& series = *file.metadata.collection;
    const CollectionMetadata& otherSeries = *other.metadata.collection;
    // When file has a TMDB number, that alone decides: 5 against an entry without one is false
    // even if the titles match. Titles count only when file has none, so swapping the arguments
    // can change the answer.
    if (const auto id = series.externalIDs.tmdbNumericID()) {
        return otherSeries.externalIDs.tmdbNumericID() == id;
    }
    return otherSeries.title == series.title;
}

void TessaryModel::applyChosenActorPhotos(std::size_t index) {
    if (chosenActorPhotos_.empty() || index >= items_.size()) {
        return;
    }
    // Members are matched by exact actor text; one without a chosen photo keeps what it had.
    const auto give = [this](std::vector<CastMember>& cast) {
        for (CastMember& member : cast) {
            if (const auto photo = chosenActorPhotos_.find(member.actor); photo != chosenActorPhotos_.end()) {
                member.photo = photo->second;
            }
        }
    };
    MediaMetadata& metadata = items_[index].metadata;
    give(metadata.item.cast);
    if (metadata.collection) {
        give(metadata.collection->cast);
    }
}

} // namespace tessary

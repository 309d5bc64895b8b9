// Edits of a queued file's details, the synopses and season names its series
// shares, its kind, and its cast.
#include "model/TessaryModel.hpp"
#include "model/UnreadFile.hpp"

#include "Artwork/ArtworkProcessor.hpp"
#include "Platform/Text.hpp"
#include "Sidecars/CastOrder.hpp"

#include <algorithm>

namespace tessary {

// The row is also the index into items_. It holds only while the queue keeps its order, so methods
// here take an id and look the row up afresh.
std::optional<std::size_t> TessaryModel::editingIndexOf(const UUID& id) const { return queue_->rowOf(id); }

// The file itself is tested along with the others, so the callers' loops reach it without a
// separate step. The indexes come in queue order.
std::vector<std::size_t> TessaryModel::seriesPeers(std::size_t index) const {
    const QueuedFileItem& file = items_[index];
    std::vector<std::size_t> peers;
    for (std::size_t other = 0; other < items_.size(); ++other) {
        if (sharesSeries(items_[other], file)) {
            peers.push_back(other);
        }
    }
    return peers;
}

// The common path for edits: it records the key, applies the change, makes the file ready again
// and reports the row last, when the item is complete. The recorded key is what inheritTexts later
// reads to tell the user's values from looked-up ones. Without a key the change is applied but no
// field is marked.
void TessaryModel::updateMetadataAt(std::size_t index, std::optional<MetadataFieldKey> key,
                                    const std::function<void(MediaMetadata&)>& change) {
    QueuedFileItem& file = items_[index];
    if (key) {
        file.editedFields.insert(*key);
    }
    change(file.metadata);
    // Any edit under the summary key makes the text a manual one. This runs after the change, so
    // it overrides whatever selection the change left; an empty key never equals summary.
    if (key == MetadataFieldKey::summary) {
        file.metadata.synopsisState.activeSelection = SynopsisChoice::manualEdit();
    }
    file.readyAfterEdit();
    queue_->changed(index);
}

// An id that is no longer queued is ignored, and the change is not called.
void TessaryModel::updateMetadata(const UUID& id, std::optional<MetadataFieldKey> key,
                                  const std::function<void(MediaMetadata&)>& change) {
    if (const auto index = editingIndexOf(id)) {
        updateMetadataAt(*index, key, change);
    }
}

void TessaryModel::updateMetadata(const UUID& id, const MetadataEdit& edit) {
    updateMetadata(id, edit.key, edit.change);
}

// Copies the text of a stored candidate into the summary. An unknown source changes nothing, not
// even the file's status.
void TessaryModel::selectSynopsisSource(const std::string& sourceID, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    QueuedFileItem& file = items_[*index];
    const auto& candidates = file.metadata.synopsisState.candidates;
    const auto source = std::ranges::find(candidates, sourceID, &SourceSynopsis::sourceID);
    if (source == candidates.end()) {
        return;
    }
    // Not through the edit rule, which would make the text a hand edit: the
    // chosen source stays the active synopsis.
    file.metadata.item.summary = source->text;
    file.metadata.synopsisState.activeSelection = SynopsisChoice::source(sourceID);
    // Still counted as the user's choice for the summary field, although the selection names a
    // source.
    file.editedFields.insert(MetadataFieldKey::summary);
    file.readyAfterEdit();
    queue_->changed(*index);
}

// Writes one text to the files of the series, or only to those of the same season. Each goes
// through updateMetadataAt, so each is marked as edited and made ready.
void TessaryModel::setSharedSummary(const std::string& text, SharedSummaryLevel level, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    // Text of white space alone, such as " \n", becomes no value and clears the summary. Other
    // text is kept as typed, with its outer spaces.
    std::optional<std::string> value;
    if (!Text::trimmingWhitespaceAndNewlines(text).empty()) {
        value = text;
    }
    const std::optional<SeasonMetadata>& season = items_[*index].metadata.season;
    // Copied out before the loop, which also edits this file. Without a season it stays empty and
    // matches the peers that have none either.
    const std::optional<std::int64_t> seasonNumber = season ? std::optional(season->number) : std::nullopt;
    const MetadataEdit edit =
        level == SharedSummaryLevel::series ? MetadataEdits::seriesSummary(value) : MetadataEdits::seasonSummary(value);
    for (const std::size_t peer : seriesPeers(*index)) {
        // At season level, an edit made in season 2 skips the peers in season 1. At series level
        // the season is not looked at.
        if (level == SharedSummaryLevel::season) {
            const auto& peerSeason = items_[peer].metadata.season;
            if ((peerSeason ? std::optional(peerSeason->number) : std::nullopt) != seasonNumber) {
                continue;
            }
        }
        updateMetadataAt(peer, edit.key, edit.change);
    }
}

void TessaryModel::setSharedSeasonTitle(const std::string& name, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    // Without a season there is no number to match peers by, so only this file is edited.
    if (!items_[*index].metadata.season) {
        const MetadataEdit edit = MetadataEdits::seasonTitleOfNewSeason(name);
        updateMetadataAt(*index, edit.key, edit.change);
        return;
    }
    // A copy, because the loop changes the very metadata it comes from.
    const std::int64_t number = items_[*index].metadata.season->number;
    const MetadataEdit edit = MetadataEdits::seasonTitle(name, number);
    for (const std::size_t peer : seriesPeers(*index)) {
        MediaMetadata& metadata = items_[peer].metadata;
        // Peers in this season get the title as a real edit, with key and status. Those in other
        // seasons go to the branch below.
        if (metadata.season && metadata.season->number == number) {
            updateMetadataAt(peer, edit.key, edit.change);
        } else if (metadata.collection) {
            // Another season's episode only learns the name for its series
            // record: not its own edit, so no key and no status change.
            metadata.collection->namedSeasons[number] = name;
            queue_->changed(peer);
        }
    }
}

void TessaryModel::setKind(MediaKind::PickerKind kind, const UUID& id) { updateMetadata(id, MetadataEdits::kind(kind)); }

// --- Cast

void TessaryModel::setCast(std::vector<CastMember> cast, const UUID& id) {
    updateMetadata(id, MetadataEdits::cast(std::move(cast)));
}

void TessaryModel::moveCast(const std::string& memberID, const std::string& ontoID, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    // When there is no new order to apply, setCast is not called and the file is not marked as
    // edited.
    if (auto moved = CastOrder::moving(memberID, ontoID, items_[*index].metadata.item.cast)) {
        setCast(std::move(*moved), id);
    }
}

void TessaryModel::setSeriesCast(std::vector<CastMember> cast, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    const MetadataEdit edit = MetadataEdits::seriesCast(std::move(cast));
    for (const std::size_t peer : seriesPeers(*index)) {
        // A file without a series record keeps none, and is not counted as edited.
        if (items_[peer].metadata.collection) {
            updateMetadataAt(peer, edit.key, edit.change);
        }
    }
}

void TessaryModel::moveSeriesCast(const std::string& memberID, const std::string& ontoID, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index) {
        return;
    }
    const auto& collection = items_[*index].metadata.collection;
    // The list is passed as a copy, empty if the file has no series record. The new order then
    // goes to the whole series, not just to this file.
    if (auto moved = CastOrder::moving(memberID, ontoID, collection ? collection->cast : std::vector<CastMember>{})) {
        setSeriesCast(std::move(*moved), id);
    }
}

void TessaryModel::removeSeriesCast(const std::string& memberID, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index || !items_[*index].metadata.collection) {
        return;
    }
    // Edited as a copy and written back through setSeriesCast, so the peers get this file's list
    // too, even where theirs differed.
    std::vector<CastMember> cast = items_[*index].metadata.collection->cast;
    std::erase_if(cast, [&](const CastMember& member) { return member.id() == memberID; });
    setSeriesCast(std::move(cast), id);
}

// Puts the new member at the end and shares the list with the series. Nothing checks whether the
// actor is already there.
void TessaryModel::addSeriesCast(const std::string& actor, std::optional<std::string> character, const UUID& id) {
    const auto index = editingIndexOf(id);
    if (!index || !items_[*index].metadata.collection) {
        return;
    }
    std::vector<CastMember> cast = items_[*index].metadata.collection->cast;
    cast.push_back(CastMember{.actor = actor, .character = std::move(character)});
    setSeriesCast(std::move(cast), id);
}

// Works in two steps: the first loads the picture and captures only its path, the second changes
// the model. A completion that was given gets true only if the photo was taken.
void TessaryModel::setCastPhoto(const std::filesystem::path& picture, const std::string& actor,
                                std::function<void(bool)> completion) {
    work_->run(
        *computing_, {},
        [picture](std::stop_token) -> std::optional<ArtworkAsset> {
            auto asset = ArtworkAsset::loaded(picture);
            // Loading keeps bytes it cannot decode; only a real picture is a photo.
            if (!asset || !ArtworkProcessor::inspect(asset->data)) {
                return std::nullopt;
            }
            return asset;
        },
        [this, actor, completion](std::optional<ArtworkAsset> asset) {
            if (asset) {
                // Stored before the loop, because applyChosenActorPhotos gets just an index and
                // has to find the photo in the model. inheritSharedArtworkChoices applies the
                // stored photos again to a file looked up later.
                chosenActorPhotos_[actor] = std::move(*asset);
                for (std::size_t index = 0; index < items_.size(); ++index) {
                    applyChosenActorPhotos(index);
                    QueuedFileItem& file = items_[index];
                    // Ready to save again; the last failure's texts stay for the user to read.
                    if (file.status == QueuedFileStatus::finished ||
                        (file.status == QueuedFileStatus::failed && !failedToRead(file))) {
                        file.status = QueuedFileStatus::ready;
                    }
                    queue_->changed(index);
                }
            }
            if (completion) {
                // Still true after the move above: moving the value out does not empty the
                // optional.
                completion(asset.has_value());
            }
        },
        // Taken as a file that is no picture.
        [this, completion](const JobFailure& failure) {
            jobFailed(failure);
            if (completion) {
                completion(false);
            }
        });
}

} // namespace tessary

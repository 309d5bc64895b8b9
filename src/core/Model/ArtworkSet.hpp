#pragma once

#include "Model/ArtworkAsset.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/KeyedCoding.hpp"

#include <optional>

namespace tessary {

// The pictures of a series or season folder (no disc art, no episode backdrop).
// Note the field order: banner comes before landscape here.
struct FolderArtworkBundle {
    std::optional<ArtworkAsset> poster;
    std::optional<ArtworkAsset> fanart;
    std::optional<ArtworkAsset> banner;
    std::optional<ArtworkAsset> landscape;
    std::optional<ArtworkAsset> clearlogo;
    std::optional<ArtworkAsset> square;

    bool operator==(const FolderArtworkBundle&) const = default;
};

// All pictures of one video file, with those of its series and season folders.
// Code that works by ArtworkSlotKind maps the kind to the field of the same name.
struct ArtworkSet {
    std::optional<ArtworkAsset> poster;
    std::optional<ArtworkAsset> fanart;
    std::optional<ArtworkAsset> landscape; // for an episode, its still
    std::optional<ArtworkAsset> clearlogo;
    std::optional<ArtworkAsset> banner;
    std::optional<ArtworkAsset> discArt;
    std::optional<ArtworkAsset> square;
    std::optional<FolderArtworkBundle> seriesArt;
    std::optional<FolderArtworkBundle> seasonArt;
    std::optional<ArtworkAsset> episodeBackdrop;
    std::optional<bool> episodeBackdropRemoved; // set once the user removed the backdrop by hand

    // True when no picture and no folder bundle is present; a present bundle counts
    // even when empty, and episodeBackdropRemoved is not consulted.
    [[nodiscard]] bool isEmpty() const noexcept;

    bool operator==(const ArtworkSet&) const = default;
};

// The file's own picture of a slot: the field of the same name.
[[nodiscard]] std::optional<ArtworkAsset>& pictureSlot(ArtworkSet& set, ArtworkSlotKind slot);
// The folder's picture of a slot; null for disc art and the episode backdrop,
// which a folder has none of.
[[nodiscard]] std::optional<ArtworkAsset>* pictureSlot(FolderArtworkBundle& bundle, ArtworkSlotKind slot);

KeyedCoding::Json encodeKeyed(const FolderArtworkBundle& value);
FolderArtworkBundle decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<FolderArtworkBundle>);
KeyedCoding::Json encodeKeyed(const ArtworkSet& value);
ArtworkSet decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ArtworkSet>);

} // namespace tessary

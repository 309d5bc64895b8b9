#pragma once

#include "Model/ArtworkAsset.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/MediaMetadata.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tessary {

// The pictures found lying beside a video: the file's own, its series' and its
// season's by slot (an episode's, extra's or alternate cut's still is held as
// landscape), and cast photos by actor name. A slot without a picture has no entry.
struct LocalArtwork {
    std::map<ArtworkSlotKind, ArtworkAsset> item;
    std::map<ArtworkSlotKind, ArtworkAsset> series;
    std::map<ArtworkSlotKind, ArtworkAsset> season;
    std::map<std::string, ArtworkAsset> actorPhotos; // by exact actor name

    [[nodiscard]] bool isEmpty() const noexcept;

    // "In folder (poster.jpg)"
    [[nodiscard]] static std::string sourceLabel(std::string_view fileName);

    // Puts the pictures into the metadata, except in the slots the user set by
    // hand (at every level): the file's own pictures first, then the series
    // pictures (which also fill the file's poster, fanart, clear logo and
    // banner), then the season's. Cast members without a photo get the one found
    // for their name; members with a photo keep it.
    void apply(MediaMetadata& to, const std::set<ArtworkSlotKind>& editedSlots) const;

    bool operator==(const LocalArtwork&) const = default;
};

} // namespace tessary

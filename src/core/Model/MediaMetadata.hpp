#pragma once

#include "Model/ArtworkSet.hpp"
#include "Model/ChapterImport.hpp"
#include "Model/CollectionMetadata.hpp"
#include "Model/CustomTag.hpp"
#include "Model/ExternalIDs.hpp"
#include "Model/ItemMetadata.hpp"
#include "Model/KeyedCoding.hpp"
#include "Model/MediaKind.hpp"
#include "Model/SeasonMetadata.hpp"
#include "Model/SkipSegment.hpp"
#include "Model/SynopsisState.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The whole metadata of one video file, passed by value. Built with designated
// initialisers from the first eight fields; the chapter and skip-marker work
// (the last three fields) starts absent and is filled by the code that does it.
// An absent list or dictionary differs from an empty one.
struct MediaMetadata {
    MediaKind kind;
    std::optional<CollectionMetadata> collection = std::nullopt; // film collection or TV series
    std::optional<SeasonMetadata> season = std::nullopt;
    ItemMetadata item;
    SynopsisState synopsisState;
    ExternalIDs externalIDs;
    ArtworkSet artwork;
    std::vector<CustomTag> preservedCustomTags; // foreign tags, in the order read
    std::optional<std::vector<SkipSegment>> skipSegments = std::nullopt;
    std::optional<ChapterImport> chapterImport = std::nullopt;
    // Hand-edited chapter names by position (from 0) in the chapter list after
    // any pending import.
    std::optional<std::map<std::int64_t, std::string>> chapterNameEdits = std::nullopt;

    // The Matroska segment title: the item title, with " (label)" for a film's
    // edition or an alternate cut's label unless that label is blank.
    [[nodiscard]] std::string segmentTitle() const;
    [[nodiscard]] bool writesNFO() const noexcept;
    // Films and film extras, which the lookup treats alike.
    [[nodiscard]] bool isFilmFamily() const noexcept;
    [[nodiscard]] bool isExtra() const noexcept { return kind.isExtra(); }
    [[nodiscard]] bool isTVAlternateCut() const noexcept { return kind.isTVAlternateCut(); }

    bool operator==(const MediaMetadata&) const = default;
};

KeyedCoding::Json encodeKeyed(const MediaMetadata& value);
MediaMetadata decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<MediaMetadata>);

} // namespace tessary

#pragma once

#include "Model/ArtworkSlotKind.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/MetadataFieldKey.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The reading side of the file's own tags (the writing side is MatroskaTagCodec):
// what a file's tags and cover pictures give back to its metadata, the season
// title a file carries, and which season titles are only default names that a
// real one may replace. Part of the name parser's interface, which includes it.
namespace tessary {
struct MatroskaFile;
}

namespace tessary::PlexNameParser {

// The fields and picture slots a file's own tags filled.
struct SavedFileMetadata {
    std::set<MetadataFieldKey> fields;
    std::set<ArtworkSlotKind> artworkSlots;

    [[nodiscard]] bool isEmpty() const noexcept { return fields.empty() && artworkSlots.empty(); }
    bool operator==(const SavedFileMetadata&) const = default;
};

// Overlays a file's own tags and cover pictures onto the metadata and tells which
// fields and slots they filled.
SavedFileMetadata mergeExisting(const MatroskaFile& from, MediaMetadata& into);

// The trimmed title of the first untargeted level-60 tag (with an explicit
// TargetTypeValue) that is not an edition and has a non-blank "TITLE"; absent
// otherwise.
[[nodiscard]] std::optional<std::string> seasonTitle(const MatroskaFile& in);

// A blank title, "Season " and the number, or "Specials" for season 0, in any
// letter case after trimming white space and newlines.
[[nodiscard]] bool isDefaultSeasonName(std::string_view title, std::int64_t number);

} // namespace tessary::PlexNameParser

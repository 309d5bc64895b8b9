#pragma once

#include "EBML/MatroskaTag.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/Base64.hpp"

#include <array>
#include <string_view>
#include <vector>

// The system's own Matroska tag vocabulary: builds the tags a file's metadata
// becomes, merges them with the tags already in the file and encodes a Tags
// payload. Holds no state and touches no file.
namespace tessary::MatroskaTagCodec {

// The SimpleTag names the system writes and rewrites. A SimpleTag of the file whose
// upper-cased name is one of them is never carried over; "SCREENPLAY_BY" is owned
// but never written, so an old one goes on the next write.
inline constexpr std::array<std::string_view, 29> tessaryOwnedTagNames{
    "TITLE",    "SORT_WITH", "SUBTITLE", "PART_NUMBER",   "TOTAL_PARTS",    "SUMMARY",      "DESCRIPTION",
    "SYNOPSIS", "GENRE",     "DATE_RELEASED", "DATE",     "PRODUCTION_STUDIO", "CONTENT_TYPE", "LAW_RATING",
    "DIRECTOR", "WRITTEN_BY", "SCREENPLAY_BY", "PRODUCER", "ACTOR",          "TMDB",         "IMDB",
    "TVDB",     "BBC_PID",   "IMDBURL",  "TMDBURL",       "SHOW",           "SEASON_NUMBER", "EPISODE_SORT",
    "TESSARY_SYNOPSIS_SOURCE",
};

// Whether a SimpleTag name, compared upper-cased, is one of the owned names.
[[nodiscard]] bool isOwnedTagName(std::string_view name);

// The tags to write for the metadata, in order: the system's collection or series,
// edition or season, item and player-copy tags, the file's untargeted foreign
// SimpleTags and the preserved custom tags moved into the player copy, then the
// file's tags that target tracks, editions, chapters or attachments, unchanged.
// Never fails.
[[nodiscard]] std::vector<MatroskaTag> buildTags(const MediaMetadata& metadata,
                                                 const std::vector<MatroskaTag>& existingTags);

// The concatenated Tag elements; an empty list gives no bytes. A targeted tag read
// from a file goes back as its stored bytes. Throws MatroskaError::encodingError
// when a size cannot be encoded.
[[nodiscard]] Bytes encodeTagsPayload(const std::vector<MatroskaTag>& tags);

} // namespace tessary::MatroskaTagCodec

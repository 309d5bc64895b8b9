#pragma once

#include "Matroska/MatroskaTag.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// The system's own Matroska tag vocabulary: builds the tags a file's metadata
// becomes, merges them with the tags already in the file and encodes a Tags
// payload. Holds no state and touches no file.
namespace tessary::MatroskaTagCodec {

// The vocabulary's names, shared by the builders here and the reader of a file's
// tags (PlexNameParser::mergeExisting), so that what is written is what is read.
namespace TagName {
inline constexpr std::string_view title = "TITLE";
inline constexpr std::string_view sortWith = "SORT_WITH";
inline constexpr std::string_view subtitle = "SUBTITLE";
inline constexpr std::string_view partNumber = "PART_NUMBER";
inline constexpr std::string_view totalParts = "TOTAL_PARTS";
inline constexpr std::string_view summary = "SUMMARY";
inline constexpr std::string_view description = "DESCRIPTION";
inline constexpr std::string_view synopsis = "SYNOPSIS";
inline constexpr std::string_view genre = "GENRE";
inline constexpr std::string_view dateReleased = "DATE_RELEASED";
inline constexpr std::string_view date = "DATE";
inline constexpr std::string_view productionStudio = "PRODUCTION_STUDIO";
inline constexpr std::string_view contentType = "CONTENT_TYPE";
inline constexpr std::string_view lawRating = "LAW_RATING";
inline constexpr std::string_view director = "DIRECTOR";
inline constexpr std::string_view writtenBy = "WRITTEN_BY";
inline constexpr std::string_view screenplayBy = "SCREENPLAY_BY";
inline constexpr std::string_view producer = "PRODUCER";
inline constexpr std::string_view actor = "ACTOR";
inline constexpr std::string_view tmdb = "TMDB";
inline constexpr std::string_view imdb = "IMDB";
inline constexpr std::string_view tvdb = "TVDB";
inline constexpr std::string_view bbcPID = "BBC_PID";
inline constexpr std::string_view imdbURL = "IMDBURL";
inline constexpr std::string_view tmdbURL = "TMDBURL";
inline constexpr std::string_view show = "SHOW";
inline constexpr std::string_view seasonNumber = "SEASON_NUMBER";
inline constexpr std::string_view episodeSort = "EPISODE_SORT";
inline constexpr std::string_view synopsisSource = "TESSARY_SYNOPSIS_SOURCE";
// Not owned: a comment of the file's own is carried over, and the nested
// names exist only under "LAW_RATING" and "ACTOR".
inline constexpr std::string_view comment = "COMMENT";
inline constexpr std::string_view country = "COUNTRY";
inline constexpr std::string_view character = "CHARACTER";
} // namespace TagName

// The TargetTypeValues and TargetTypes of the system's blocks.
inline constexpr std::uint64_t collectionLevel = 70; // a collection or series
inline constexpr std::uint64_t seasonLevel = 60;     // a film's edition or a season
inline constexpr std::uint64_t itemLevel = 50;       // the item itself and its player copy
namespace TargetTypeName {
inline constexpr std::string_view collection = "COLLECTION";
inline constexpr std::string_view edition = "EDITION";
inline constexpr std::string_view season = "SEASON";
inline constexpr std::string_view movie = "MOVIE";
inline constexpr std::string_view episode = "EPISODE";
} // namespace TargetTypeName

// The SimpleTag names the system writes and rewrites. A SimpleTag of the file whose
// upper-cased name is one of them is never carried over; "SCREENPLAY_BY" is owned
// but never written, so an old one goes on the next write.
inline constexpr std::array<std::string_view, 29> tessaryOwnedTagNames{
    TagName::title,        TagName::sortWith,    TagName::subtitle,    TagName::partNumber,
    TagName::totalParts,   TagName::summary,     TagName::description, TagName::synopsis,
    TagName::genre,        TagName::dateReleased, TagName::date,       TagName::productionStudio,
    TagName::contentType,  TagName::lawRating,   TagName::director,    TagName::writtenBy,
    TagName::screenplayBy, TagName::producer,    TagName::actor,       TagName::tmdb,
    TagName::imdb,         TagName::tvdb,        TagName::bbcPID,      TagName::imdbURL,
    TagName::tmdbURL,      TagName::show,        TagName::seasonNumber, TagName::episodeSort,
    TagName::synopsisSource,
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

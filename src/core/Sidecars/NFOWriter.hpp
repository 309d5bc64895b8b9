#pragma once

#include "Model/CastMember.hpp"
#include "Model/CollectionMetadata.hpp"
#include "Model/ExternalIDs.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/SeasonMetadata.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The NFO documents media-library players read beside a video: film, episode,
// series and season. Each is UTF-8 text without a byte-order mark, the XML
// declaration on its first line, children indented by two spaces, every line
// ended by a line feed. A release date goes into premiered or aired only when it
// is known to a day its month has; year (film, series, season) carries any
// date's year.
// Nothing here touches the file system or fails.
namespace tessary::NFOWriter {

// Written inside a comment of the root when the cast order was arranged by hand;
// the NFO reader recognises a hand-arranged cast by it.
inline constexpr std::string_view castArrangedMarker = "Tessary: cast arranged by hand, kept as it is";

// The film document (root movie); edition comes from the film kind.
[[nodiscard]] std::string movieNFOXML(const MediaMetadata& metadata, const std::optional<std::string>& edition);
// The episode document (root episodedetails).
[[nodiscard]] std::string episodeNFOXML(const MediaMetadata& metadata);
// The series document (root tvshow). seasons and seasonPlots overlay the series'
// own names and synopses by season number; cast stands in when the series has none.
[[nodiscard]] std::string tvShowNFOXML(const CollectionMetadata& series, const std::map<std::int64_t, std::string>& seasons,
                                       const std::map<std::int64_t, std::string>& seasonPlots,
                                       const std::vector<CastMember>& cast);
// The season document (root season).
[[nodiscard]] std::string seasonNFOXML(const SeasonMetadata& season);
// The film document with the kind's own edition, the episode document, or
// absent for a TV alternate cut and an extra.
[[nodiscard]] std::optional<std::string> itemNFOXML(const MediaMetadata& metadata);

// Replaces & < > " and ' by their entities, one code point at a time, and drops
// the characters XML 1.0 does not allow (C0 controls other than TAB, LF and CR,
// U+FFFE and U+FFFF). Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string escapeXML(std::string_view text);

// The identifiers that belong to the episode itself rather than to its series.
[[nodiscard]] ExternalIDs episodeOwnIDs(const MediaMetadata& metadata);

} // namespace tessary::NFOWriter

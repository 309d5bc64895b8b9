#pragma once

#include "Artwork/TMDBPicturePath.hpp"
#include "Model/ArtworkCandidate.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "TMDB/TMDBSharedRecords.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules that write TMDB data into a file's metadata.
namespace tessary::TMDBMetadataMapper {

// The pictures of one answer offered for a slot, in TMDB's order, unfiltered
// (ArtworkRanker decides later): poster from posters; fanart and landscape from
// stills when the block has any, else from backdrops; clearlogo from logos; no
// list for the other slots. Each file path counts once (its first picture); a
// path that is empty once one leading "/" is dropped gives nothing. Identifiers
// are "tmdb:" + the slot's raw value + ":" + the path as TMDB gave it; addresses
// are the original-size picture. When no candidate results, a fallback path (the
// answer's own poster, backdrop or still), trimmed, gives the one candidate,
// 1000 x 1500 for a poster and 1280 x 720 otherwise, without language or votes.
[[nodiscard]] std::vector<ArtworkCandidate> artworkCandidates(const std::optional<TMDBImagesBlock>& images,
                                                              ArtworkSlotKind slot,
                                                              std::optional<std::string_view> fallbackPath);

// An episode's stills as landscape candidates with identifiers "tmdb:still:" +
// the path, by the same rules, without a fallback.
[[nodiscard]] std::vector<ArtworkCandidate> artworkCandidates(const std::optional<std::vector<TMDBImageItem>>& stills);

// The TMDB file path of a picture address (see tmdbPicturePath).
[[nodiscard]] inline std::optional<std::string> tmdbFilePath(std::string_view url) { return tmdbPicturePath(url); }

} // namespace tessary::TMDBMetadataMapper

#pragma once

#include "Artwork/TMDBPicturePath.hpp"
#include "Model/ArtworkCandidate.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/CastMember.hpp"
#include "Model/ContentRating.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/MetadataFieldKey.hpp"
#include "Model/SeasonMetadata.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBEnglishSynopses.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"
#include "TMDB/TMDBSharedRecords.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The rules that write TMDB answers into a file's metadata. A field whose key is
// in the edited set is never written; otherwise a usable TMDB value replaces it,
// and a missing one leaves it alone, unless the file named another TMDB title
// before the write (a match change), which clears it. Pure functions on values:
// no I/O, safe on any thread.
namespace tessary::TMDBMetadataMapper {

using EditedFields = std::set<MetadataFieldKey>;

// Crew jobs that make a writer.
[[nodiscard]] const std::set<std::string>& writerJobs();
// The release types searched, in this order, for a film's age rating.
inline constexpr std::array<std::int64_t, 6> filmCertificationTypePriority{3, 4, 5, 6, 1, 2};
// The most members a series cast takes from the aggregate credits.
inline constexpr std::size_t seriesCastLimit = 50;

// ---- Rules shared by every write

// A TMDB text trimmed of white space and newlines; absent when nothing is left.
[[nodiscard]] std::optional<std::string> nonEmpty(const std::optional<std::string>& text);
// The file's own title when it differs from the TMDB title only in letter case,
// so that its capitalisation survives; otherwise the TMDB title.
[[nodiscard]] std::string resolveCasePreservingTitle(const std::optional<std::string>& fileTitle,
                                                     const std::string& sourceTitle);
// Trimmed, blanks dropped, the first spelling of each name (ignoring letter case) kept.
[[nodiscard]] std::vector<std::string> uniqueNames(const std::vector<std::string>& names);
[[nodiscard]] CastMember mapCastMember(const TMDBCastItem& item);
// Gives a hand-edited cast member without picture the address of the same-named
// fresh member; names, roles and order stay as the user left them.
void fillMissingCastPhotos(std::vector<CastMember>& cast, const std::vector<CastMember>& from);
// Puts the TMDB synopsis candidate in place of the earlier one (or at the end),
// and makes it the active choice unless the summary was edited by hand.
void upsertTMDBSynopsis(const std::string& text, MediaMetadata& into, bool summaryWasHandEdited);
// On a match change: the old title's TMDB candidates go, and, unless the summary
// was edited by hand, the composed synopsis with them.
void clearOnlineSynopses(MediaMetadata& in, bool summaryWasHandEdited);
[[nodiscard]] std::optional<ContentRating> extractFilmContentRating(const std::optional<TMDBReleaseDatesBlock>& from,
                                                                    std::string_view preferredCountry);
// Whether the file's own TMDB identifier names another film. Also used by the
// lookup to decide whether online pictures go.
[[nodiscard]] bool isFilmMatchChange(std::int64_t to, const MediaMetadata& in);

// ---- Films

void applyFilm(const TMDBMovieDetail& movie, const std::optional<TMDBCollectionDetail>& collection,
               std::string_view ratingCountry, MediaMetadata& into, const EditedFields& editedFields,
               const std::optional<std::string>& fileNameTitle);
// Ties a film extra to its parent film; changes nothing for any other kind.
void applyExtraParentFilm(const TMDBMovieDetail& movie, const std::optional<TMDBCollectionDetail>& collection,
                          MediaMetadata& into, const EditedFields& editedFields);

// ---- Series, seasons and episodes

void applyEpisode(const TMDBSeriesDetail& series, const TMDBSeasonDetail& season, const TMDBEpisodeDetail& episode,
                  std::string_view ratingCountry, MediaMetadata& into, const EditedFields& editedFields,
                  const std::optional<std::string>& fileNameSeriesTitle,
                  const std::optional<std::string>& fileNameEpisodeTitle);
// replaceExisting clears the fields TMDB has no value for.
void applySeason(const TMDBSeasonDetail& season, MediaMetadata& into, const EditedFields& editedFields,
                 bool replaceExisting);
[[nodiscard]] std::vector<CastMember> seriesCast(const TMDBSeriesDetail& of);
[[nodiscard]] std::optional<ContentRating> extractSeriesContentRating(
    const std::optional<TMDBContentRatingsBlock>& from, std::string_view preferredCountry);
[[nodiscard]] bool isBBCNetworkName(std::string_view name);
[[nodiscard]] bool isBBCSeries(const TMDBSeriesDetail& series);
// Whether the file's series level names another TMDB series.
[[nodiscard]] bool isSeriesMatchChange(std::int64_t to, const MediaMetadata& in);
// A series change, or the file's own identifier names another episode.
[[nodiscard]] bool isEpisodeMatchChange(std::int64_t seriesID, std::int64_t episodeID, const MediaMetadata& in);

// Writes the show a TV extra belongs to into its parent reference, series and
// season levels; changes nothing for any other kind.
void applyExtraParentTV(const TMDBSeriesDetail& series, const std::optional<TMDBSeasonDetail>& season,
                        const std::optional<TMDBEpisodeDetail>& episode, MediaMetadata& into,
                        const EditedFields& editedFields);
// After a hand-chosen episode: the season and episode numbers of the file's own
// name come back, so the file keeps its place while it takes the episode's data.
void keepFilePlace(const PlexNameParser::EpisodePlace& place, const std::optional<TMDBSeasonDetail>& placeSeason,
                   const std::optional<SeasonMetadata>& seasonBeforeMatch, MediaMetadata& into,
                   const EditedFields& editedFields);

// ---- English synopsis fallback

inline constexpr std::string_view englishSynopsisLanguage = "en-US";
inline constexpr std::string_view englishSynopsisLabel = "English";

// The levels whose synopsis is blank, not protected, and so want the English text;
// none when the metadata language is English.
[[nodiscard]] SynopsisLevels synopsesWantingEnglish(const MediaMetadata& in, const EditedFields& editedFields,
                                                    std::string_view language);
// Fills each level that is still blank and not protected with its English text.
void fillEnglishSynopses(const TMDBEnglishSynopses& synopses, MediaMetadata& into, const EditedFields& editedFields);

// ---- Artwork candidates

// The pictures of one answer offered for a slot, in TMDB's order, unfiltered
// (ArtworkRanker decides later): poster from posters; fanart and landscape from
// stills when the block has any, else from backdrops; clearlogo from logos; no
// list for the other slots. Each file path counts once (its first picture); a
// path that TMDBClient::imageURL makes no address of (empty once one leading "/"
// is dropped, or holding a further "/") gives nothing. Identifiers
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

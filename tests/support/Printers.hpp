#pragma once

#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkProcessor.hpp"
#include "Chapters/ChapterImporter.hpp"
#include "EBML/BytePatch.hpp"
#include "EBML/ByteRange.hpp"
#include "Matroska/MatroskaChapters.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/ArtworkCandidate.hpp"
#include "Model/KeyedCoding.hpp"
#include "Model/TagWriteProgress.hpp"
#include "Network/HTTPRequest.hpp"
#include "Network/HTTPResponse.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Plex/PlexError.hpp"
#include "Plex/PlexExtraLocator.hpp"
#include "Plex/PlexExtraOwner.hpp"
#include "Plex/PlexFoundServer.hpp"
#include "Plex/PlexItem.hpp"
#include "Plex/PlexLibrary.hpp"
#include "Plex/PlexMatchCandidate.hpp"
#include "Plex/PlexPaths.hpp"
#include "Plex/PlexServerInfo.hpp"
#include "SafeWrite/RecoveredJournalSummary.hpp"
#include "Sidecars/LocalNFOSynopses.hpp"
#include "Skip/SkipChapterPlanner.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"
#include "TMDB/TMDBSharedRecords.hpp"
#include "Tagging/TagWritePreview.hpp"

#include <ostream>

// How GoogleTest prints the core's values in failure messages, all in one place:
// model records through their keyed form, so that a failed comparison shows
// every field by name, and the records without one field by field.
namespace tessary {

template <typename T>
    requires requires(const T& value) { encodeKeyed(value); }
void PrintTo(const T& value, std::ostream* os) {
    *os << KeyedCoding::encode(value).dump(1);
}

void PrintTo(const ImageDimensions& dimensions, std::ostream* os);
void PrintTo(const PixelCropRect& rect, std::ostream* os);
void PrintTo(const ViewRect& rect, std::ostream* os);
void PrintTo(const TagWriteProgress& progress, std::ostream* os);

void PrintTo(const ByteRange& range, std::ostream* os);
void PrintTo(const BytePatch& patch, std::ostream* os);
void PrintTo(const RecoveredJournalSummary& summary, std::ostream* os);

void PrintTo(const ChapterAtom& atom, std::ostream* os);
void PrintTo(const ChapterEdition& edition, std::ostream* os);
void PrintTo(const ChapterImportReport& report, std::ostream* os);
void PrintTo(const SkipChapterPlan& plan, std::ostream* os);
void PrintTo(const LocalNFOSynopses& found, std::ostream* os);

void PrintTo(const ArtworkCandidate& candidate, std::ostream* os);

void PrintTo(const FieldChangePreview& row, std::ostream* os);

// TMDB answer records, field by field (they have no keyed form).
void PrintTo(const TMDBCastItem& value, std::ostream* os);
void PrintTo(const TMDBCrewItem& value, std::ostream* os);
void PrintTo(const TMDBCredits& value, std::ostream* os);
void PrintTo(const TMDBAggregateCastItem::Role& value, std::ostream* os);
void PrintTo(const TMDBAggregateCastItem& value, std::ostream* os);
void PrintTo(const TMDBAggregateCredits& value, std::ostream* os);
void PrintTo(const TMDBExternalIDs& value, std::ostream* os);
void PrintTo(const TMDBImageItem& value, std::ostream* os);
void PrintTo(const TMDBImagesBlock& value, std::ostream* os);
void PrintTo(const TMDBGenre& value, std::ostream* os);
void PrintTo(const TMDBProductionCompany& value, std::ostream* os);
void PrintTo(const TMDBProductionCountry& value, std::ostream* os);
void PrintTo(const TMDBCollectionRef& value, std::ostream* os);
void PrintTo(const TMDBReleaseDateEntry& value, std::ostream* os);
void PrintTo(const TMDBReleaseDatesCountry& value, std::ostream* os);
void PrintTo(const TMDBReleaseDatesBlock& value, std::ostream* os);
void PrintTo(const TMDBMovieDetail& value, std::ostream* os);
void PrintTo(const TMDBCollectionPart& value, std::ostream* os);
void PrintTo(const TMDBCollectionDetail& value, std::ostream* os);
void PrintTo(const TMDBMovieSearchItem& value, std::ostream* os);
void PrintTo(const TMDBMovieSearchResponse& value, std::ostream* os);
void PrintTo(const TMDBNetwork& value, std::ostream* os);
void PrintTo(const TMDBSeasonSummary& value, std::ostream* os);
void PrintTo(const TMDBContentRatingEntry& value, std::ostream* os);
void PrintTo(const TMDBContentRatingsBlock& value, std::ostream* os);
void PrintTo(const TMDBSeriesDetail& value, std::ostream* os);
void PrintTo(const TMDBEpisodeDetail& value, std::ostream* os);
void PrintTo(const TMDBSeasonDetail& value, std::ostream* os);
void PrintTo(const TMDBEpisodeImagesResponse& value, std::ostream* os);
void PrintTo(const TMDBTVSearchItem& value, std::ostream* os);
void PrintTo(const TMDBTVSearchResponse& value, std::ostream* os);
void PrintTo(const TMDBFindResponse& value, std::ostream* os);
// Its sentence and its technical line, which tell the cases and payloads apart.
void PrintTo(const TMDBError& error, std::ostream* os);

// Plex records, field by field.
void PrintTo(const PlexItem& value, std::ostream* os);
void PrintTo(const PlexLibrary& value, std::ostream* os);
void PrintTo(const PlexServerInfo& value, std::ostream* os);
void PrintTo(const PlexMatchCandidate& value, std::ostream* os);
void PrintTo(const PlexFoundServer& value, std::ostream* os);
void PrintTo(const PlexExtraOwner& value, std::ostream* os);
void PrintTo(const PlexExtraTarget& value, std::ostream* os);
void PrintTo(const PlexError& error, std::ostream* os);

namespace PlexPaths {
void PrintTo(const ServerLocation& value, std::ostream* os);
} // namespace PlexPaths

void PrintTo(const HTTPRequest& request, std::ostream* os);
void PrintTo(const HTTPResponse& response, std::ostream* os);

namespace ChapterImporter {
void PrintTo(const PlannedRename& rename, std::ostream* os);
} // namespace ChapterImporter

namespace MatroskaParser {
void PrintTo(const ChildSlice& slice, std::ostream* os);
} // namespace MatroskaParser

namespace PlexNameParser {
void PrintTo(const NameTokens& tokens, std::ostream* os);
} // namespace PlexNameParser

} // namespace tessary

/*
 * Matches one file to a film the user picked and returns the finished lookup result. The film is
 * fetched first and a failure there is thrown; its collection is optional. A copy of the file's
 * metadata then takes TMDB's fields and English synopses, loses the former film's online pictures
 * if the film changed, and gets new pictures on request. Local files are merged last, just before
 * the match info is drawn from the result.
 */
#include "Lookup/TMDBMatcherBatch.hpp"

#include "Artwork/LocalArtworkFinder.hpp"
#include "Lookup/TMDBMatcherInternal.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <exception>
#include <memory>

namespace tessary {

namespace {

// The film's collection, or none when it has none or it cannot be fetched: the
// film is matched all the same, named in the collection its reference gives.
std::optional<TMDBCollectionDetail> manualCollection(TMDBClient& client, const TMDBMovieDetail& movie,
                                                     std::string_view language, std::stop_token stop) {
    // A film without a collection costs no second request.
    if (!movie.belongsToCollection) return std::nullopt;
    try {
        return client.fetchCollection(movie.belongsToCollection->id, language, false, std::move(stop));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

LookupFileResult TMDBMatcher::applyManualFilmMatch(std::int64_t tmdbID, const LookupFileInput& input,
                                                   std::string_view language, std::string_view ratingCountry,
                                                   bool fetchArtworkBytes, LocalArtworkFinder* localFinder,
                                                   std::stop_token stop) {
    const auto movie = client_.fetchMovie(tmdbID, language, false, stop);
    const auto collection = manualCollection(client_, movie, language, stop);
    const auto fileNameTitle = PlexNameParser::parse(input.url).item.title;
    // Has to be asked of the input's metadata, as applyFilm writes the new match into the copy.
    const bool matchChanged = TMDBMetadataMapper::isFilmMatchChange(movie.id, input.metadata);

    MediaMetadata metadata = input.metadata;
    TMDBMetadataMapper::applyFilm(movie, collection, ratingCountry, metadata, input.editedFields, fileNameTitle);
    EnglishSynopsisMemo memo;
    fillEnglishFilmSynopses(metadata, input.editedFields, movie, collection, language, false, memo, stop, nullptr);
    // Runs before new pictures are put in, and also when none are fetched, so a changed match does
    // not keep the old film's artwork.
    if (matchChanged) clearOnlineFilmArtwork(metadata, input.editedArtworkSlots);
    auto bundle = buildFilmArtworkBundle(movie, language);
    if (fetchArtworkBytes) populateFilmArtwork(bundle, metadata, input.editedArtworkSlots, stop);

    // Outlives the branch because localFinder may point to it during the merge.
    std::unique_ptr<LocalArtworkFinder> ownFinder;
    if (!localFinder) {
        ownFinder = std::make_unique<LocalArtworkFinder>(std::make_shared<LocalFileAccessGateway>());
        localFinder = ownFinder.get();
    }
    TMDBMatcherBatch::mergeLocal(input, metadata, *localFinder);

    // Reads the metadata, so it comes before the move into the result.
    auto info = TMDBMatcherBatch::filmMatchInfo(MatchMethod::manual, movie, collection, metadata);
    return LookupFileResult{.id = input.id,
                            .status = MatchStatus::matched(std::move(info)),
                            .metadata = std::move(metadata),
                            .artworkCandidates = std::move(bundle)};
}

} // namespace tessary

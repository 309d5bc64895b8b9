/*
 * Forwards each lookup to the matcher with its arguments in the same order, and hands back its
 * result or exception unchanged. No call keeps state here, so caching, matching and cancellation
 * are left to the matcher.
 */
#include "model/LookupEngine.hpp"

#include "Lookup/TMDBMatcher.hpp"

namespace tessary {

std::vector<LookupFileResult> MatcherLookupEngine::lookupBatch(const std::vector<LookupFileInput>& inputs,
                                                               std::string_view language,
                                                               std::string_view ratingCountry, bool fetchArtworkBytes,
                                                               bool bypassCache, std::stop_token stop) {
    // The stop token arrives by value and is moved on, which spares a second copy of its shared
    // state; it must not be used here afterwards.
    return matcher_.lookupBatch(inputs, language, ratingCountry, fetchArtworkBytes, bypassCache, std::move(stop));
}

LookupFileResult MatcherLookupEngine::applyManualFilmMatch(std::int64_t tmdbID, const LookupFileInput& input,
                                                           std::string_view language, std::string_view ratingCountry,
                                                           bool fetchArtworkBytes, LocalArtworkFinder* localFinder,
                                                           std::stop_token stop) {
    // The finder pointer is passed on as it came, null included, with no check at this level.
    return matcher_.applyManualFilmMatch(tmdbID, input, language, ratingCountry, fetchArtworkBytes, localFinder,
                                         std::move(stop));
}

LookupFileResult MatcherLookupEngine::applyManualEpisodeMatch(std::int64_t seriesID, std::int64_t seasonNumber,
                                                              std::int64_t episodeNumber,
                                                              const LookupFileInput& input, std::string_view language,
                                                              std::string_view ratingCountry, bool fetchArtworkBytes,
                                                              LocalArtworkFinder* localFinder, std::stop_token stop) {
    // Series, season and episode share one integer type, so the compiler would not notice two of
    // them swapped; their order has to match the matcher's parameters.
    return matcher_.applyManualEpisodeMatch(seriesID, seasonNumber, episodeNumber, input, language, ratingCountry,
                                            fetchArtworkBytes, localFinder, std::move(stop));
}

} // namespace tessary

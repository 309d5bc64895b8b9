/*
 * Parses an answer body as strict JSON into the record type asked for and reports a body that does
 * not fit as TMDBError::invalidResponse. The template is defined here and not in the header, so
 * other source files can use it only for the types instantiated at the end.
 */
#include "Platform/JSON.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"
#include "TMDB/TMDBSharedRecords.hpp"

#include <string_view>

namespace tessary {

template <typename Answer>
Answer TMDBClient::decode(ByteView body) {
    // A view over the caller's bytes, with no copy made, so the body must stay alive until the
    // parse returns.
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    try {
        return JSON::decode<Answer>(text);
    } catch (const JSONError& error) {
        throw TMDBError::invalidResponse("Decode failed: " + error.errorDescription());
    }
}

// A further answer type needs its own line here, or its callers fail to link.
template TMDBMovieDetail TMDBClient::decode<TMDBMovieDetail>(ByteView);
template TMDBCollectionDetail TMDBClient::decode<TMDBCollectionDetail>(ByteView);
template TMDBMovieSearchResponse TMDBClient::decode<TMDBMovieSearchResponse>(ByteView);
template TMDBSeriesDetail TMDBClient::decode<TMDBSeriesDetail>(ByteView);
template TMDBSeasonDetail TMDBClient::decode<TMDBSeasonDetail>(ByteView);
template TMDBEpisodeImagesResponse TMDBClient::decode<TMDBEpisodeImagesResponse>(ByteView);
template TMDBTVSearchResponse TMDBClient::decode<TMDBTVSearchResponse>(ByteView);
template TMDBFindResponse TMDBClient::decode<TMDBFindResponse>(ByteView);
template TMDBImagesBlock TMDBClient::decode<TMDBImagesBlock>(ByteView);

} // namespace tessary

#include "SkipDB/SkipQuery.hpp"

#include "SkipDB/SkipDBClient.hpp"

namespace tessary {

namespace {

bool filled(const std::optional<std::string>& text) noexcept { return text && !text->empty(); }

std::unexpected<SkipQueryProblem> problem(std::string_view reason) {
    return std::unexpected(SkipQueryProblem(std::string(reason)));
}

} // namespace

std::expected<SkipQuery, SkipQueryProblem> SkipQuery::make(const MediaMetadata& metadata,
                                                           std::optional<double> durationSeconds) {
    // Not above 0 also catches NaN; the length must also give whole milliseconds,
    // or neither the key nor the request could be formed.
    if (!durationSeconds || !(*durationSeconds > 0) || !SkipDBClient::wholeMilliseconds(*durationSeconds)) {
        return problem(SkipQueryProblem::unknownLength);
    }
    if (metadata.kind.isTVAlternateCut() || metadata.kind.isExtra()) return problem(SkipQueryProblem::notFilmOrEpisode);
    if (metadata.kind.isEpisode()) {
        // Always the series' identifier: SkipDB knows episodes by their show.
        const bool matched = metadata.collection && filled(metadata.collection->externalIDs.imdb) &&
                             metadata.season && metadata.item.episodeNumber;
        if (!matched) return problem(SkipQueryProblem::episodeNeedsMatch);
        return SkipQuery{.imdbID = *metadata.collection->externalIDs.imdb,
                         .season = metadata.season->number,
                         .episode = metadata.item.episodeNumber,
                         .durationSeconds = *durationSeconds};
    }
    if (!filled(metadata.externalIDs.imdb)) return problem(SkipQueryProblem::filmNeedsMatch);
    return SkipQuery{.imdbID = *metadata.externalIDs.imdb, .durationSeconds = *durationSeconds};
}

std::string SkipQuery::key() const { return SkipDBClient::cacheKey(imdbID, season, episode, durationSeconds); }

} // namespace tessary

/*
 * Supplies English synopses where TMDB's text in the lookup language is blank. Both fill methods
 * ask the mapper which levels want English, request the English detail only for those whose TMDB
 * overview is blank, and hand the gathered texts back to the mapper to write. Answers are kept in
 * the caller's memo, so files that share a film, season, series or collection share one request. A
 * failed request leaves its text absent and does not reach the caller.
 */
#include "Lookup/TMDBMatcher.hpp"

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/Text.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBEnglishSynopses.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <exception>
#include <fmt/format.h>

namespace tessary {

namespace {

using TMDBMetadataMapper::englishSynopsisLanguage;

// A text of nothing but spaces and line breaks counts as blank, the same as an absent one.
bool blankAfterTrimming(const std::optional<std::string>& text) {
    return !text || Text::trimmingWhitespaceAndNewlines(*text).empty();
}

// The memo's text under the key, asked for once: a failure of any kind, a stop
// included, is remembered as absent and never thrown.
template <typename Fetch>
std::optional<std::string> englishText(const std::string& key, std::map<std::string, std::optional<std::string>>& texts,
                                       Fetch&& fetch) {
    // A hit may hold an absent text, from an earlier failure or an empty answer; it is returned as
    // it is, without another request.
    if (const auto found = texts.find(key); found != texts.end()) return found->second;
    std::optional<std::string> text;
    try {
        text = fetch();
    } catch (const std::exception&) {
        text = std::nullopt;
    }
    texts.emplace(key, text);
    return text;
}

} // namespace

// Returns a reference into the memo, so the memo must outlive its use. A season that could not be
// fetched is stored as absent and not asked for again.
const std::optional<TMDBSeasonDetail>& TMDBMatcher::englishSeason(const TMDBSeriesDetail& series,
                                                                  std::int64_t seasonNumber, bool bypassCache,
                                                                  EnglishSynopsisMemo& memo, std::stop_token stop,
                                                                  TMDBFailedFollowUps* failedFollowUps) {
    // Season 3 of series 12 has the key 12#3.
    const auto key = fmt::format("{}#{}", series.id, seasonNumber);
    if (const auto found = memo.seasons.find(key); found != memo.seasons.end()) return found->second;
    std::optional<TMDBSeasonDetail> season;
    try {
        season = client_.fetchSeason(series.id, seasonNumber, englishSynopsisLanguage, series.isEndedOrCancelled(),
                                     bypassCache, std::move(stop), failedFollowUps);
    } catch (const std::exception&) {
        season = std::nullopt;
    }
    return memo.seasons.emplace(key, std::move(season)).first->second;
}

void TMDBMatcher::fillEnglishFilmSynopses(MediaMetadata& into, const FieldSet& editedFields,
                                          const TMDBMovieDetail& movie,
                                          const std::optional<TMDBCollectionDetail>& collection,
                                          std::string_view language, bool bypassCache, EnglishSynopsisMemo& memo,
                                          std::stop_token stop, TMDBFailedFollowUps* failedFollowUps) {
    const auto wanted = TMDBMetadataMapper::synopsesWantingEnglish(into, editedFields, language);
    // Leaves before any request when no level wants English.
    if (wanted.isEmpty()) return;
    TMDBEnglishSynopses english;
    if (wanted.contains(SynopsisLevels::item) && blankAfterTrimming(movie.overview)) {
        // Films, collections and series share one map of texts, so the prefix keeps equal ids
        // apart: movie#5 is not collection#5.
        english.item = englishText(fmt::format("movie#{}", movie.id), memo.texts, [&] {
            return client_.fetchMovie(movie.id, englishSynopsisLanguage, bypassCache, stop, failedFollowUps).overview;
        });
    }
    // A collection whose detail is absent counts as having no text, so English is still asked for,
    // by the id the film itself carries.
    const bool collectionHasText = collection && !blankAfterTrimming(collection->overview);
    if (wanted.contains(SynopsisLevels::collection) && movie.belongsToCollection && !collectionHasText) {
        const auto id = movie.belongsToCollection->id;
        english.collection = englishText(fmt::format("collection#{}", id), memo.texts, [&] {
            return client_.fetchCollection(id, englishSynopsisLanguage, bypassCache, stop, failedFollowUps).overview;
        });
    }
    // Levels that were not asked for, or whose request failed, are still absent in `english` here.
    TMDBMetadataMapper::fillEnglishSynopses(english, into, editedFields);
}

void TMDBMatcher::fillEnglishEpisodeSynopses(MediaMetadata& into, const FieldSet& editedFields,
                                             const TMDBSeriesDetail& series, const TMDBSeasonDetail& season,
                                             const TMDBEpisodeDetail& episode,
                                             const std::optional<TMDBSeasonDetail>& placeSeason,
                                             std::string_view language, bool bypassCache, EnglishSynopsisMemo& memo,
                                             std::stop_token stop, TMDBFailedFollowUps* failedFollowUps) {
    const auto wanted = TMDBMetadataMapper::synopsesWantingEnglish(into, editedFields, language);
    if (wanted.isEmpty()) return;
    TMDBEnglishSynopses english;
    if (wanted.contains(SynopsisLevels::item) && blankAfterTrimming(episode.overview)) {
        // The episode is found by its TMDB id: its number may differ in English.
        const auto& englishSeasonDetail =
            englishSeason(series, season.seasonNumber, bypassCache, memo, stop, failedFollowUps);
        // A failed request or a season without an episode list leaves the item text absent.
        if (englishSeasonDetail && englishSeasonDetail->episodes) {
            for (const auto& entry : *englishSeasonDetail->episodes) {
                if (entry.id == episode.id) {
                    english.item = entry.overview;
                    break;
                }
            }
        }
    }
    if (wanted.contains(SynopsisLevels::season) && into.season) {
        const auto number = into.season->number;
        // The overview to test is that of the season the metadata names, which need not be the one
        // the episode was found in. With an episode from season 0 and metadata at season 3,
        // `placeSeason` is used if it is season 3. If neither fits, there is no overview to test
        // and nothing is requested.
        const TMDBSeasonDetail* holder = season.seasonNumber == number ? &season : nullptr;
        if (!holder && placeSeason && placeSeason->seasonNumber == number) holder = &*placeSeason;
        if (holder && blankAfterTrimming(holder->overview)) {
            // When this is also the episode's season, the item step may have fetched it already,
            // and the memo answers without a second request.
            const auto& englishSeasonDetail = englishSeason(series, number, bypassCache, memo, stop, failedFollowUps);
            if (englishSeasonDetail) english.season = englishSeasonDetail->overview;
        }
    }
    // For an episode the collection level is the series, so its text comes from the series
    // overview.
    if (wanted.contains(SynopsisLevels::collection) && blankAfterTrimming(series.overview)) {
        english.collection = englishText(fmt::format("series#{}", series.id), memo.texts, [&] {
            return client_.fetchSeries(series.id, englishSynopsisLanguage, bypassCache, stop, failedFollowUps).overview;
        });
    }
    TMDBMetadataMapper::fillEnglishSynopses(english, into, editedFields);
}

} // namespace tessary

/*
 * Looks up the episode files of a batch. Files with the same group key share one series outcome;
 * for a matched series the season is taken from the batch's map or fetched, and the episode is
 * picked by the file's number. A title in the file name that disagrees with TMDB's turns the
 * result into a suggestion, and a number TMDB lacks leads to a search of the Specials by title.
 * Otherwise the metadata, English texts and artwork are filled in that order and a match is
 * recorded. Unless something throws, a file leaves with exactly one recorded result.
 */
#include "Lookup/TMDBMatcherBatch.hpp"

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <exception>
#include <fmt/format.h>

namespace tessary {

namespace {

using TMDBMatcherDetail::dateYear;
using TMDBMatcherDetail::quoted;

// The first episode of the season, in TMDB's order, that passes the test.
template <typename Test>
const TMDBEpisodeDetail* firstEpisode(const TMDBSeasonDetail& season, Test&& test) {
    // The pointer returned reaches into `season` and is good only while that season lives. A
    // season without an episode list gives null, just as one where nothing passes the test.
    if (!season.episodes) return nullptr;
    for (const auto& episode : *season.episodes) {
        if (test(episode)) return &episode;
    }
    return nullptr;
}

const TMDBEpisodeDetail* episodeNumbered(const TMDBSeasonDetail& season, std::int64_t number) {
    return firstEpisode(season, [number](const TMDBEpisodeDetail& episode) { return episode.episodeNumber == number; });
}

// Titles are compared by the normalizer's rule, not character by character; if several episodes
// pass, the first in the list is taken.
const TMDBEpisodeDetail* episodeTitled(const TMDBSeasonDetail& season, const std::string& title) {
    return firstEpisode(season, [&title](const TMDBEpisodeDetail& episode) {
        return TMDBTitleNormalizer::episodeTitlesEqual(title, episode.name);
    });
}

// An episode of the series offered for the user's confirmation.
CheckMatchSuggestion episodeSuggestion(std::string reason, const TMDBSeriesDetail& series,
                                       const TMDBSeasonDetail& season, const TMDBEpisodeDetail& episode,
                                       std::int64_t seasonNumber) {
    // Name, year and poster are the series', while the overview is the episode's. The episode
    // number is that of the episode offered, which can differ from the file's, but the season
    // number is the caller's.
    return CheckMatchSuggestion{.reason = std::move(reason),
                                .isFilm = false,
                                .suggestedTMDBID = series.id,
                                .suggestedTitle = series.name,
                                .suggestedYear = dateYear(series.firstAirDate),
                                .suggestedOverview = episode.overview,
                                .suggestedPosterPath = series.posterPath,
                                .suggestedSeasonNumber = seasonNumber,
                                .suggestedEpisodeNumber = episode.episodeNumber,
                                .suggestedEpisodeTitle = TMDBTitleNormalizer::tidiedEpisodeTitle(episode.name),
                                .candidates = {},
                                .previewFilm = std::nullopt,
                                .previewSeries = series,
                                .previewSeason = season,
                                .previewEpisode = episode};
}

// A suggestion when the episode title in the file name is not TMDB's for its
// number: the episode of that title in the same season, else the one numbered.
std::optional<CheckMatchSuggestion> titleDisagreement(const std::optional<std::string>& fileTitle,
                                                      const TMDBSeriesDetail& series, const TMDBSeasonDetail& season,
                                                      const TMDBEpisodeDetail& numbered, std::int64_t placeSeason,
                                                      std::int64_t placeEpisode) {
    // A file name without an explicit title has nothing to disagree with, so the number alone
    // decides.
    if (!fileTitle || TMDBTitleNormalizer::episodeTitlesEqual(*fileTitle, numbered.name)) return std::nullopt;
    const std::string seasonLabel = placeSeason == 0 ? "Specials" : fmt::format("Season {}", placeSeason);
    // No full stop: the sentence ends with the quoted title.
    auto reason = fmt::format("The file name says {}, but TMDB's {} episode {} is {}", quoted(*fileTitle),
                              seasonLabel, placeEpisode, quoted(TMDBTitleNormalizer::tidiedEpisodeTitle(numbered.name)));
    // Say the file is episode 4 with the title Harbour, and TMDB calls 4 Storm and 5 Harbour:
    // episode 5 is offered, while the reason still speaks of episode 4. If no episode of the
    // season has that title, episode 4 itself is offered.
    const auto* chosen = episodeTitled(season, *fileTitle);
    return episodeSuggestion(std::move(reason), series, season, chosen ? *chosen : numbered, placeSeason);
}

MatchStatus episodeNeedsMatch(std::string reason) {
    return MatchStatus::needsMatch(NeedsMatchInfo{.reason = std::move(reason), .candidates = {}});
}

} // namespace

std::string TMDBMatcher::missingEpisodeReason(std::int64_t seasonNumber, std::int64_t episodeNumber,
                                              std::string_view seriesName) {
    // Season 0 is worded as Specials, so season 0 and episode 3 read "Specials episode 3", and
    // season 2 reads "Season 2 episode 3".
    const std::string seasonText = seasonNumber == 0 ? "Specials" : fmt::format("Season {}", seasonNumber);
    return fmt::format("TMDB doesn't have {} episode {} of {}.", seasonText, episodeNumber, seriesName);
}

// Resolves the series once per group key and then settles this file. The outcome is kept whatever
// its kind, so a group that needs a check or a match gives the same answer to its other files
// without resolving again. If resolving throws, nothing is kept.
void TMDBMatcherBatch::tvFile(const LookupFileInput& input) {
    const auto key = TMDBMatcher::tvSeriesGroupKey(input);
    auto found = seriesOutcomes_.find(key);
    if (found == seriesOutcomes_.end()) {
        auto outcome =
            matcher_.resolveTVSeriesGroup(input, settings_.language, settings_.bypassCache, stop_, &failedFollowUps_);
        found = seriesOutcomes_.emplace(key, std::move(outcome)).first;
    }
    const auto& outcome = found->second;
    if (const auto* check = outcome.asCheckMatch()) {
        // The file's own metadata goes back unchanged, as no match has been settled.
        record(input, MatchStatus::checkMatch(*check), input.metadata);
        return;
    }
    if (const auto* needs = outcome.asNeedsMatch()) {
        record(input, MatchStatus::needsMatch(*needs), input.metadata);
        return;
    }
    // With the other two kinds ruled out above, the outcome must be a match; the dereference
    // relies on it.
    const auto& matched = *outcome.asMatched();
    // Further files of the group write the same series again, since the outcome for a key is
    // resolved only once.
    seriesDetails_.insert_or_assign(key, matched.series);
    matchedTVFile(input, matched);
}

const TMDBSeasonDetail* TMDBMatcherBatch::seasonOf(const TMDBSeriesDetail& series, std::int64_t seasonNumber) {
    // The key has the same form as in specialsOf, so season 0 of series 12 is 12#0 for both and a
    // fetched Specials season serves either.
    const auto key = fmt::format("{}#{}", series.id, seasonNumber);
    if (const auto found = seasonDetails_.find(key); found != seasonDetails_.end()) return &found->second;
    try {
        auto season = matcher_.client().fetchSeason(series.id, seasonNumber, settings_.language,
                                                   series.isEndedOrCancelled(), settings_.bypassCache, stop_,
                                                   &failedFollowUps_);
        // Entries of a std::map do not move when others are added, so the pointer stays good while
        // the batch goes on.
        return &seasonDetails_.emplace(key, std::move(season)).first->second;
    } catch (const TMDBError& error) {
        // Not kept: the next file of the season asks again, and the client's
        // memory of missing answers decides whether that is sent.
        if (TMDBMatcherDetail::isNotFound(error)) return nullptr;
        // Nothing in the batch's run catches this, so a failure other than not found ends the
        // whole lookup instead of marking one file.
        throw;
    }
}

void TMDBMatcherBatch::matchedTVFile(const LookupFileInput& input, const TVSeriesOutcome::Matched& matched) {
    const auto& series = matched.series;
    // A file without a season or an episode number is looked up as 1 for the part it lacks: with
    // neither, it is season 1 episode 1.
    const std::int64_t placeSeason = input.metadata.season ? input.metadata.season->number : 1;
    const std::int64_t placeEpisode = input.metadata.item.episodeNumber.value_or(1);

    const auto* season = seasonOf(series, placeSeason);
    const auto* episode = season ? episodeNumbered(*season, placeEpisode) : nullptr;
    if (!episode) {
        missingEpisode(input, series, placeSeason, placeEpisode);
        return;
    }
    const auto fileTitle = TMDBMatcher::parsedExplicitEpisodeTitle(input.url);
    // Tested before anything is written, so a file awaiting confirmation keeps the metadata it
    // came with.
    if (auto suggestion = titleDisagreement(fileTitle, series, *season, *episode, placeSeason, placeEpisode)) {
        record(input, MatchStatus::checkMatch(std::move(*suggestion)), input.metadata);
        return;
    }

    const auto parsed = PlexNameParser::parse(input.url);
    const auto fileNameSeriesTitle =
        parsed.collection ? std::optional<std::string>(parsed.collection->title) : std::nullopt;

    // The saved series identifier lands in the collection level, so that it counts
    // in the change tests below; without one it goes nowhere.
    MediaMetadata metadata = input.metadata;
    std::optional<std::string> nowhere;
    // This is a reference, so what protectedSets writes lands directly in `metadata`. It therefore
    // has to be bound and filled before the change tests read the identifiers.
    auto& savedInto = metadata.collection ? metadata.collection->externalIDs.tmdb : nowhere;
    const auto matchedIMDb =
        series.externalIDs ? TMDBMatcherInternal::nonEmpty(series.externalIDs->imdbID) : std::nullopt;
    const auto matchedTVDB = series.externalIDs ? series.externalIDs->tvdbID : std::nullopt;
    // Besides returning what must not be overwritten, this call may set the saved series
    // identifier through its last argument.
    const auto sets = protectedSets(input, 70, series.id, matchedIMDb, matchedTVDB, savedInto);

    TMDBMatcher::EpisodeArtworkClearing clearing;
    // The changes are worked out against the old identifiers, so this has to come before
    // applyEpisode writes the new match into the same metadata.
    clearing.series = TMDBMetadataMapper::isSeriesMatchChange(series.id, metadata);
    clearing.episode = TMDBMetadataMapper::isEpisodeMatchChange(series.id, episode->id, metadata);
    // A changed series also clears the season. A changed episode does so only if the metadata has
    // no season or one with another number: with season 2 on both sides, a new episode of the same
    // series leaves the season's pictures alone.
    clearing.season = clearing.series || (clearing.episode && (!metadata.season ||
                                                               metadata.season->number != season->seasonNumber));

    TMDBMetadataMapper::applyEpisode(series, *season, *episode, settings_.ratingCountry, metadata, sets.fields,
                                     fileNameSeriesTitle, fileTitle);
    // Runs after the mapper, because which levels want English is judged from the metadata it has
    // just filled. No separate place season is passed: the episode was found in the season of the
    // file's own place.
    matcher_.fillEnglishEpisodeSynopses(metadata, sets.fields, series, *season, *episode, std::nullopt,
                                        settings_.language, settings_.bypassCache, englishMemo_, stop_,
                                        &failedFollowUps_);
    // The resolved stills belong to the batch and are handed to each matched episode, and
    // `sets.slots` names the pictures to leave as they are.
    auto bundle = matcher_.applyEpisodeArtwork(
        TMDBMatcher::EpisodeArtworkRequest{.series = series,
                                           .season = *season,
                                           .episode = *episode,
                                           .seasonNumber = placeSeason,
                                           .episodeNumber = placeEpisode,
                                           .clearing = clearing,
                                           .language = settings_.language,
                                           .fetchArtworkBytes = settings_.fetchArtworkBytes,
                                           .bypassCache = settings_.bypassCache},
        metadata, sets.slots, resolvedStills_, stop_);

    // Has to be built before the next line moves the metadata away, and after all writing, since
    // it takes its titles from there.
    auto info = episodeMatchInfo(matched.method, series, *episode, placeSeason, placeEpisode, metadata);
    record(input, MatchStatus::matched(std::move(info)), std::move(metadata), std::move(bundle));
}

MatchInfo TMDBMatcherBatch::episodeMatchInfo(MatchMethod method, const TMDBSeriesDetail& series,
                                             const TMDBEpisodeDetail& episode, std::int64_t seasonNumber,
                                             std::int64_t episodeNumber, const MediaMetadata& metadata) {
    // The main identifier is the series', with the episode's own kept apart in `episodeTMDBID`.
    // The series title falls back to TMDB's name when the metadata has no collection level.
    return MatchInfo{.method = method,
                     .isFilm = false,
                     .tmdbID = series.id,
                     .title = metadata.collection ? metadata.collection->title : series.name,
                     .year = dateYear(series.firstAirDate),
                     .collectionName = std::nullopt,
                     .collectionTMDBID = std::nullopt,
                     .seasonNumber = seasonNumber,
                     .episodeNumber = episodeNumber,
                     .episodeTitle = metadata.item.title,
                     .episodeTMDBID = episode.id};
}

// Differs from seasonOf for season 0 in that no failure is thrown; only a season that was fetched
// is kept in the shared map.
const TMDBSeasonDetail* TMDBMatcherBatch::specialsOf(const TMDBSeriesDetail& series) {
    const auto key = fmt::format("{}#0", series.id);
    if (const auto found = seasonDetails_.find(key); found != seasonDetails_.end()) return &found->second;
    try {
        auto specials = matcher_.client().fetchSeason(series.id, 0, settings_.language, series.isEndedOrCancelled(),
                                                     settings_.bypassCache, stop_, &failedFollowUps_);
        return &seasonDetails_.emplace(key, std::move(specials)).first->second;
    } catch (const std::exception&) {
        // The Specials suggestion is a courtesy: whatever keeps it from TMDB, a
        // stop included, leaves the file needing a match, and the next file asks
        // again. A stop ends the batch at its next test.
        return nullptr;
    }
}

void TMDBMatcherBatch::missingEpisode(const LookupFileInput& input, const TMDBSeriesDetail& series,
                                      std::int64_t placeSeason, std::int64_t placeEpisode) {
    auto reason = TMDBMatcher::missingEpisodeReason(placeSeason, placeEpisode, series.name);
    // A file that is itself in the Specials has nowhere else to be found.
    const auto fileTitle = placeSeason == 0 ? std::nullopt : TMDBMatcher::parsedExplicitEpisodeTitle(input.url);
    // Without a title to search for, the Specials are not requested at all.
    const auto* specials = fileTitle ? specialsOf(series) : nullptr;
    const auto* hit = specials ? episodeTitled(*specials, *fileTitle) : nullptr;
    // No title, no Specials and no episode of that title all end here, with the plain reason and
    // no candidates.
    if (!hit) {
        record(input, episodeNeedsMatch(std::move(reason)), input.metadata);
        return;
    }
    // For a missing season 1 episode 25 whose title is Specials episode 3, the sentence ends "as
    // episode 3; matching it keeps this file at S01E25". Numbers below ten are padded to two
    // digits.
    auto message = fmt::format("{} Its Specials have {} as episode {}; matching it keeps this file at S{:02}E{:02}.",
                               reason, quoted(TMDBTitleNormalizer::tidiedEpisodeTitle(hit->name)),
                               hit->episodeNumber, placeSeason, placeEpisode);
    // The suggestion carries season 0, where the episode was found, while the file's own place
    // appears only in the message and in its unchanged metadata.
    record(input, MatchStatus::checkMatch(episodeSuggestion(std::move(message), series, *specials, *hit, 0)),
           input.metadata);
}

} // namespace tessary

/*
 * Matches one file to an episode the user picked and returns the finished lookup result. Series,
 * season and episode are fetched first, and a failure there is thrown before anything is built.
 * The new metadata starts as a copy of the file's own: TMDB's fields are applied, outdated
 * pictures cleared, the place in the file's name restored, and then synopses, pictures and local
 * files added. That order matters, because later steps work on what earlier ones left. Edited
 * fields and slots are handed along to the steps that write.
 */
#include "Lookup/TMDBMatcherBatch.hpp"

#include "Artwork/ArtworkRanker.hpp"
#include "Artwork/LocalArtworkFinder.hpp"
#include "Lookup/TMDBMatcherInternal.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <exception>
#include <memory>

namespace tessary {

namespace {

// The season that holds the file's own place, when that is another season than
// the chosen one; none when it cannot be had: the file keeps its place all the
// same, without that season's data.
std::optional<TMDBSeasonDetail> placeSeasonOf(TMDBClient& client, const TMDBSeriesDetail& series,
                                              std::int64_t seasonNumber, std::string_view language,
                                              std::stop_token stop) {
    // The request is a bonus, so any standard exception, a stop included, counts as having no
    // season data. The manual match then goes on without it.
    try {
        return client.fetchSeason(series.id, seasonNumber, language, series.isEndedOrCancelled(), false,
                                  std::move(stop));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<ArtworkCandidate> seasonPosters(const std::optional<TMDBSeasonDetail>& season, std::string_view language,
                                            const std::optional<std::string>& originalLanguage) {
    // An empty list is a real answer here: the caller assigns it over the matched season's
    // posters, which belong to another season than the file's.
    if (!season) return {};
    return ArtworkRanker::rankForPicker(
        TMDBMetadataMapper::artworkCandidates(season->images, ArtworkSlotKind::poster, season->posterPath),
        ArtworkSlotKind::poster, language, originalLanguage, false);
}

} // namespace

LookupFileResult TMDBMatcher::applyManualEpisodeMatch(std::int64_t seriesID, std::int64_t seasonNumber,
                                                      std::int64_t episodeNumber, const LookupFileInput& input,
                                                      std::string_view language, std::string_view ratingCountry,
                                                      bool fetchArtworkBytes, LocalArtworkFinder* localFinder,
                                                      std::stop_token stop) {
    // Fetched before the season because the season request needs to know whether the series has
    // ended or been cancelled.
    const auto series = client_.fetchSeries(seriesID, language, false, stop);
    const auto season =
        client_.fetchSeason(seriesID, seasonNumber, language, series.isEndedOrCancelled(), false, stop);
    // Points into season, which therefore has to stay alive and unchanged until the function
    // returns.
    const TMDBEpisodeDetail* episode = nullptr;
    if (season.episodes) {
        for (const auto& entry : *season.episodes) {
            if (entry.episodeNumber != episodeNumber) continue;
            episode = &entry;
            break;
        }
    }
    if (!episode) throw TMDBError::notFound(missingEpisodeReason(seasonNumber, episodeNumber, series.name));

    // The file keeps the place its name gives; another season's data is fetched for it.
    auto place = PlexNameParser::episodePlace(input.url);
    // From here on, place is set only when it differs from the match. A file named S02E05 matched
    // to season 2 episode 5 has none; one named S02E04 or S01E03 keeps its place.
    if (place && place->season == seasonNumber && place->episode == episodeNumber) place.reset();
    std::optional<TMDBSeasonDetail> placeSeason;
    // Only another season costs a request: S01E03 matched to season 2 fetches season 1, while
    // S02E04 already has its season's data.
    if (place && place->season != seasonNumber) {
        placeSeason = placeSeasonOf(client_, series, place->season, language, stop);
    }

    const auto parsed = PlexNameParser::parse(input.url);
    const auto fileNameSeriesTitle =
        parsed.collection ? std::optional<std::string>(parsed.collection->title) : std::nullopt;
    const auto fileNameEpisodeTitle = parsedExplicitEpisodeTitle(input.url);

    const auto& before = input.metadata;
    // Compared with the metadata as it was before the match. Once applyEpisode has run, the
    // working copy carries the new match and would no longer show a change.
    const bool seriesChanged = TMDBMetadataMapper::isSeriesMatchChange(series.id, before);
    const bool episodeChanged = TMDBMetadataMapper::isEpisodeMatchChange(series.id, episode->id, before);
    // A new series always means a new season. Within one series it takes a changed episode and a
    // former season that is absent or has another number, so going from episode 3 to 4 of season 1
    // keeps the season's pictures.
    const bool seasonChanged =
        seriesChanged || (episodeChanged && (!before.season || before.season->number != season.seasonNumber));

    // A copy, since before is still needed below for the film check and for the former season.
    MediaMetadata metadata = before;
    TMDBMetadataMapper::applyEpisode(series, season, *episode, ratingCountry, metadata, input.editedFields,
                                     fileNameSeriesTitle, fileNameEpisodeTitle);
    if (seriesChanged || seasonChanged || episodeChanged) {
        // A former film's pictures are no series' either.
        clearOnlineEpisodeArtwork(metadata, input.editedArtworkSlots,
                                  {.series = seriesChanged || before.isFilmFamily(),
                                   .season = seasonChanged,
                                   .episode = episodeChanged});
    }
    auto bundle = buildEpisodeArtworkBundle(series, season, *episode, language);
    if (place) {
        // After a change of series the former season describes another show, so it must not be
        // used to fill in the file's place.
        const auto seasonBeforeMatch = seriesChanged ? std::nullopt : before.season;
        TMDBMetadataMapper::keepFilePlace(*place, placeSeason, seasonBeforeMatch, metadata, input.editedFields);
        if (place->season != seasonNumber) {
            // The bundle was built from the matched season. Its posters are replaced so that a
            // file keeping its place in season 1 is not offered those of season 2.
            bundle.seasonCandidates[ArtworkSlotKind::poster] =
                seasonPosters(placeSeason, language, series.originalLanguage);
        }
    }

    EnglishSynopsisMemo memo;
    fillEnglishEpisodeSynopses(metadata, input.editedFields, series, season, *episode, placeSeason, language, false,
                               memo, stop, nullptr);
    if (fetchArtworkBytes) {
        const auto still = resolveEpisodeStill(series, season, *episode, language, false, stop);
        // The bundle keeps its own landscape candidates when the still search finds none.
        if (!still.candidates.empty()) bundle.filmOrEpisodeCandidates[ArtworkSlotKind::landscape] = still.candidates;
        populateEpisodeArtwork(still.asset, bundle, metadata, input.editedArtworkSlots, stop);
    }

    // Declared outside the branch so that a finder made here lives until mergeLocal has used it; a
    // finder passed in stays the caller's.
    std::unique_ptr<LocalArtworkFinder> ownFinder;
    if (!localFinder) {
        ownFinder = std::make_unique<LocalArtworkFinder>(std::make_shared<LocalFileAccessGateway>());
        localFinder = ownFinder.get();
    }
    TMDBMatcherBatch::mergeLocal(input, metadata, *localFinder);

    // Built before the return because it reads metadata, which is moved into the result there.
    auto info = TMDBMatcherBatch::episodeMatchInfo(MatchMethod::manual, series, *episode, seasonNumber, episodeNumber,
                                                   metadata);
    return LookupFileResult{.id = input.id,
                            .status = MatchStatus::matched(std::move(info)),
                            .metadata = std::move(metadata),
                            .artworkCandidates = std::move(bundle)};
}

} // namespace tessary

/*
 * Matches extras, such as trailers and featurettes, to the film or series they belong to, using
 * results the batch already holds. A film extra looks for its parent in its own folder and the one
 * above; a series extra looks its series up by group key, then the season, episode and still. The
 * parent's data is written into a copy of the file's metadata, and the outcome is recorded with
 * it. Films and series must be resolved before their extras, because an extra finds no parent in
 * maps that are still empty.
 */
#include "Lookup/TMDBMatcherBatch.hpp"

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Plex/PlexPaths.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <fmt/format.h>

namespace tessary {

namespace {

using TMDBMatcherDetail::dateYear;

bool titleFits(const TMDBMovieDetail& movie, const std::string& wanted) {
    const auto target = TMDBTitleNormalizer::normalize(wanted);
    const auto title = TMDBTitleNormalizer::normalize(movie.title);
    // The emptiness checks stop two titles that both normalise to nothing from counting as equal.
    if (!title.empty() && title == target) return true;
    if (!movie.originalTitle) return false;
    const auto original = TMDBTitleNormalizer::normalize(*movie.originalTitle);
    return !original.empty() && original == target;
}

bool fits(const TMDBMovieDetail& movie, const ParentRef& parent) {
    if (!titleFits(movie, parent.title)) return false;
    // A reference without a year accepts any year. With a year, a film whose release date is
    // missing or unreadable does not fit.
    return !parent.year || dateYear(movie.releaseDate) == parent.year;
}

// What an extra without a found parent says of it: its own reference.
ExtraMatchInfo unparented(const MediaKind::Extra& extra) {
    ExtraMatchInfo info{.category = extra.category};
    if (extra.parentRef) {
        info.parentTitle = extra.parentRef->title;
        info.parentYear = extra.parentRef->year;
    }
    return info;
}

} // namespace

// Uses the extra's own folder if films were resolved there, otherwise the folder above. A lone
// film in a folder without unmatched files is taken as it is; in other cases the extra's reference
// must fit exactly one candidate.
std::optional<TMDBMatcher::ResolvedFilm> TMDBMatcher::resolveExtraParentFilm(
    const std::optional<ParentRef>& existingParent, const std::string& directDir, const std::string& grandDir,
    const std::map<std::string, std::map<std::int64_t, ResolvedFilm>>& resolvedFilmsByFolder,
    const std::set<std::string>& unmatchedFilmFolders) {
    std::string candidateFolder = directDir;
    auto found = resolvedFilmsByFolder.find(directDir);
    if (found == resolvedFilmsByFolder.end() || found->second.empty()) {
        // A folder whose own film is unsettled does not borrow the folder above's.
        if (unmatchedFilmFolders.contains(directDir)) return std::nullopt;
        candidateFolder = grandDir;
        found = resolvedFilmsByFolder.find(grandDir);
        if (found == resolvedFilmsByFolder.end() || found->second.empty()) return std::nullopt;
    }
    const auto& candidates = found->second;
    // An unmatched film in the same folder could be the real parent, so even a single candidate
    // must then pass the title and year test below.
    if (candidates.size() == 1 && !unmatchedFilmFolders.contains(candidateFolder)) {
        return candidates.begin()->second;
    }
    if (!existingParent) return std::nullopt;
    std::optional<ResolvedFilm> parent;
    for (const auto& [id, film] : candidates) {
        if (!fits(film.movie, *existingParent)) continue;
        // With "Heat" of 1986 and of 1995 in one folder, a reference with the year 1995 picks the
        // second, while one without a year fits both and gives no parent.
        if (parent) return std::nullopt; // more than one fits
        parent = film;
    }
    return parent;
}

void TMDBMatcherBatch::extraFile(const LookupFileInput& input, const MediaKind::Extra& extra) {
    MediaMetadata metadata = input.metadata;
    // Fields and artwork slots that were edited or saved are both protected from what the parent
    // would write.
    ProtectedSets sets{.fields = input.editedFields, .slots = input.editedArtworkSlots};
    sets.fields.insert(input.savedFields.begin(), input.savedFields.end());
    sets.slots.insert(input.savedArtworkSlots.begin(), input.savedArtworkSlots.end());
    auto info = extra.scope == ExtraScope::film ? filmExtra(input, extra, metadata, sets.fields)
                                                : tvExtra(input, extra, metadata, sets);
    // The info is complete before this line because filmExtra and tvExtra still change the
    // metadata that is moved away here.
    record(input, MatchStatus::extra(std::move(info)), std::move(metadata));
}

ExtraMatchInfo TMDBMatcherBatch::filmExtra(const LookupFileInput& input, const MediaKind::Extra& extra,
                                           MediaMetadata& metadata, const FieldSet& protectedFields) const {
    const auto directDir = PlexPaths::lexicalPath(input.url.parent_path());
    // Extras often sit in a subfolder of the film's folder, where the film is found one level up.
    const auto grandDir = PlexPaths::lexicalPath(input.url.parent_path().parent_path());
    const auto parent = TMDBMatcher::resolveExtraParentFilm(extra.parentRef, directDir, grandDir,
                                                            resolvedFilmsByFolder, unmatchedFilmFolders);
    if (!parent) return unparented(extra);
    TMDBMetadataMapper::applyExtraParentFilm(parent->movie, parent->collection, metadata, protectedFields);
    return ExtraMatchInfo{.parentTitle = parent->movie.title,
                          .parentYear = dateYear(parent->movie.releaseDate),
                          .parentTMDBID = parent->movie.id,
                          .category = extra.category};
}

// Works from the batch's maps. Without the series it falls back to the extra's own reference; a
// missing season or episode just leaves the result less specific.
ExtraMatchInfo TMDBMatcherBatch::tvExtra(const LookupFileInput& input, const MediaKind::Extra& extra,
                                         MediaMetadata& metadata, const ProtectedSets& protectedSets) const {
    const auto seriesFound = seriesDetails_.find(TMDBMatcher::tvSeriesGroupKey(input));
    if (seriesFound == seriesDetails_.end()) return unparented(extra);
    const auto& series = seriesFound->second;

    std::optional<std::int64_t> seasonNumber;
    // The season in the metadata outranks the one in the extra's reference.
    if (metadata.season) {
        seasonNumber = metadata.season->number;
    } else if (extra.parentRef) {
        seasonNumber = extra.parentRef->seasonNumber;
    }
    const auto episodeNumber = extra.parentRef ? extra.parentRef->episodeNumber : std::nullopt;

    std::optional<TMDBSeasonDetail> season;
    std::optional<TMDBEpisodeDetail> episode;
    if (seasonNumber) {
        // The key must match the one the season was stored under: series 1396 and season 2 give
        // "1396#2".
        if (const auto found = seasonDetails_.find(fmt::format("{}#{}", series.id, *seasonNumber));
            found != seasonDetails_.end()) {
            season = found->second;
        }
    }
    if (season && episodeNumber && season->episodes) {
        for (const auto& candidate : *season->episodes) {
            if (candidate.episodeNumber != *episodeNumber) continue;
            episode = candidate;
            break;
        }
    }

    // Must be asked before applyExtraParentTV changes the metadata it compares with.
    const bool seriesChanged = TMDBMetadataMapper::isSeriesMatchChange(series.id, metadata);
    TMDBMetadataMapper::applyExtraParentTV(series, season, episode, metadata, protectedSets.fields);
    const bool landscapeFree = !protectedSets.slots.contains(ArtworkSlotKind::landscape);
    auto& landscape = metadata.artwork.landscape;
    // After a change of series, a landscape picture carrying the matcher's own source label
    // belongs to the old match and is dropped. One with another label or in a protected slot
    // stays.
    if (seriesChanged && landscapeFree && landscape &&
        landscape->sourceLabel == std::string(TMDBMatcher::pictureSourceLabel)) {
        landscape.reset();
    }
    // Runs after the reset so that the new still is kept. It needs both numbers but not the
    // episode's details; without a stored still the landscape is left as it is.
    if (settings_.fetchArtworkBytes && landscapeFree && seasonNumber && episodeNumber) {
        const auto still = resolvedStills_.find(fmt::format("{}#{}#{}", series.id, *seasonNumber, *episodeNumber));
        if (still != resolvedStills_.end() && still->second.asset) landscape = still->second.asset;
    }
    // The title is the episode's when one was found, but the year and identifier are the series'
    // in either case.
    return ExtraMatchInfo{.parentTitle = episode ? episode->name : series.name,
                          .parentYear = dateYear(series.firstAirDate),
                          .parentTMDBID = series.id,
                          .category = extra.category};
}

} // namespace tessary

/*
 * Settles the film files of a batch, asking for one outcome per group and applying it to the
 * group's members. A matched file gets the film's data, texts and artwork, and its film is noted
 * for the extras in its folder. Other files are recorded with their metadata unchanged, and their
 * folder is marked as unmatched. The groups, the resolved films and the unmatched folders are
 * shared state of the batch that builds up from file to file.
 */
#include "Lookup/TMDBMatcherBatch.hpp"

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Plex/PlexPaths.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

namespace tessary {

namespace {

// The lexical path of the file's folder.
std::string folderKeyOf(const std::filesystem::path& url) { return PlexPaths::lexicalPath(url.parent_path()); }

// The film's IMDb identifier: its external identifiers' first, else its own.
std::optional<std::string> filmIMDb(const TMDBMovieDetail& movie) {
    std::optional<std::string> fromExternal;
    if (movie.externalIDs) fromExternal = TMDBMatcherInternal::nonEmpty(movie.externalIDs->imdbID);
    if (fromExternal) return fromExternal;
    return TMDBMatcherInternal::nonEmpty(movie.imdbID);
}

} // namespace

// The first file of a group supplies the input for the lookup, and later files with the same key
// reuse its outcome.
void TMDBMatcherBatch::filmFile(const LookupFileInput& input) {
    const auto folderKey = folderKeyOf(input.url);
    auto key = TMDBMatcher::filmGroupKey(TMDBMatcher::filmNameAndTagInfo(input), folderKey);
    auto found = filmGroupOutcomes_.find(key);
    if (found == filmGroupOutcomes_.end()) {
        auto outcome =
            matcher_.resolveFilmGroup(input, settings_.language, settings_.bypassCache, stop_, &failedFollowUps_);
        // Stored after the lookup has returned, so a lookup that throws leaves no entry and the
        // next file of the group tries again.
        found = filmGroupOutcomes_.emplace(std::move(key), std::move(outcome)).first;
    }
    const auto& outcome = found->second;
    if (const auto* matched = outcome.asMatched()) {
        matchedFilmFile(input, folderKey, *matched);
        return;
    }
    // Keeps resolveExtraParentFilm from giving this folder's extras to a lone matched film without
    // comparing titles.
    unmatchedFilmFolders.insert(folderKey);
    if (const auto* check = outcome.asCheckMatch()) {
        record(input, MatchStatus::checkMatch(*check), input.metadata);
    } else {
        // An outcome that is neither a match nor a suggestion is taken to hold the reason why a
        // match is needed.
        record(input, MatchStatus::needsMatch(*outcome.asNeedsMatch()), input.metadata);
    }
}

void TMDBMatcherBatch::matchedFilmFile(const LookupFileInput& input, const std::string& folderKey,
                                       const FilmGroupOutcome::Matched& matched) {
    const auto& movie = matched.movie;
    // Keyed by film ID, so two files of the same film in a folder count as one candidate for its
    // extras.
    resolvedFilmsByFolder[folderKey].insert_or_assign(movie.id, ResolvedFilm{movie, matched.collection});
    const auto fileNameTitle = PlexNameParser::parse(input.url).item.title;

    MediaMetadata metadata = input.metadata;
    std::optional<std::int64_t> matchedTVDB;
    if (movie.externalIDs) matchedTVDB = movie.externalIDs->tvdbID;
    const auto sets = protectedSets(input, 50, movie.id, filmIMDb(movie), matchedTVDB, metadata.externalIDs.tmdb);
    // Compares with the metadata as it stands before applyFilm writes the new film into it.
    const bool matchChanged = TMDBMetadataMapper::isFilmMatchChange(movie.id, metadata);

    TMDBMetadataMapper::applyFilm(movie, matched.collection, settings_.ratingCountry, metadata, sets.fields,
                                  fileNameTitle);
    matcher_.fillEnglishFilmSynopses(metadata, sets.fields, movie, matched.collection, settings_.language,
                                     settings_.bypassCache, englishMemo_, stop_, &failedFollowUps_);
    // Old online pictures go before new ones are fetched; in the reverse order, clearing could
    // remove what populateFilmArtwork has just set.
    if (matchChanged) TMDBMatcher::clearOnlineFilmArtwork(metadata, sets.slots);
    auto bundle = TMDBMatcher::buildFilmArtworkBundle(movie, settings_.language);
    if (settings_.fetchArtworkBytes) matcher_.populateFilmArtwork(bundle, metadata, sets.slots, stop_);

    // Built before the metadata is moved into the record, since the shown title is read from it.
    auto info = filmMatchInfo(matched.method, movie, matched.collection, metadata);
    record(input, MatchStatus::matched(std::move(info)), std::move(metadata), std::move(bundle));
}

// Takes the title from the metadata, so a title that was protected from the match is the one
// shown, while the year comes from the film.
MatchInfo TMDBMatcherBatch::filmMatchInfo(MatchMethod method, const TMDBMovieDetail& movie,
                                          const std::optional<TMDBCollectionDetail>& collection,
                                          const MediaMetadata& metadata) {
    MatchInfo info{.method = method,
                   .isFilm = true,
                   .tmdbID = movie.id,
                   .title = metadata.item.title,
                   .year = TMDBMatcherDetail::dateYear(movie.releaseDate)};
    if (collection) {
        info.collectionName = collection->name;
        info.collectionTMDBID = collection->id;
    } else if (movie.belongsToCollection) {
        info.collectionName = movie.belongsToCollection->name;
        info.collectionTMDBID = movie.belongsToCollection->id;
    }
    return info;
}

} // namespace tessary

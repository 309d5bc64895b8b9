/*
 * Writes a TMDB film answer into a film's metadata, or ties an extra to its parent film. Both
 * entry points first settle whether this is a match change, because that test reads the identifier
 * they overwrite later, and the result then decides whether missing values clear old ones. Simple
 * fields go through the shared fill helpers; identifiers, cast and collection have rules of their
 * own. An extra takes only the parent reference, the year, the identifier and the collection.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "Model/PartialDate.hpp"
#include "Platform/Text.hpp"
#include "TMDB/TMDBMetadataMapperInternal.hpp"

namespace tessary::TMDBMetadataMapper {

using detail::dateOf;
using detail::fillList;
using detail::fillOptional;
using detail::writable;
using Key = MetadataFieldKey;

namespace {

// The number of films of the collection, when its detail lists them.
std::optional<std::int64_t> partsCount(const std::optional<TMDBCollectionDetail>& detail) {
    // A list that is present but empty counts as 0 films, which is not the same as an unknown
    // number.
    if (!detail || !detail->parts) return std::nullopt;
    return static_cast<std::int64_t>(detail->parts->size());
}

// Takes any optional list whose entries have a name. An absent list and an empty one both come out
// empty.
std::vector<std::string> names(const auto& entries) {
    std::vector<std::string> out;
    if (!entries) return out;
    for (const auto& entry : *entries) out.push_back(entry.name);
    return detail::cleanedNames(out);
}

void writeIdentifiers(const TMDBMovieDetail& movie, MediaMetadata& into, bool matchChange) {
    std::optional<std::string> imdb;
    std::optional<std::string> tvdb;
    if (movie.externalIDs) {
        imdb = nonEmpty(movie.externalIDs->imdbID);
        if (movie.externalIDs->tvdbID) tvdb = std::to_string(*movie.externalIDs->tvdbID);
    }
    // The film's own IMDb identifier serves only when the block of external identifiers is absent
    // or has a blank one.
    if (!imdb) imdb = nonEmpty(movie.imdbID);

    // A match change replaces the whole set, because identifiers left over would belong to the old
    // film. Otherwise a missing one is kept: a stored IMDb identifier survives an answer without
    // one here, but not a match change.
    if (matchChange) {
        into.externalIDs = ExternalIDs{.tmdb = detail::storedID(movie.id), .imdb = imdb, .tvdb = tvdb};
        return;
    }
    into.externalIDs.tmdb = detail::storedID(movie.id);
    if (imdb) into.externalIDs.imdb = imdb;
    if (tvdb) into.externalIDs.tvdb = tvdb;
}

void writeCast(const TMDBMovieDetail& movie, ItemMetadata& item, const EditedFields& editedFields, bool matchChange) {
    constexpr std::size_t filmCastLimit = 20;
    std::vector<CastMember> fresh = detail::orderedCast(movie.credits ? movie.credits->cast : std::nullopt);
    // The size test is needed, since resize on a shorter list would pad it with empty members.
    if (fresh.size() > filmCastLimit) fresh.resize(filmCastLimit);

    // A protected cast only gains pictures, and only from the members left after the cut: someone
    // outside the first 20 gets none.
    if (!writable(editedFields, Key::cast)) {
        fillMissingCastPhotos(item.cast, fresh);
        return;
    }
    if (!fresh.empty()) {
        item.cast = std::move(fresh);
        // The arrangement was made for the old film's cast, so it goes on a match change and stays
        // on a plain refresh.
        if (matchChange) item.castArranged = std::nullopt;
    } else if (matchChange) {
        item.cast.clear();
        item.castArranged = std::nullopt;
    }
}

// The film's collection as a new collection level: title and identifier, nothing else.
CollectionMetadata newFilmCollection(const TMDBCollectionRef& ref, std::string title) {
    return CollectionMetadata{
        .isFilmCollection = true,
        .title = std::move(title),
        .externalIDs = ExternalIDs{.tmdb = detail::storedID(ref.id)},
    };
}

// Handles three cases in turn: the film belongs to no collection, the collection title is
// protected, or the level is rebuilt from the answer. The detail answer is optional; without it
// the film's own reference still gives title and identifier.
void writeCollection(const TMDBMovieDetail& movie, const std::optional<TMDBCollectionDetail>& detailAnswer,
                     MediaMetadata& into, const EditedFields& editedFields, bool matchChange) {
    const bool titleWritable = writable(editedFields, Key::collectionTitle);
    if (!movie.belongsToCollection) {
        if (matchChange && titleWritable) into.collection = std::nullopt;
        return;
    }
    const TMDBCollectionRef& ref = *movie.belongsToCollection;
    const auto count = partsCount(detailAnswer);
    const auto overview = detailAnswer ? nonEmpty(detailAnswer->overview) : std::nullopt;

    if (!titleWritable) {
        // The hand-set collection is only completed, never replaced.
        if (!into.collection || matchChange) return;
        // Only absent values are filled in, so running this again changes nothing. On a match
        // change even that is skipped, as the reference belongs to the new film's collection.
        CollectionMetadata& current = *into.collection;
        if (writable(editedFields, Key::seriesSummary) && !current.summary && overview) current.summary = overview;
        if (writable(editedFields, Key::seriesTotalParts) && !current.totalParts && count) current.totalParts = count;
        if (!current.externalIDs.tmdb) current.externalIDs.tmdb = detail::storedID(ref.id);
        return;
    }

    // This refers to the level that the last line of the function replaces, so everything wanted
    // from it must be read before that assignment.
    const std::optional<CollectionMetadata>& old = into.collection;
    std::string title = ref.name;
    if (detailAnswer) {
        if (auto name = nonEmpty(detailAnswer->name)) title = std::move(*name);
    }
    // The new level starts with title and identifier alone; whatever else should survive from the
    // old one has to be copied over explicitly below.
    CollectionMetadata rebuilt = newFilmCollection(ref, std::move(title));
    if (old && !matchChange) rebuilt.sortTitle = old->sortTitle;

    const std::optional<std::string> oldSummary = old ? old->summary : std::nullopt;
    // A protected summary is carried over even on a match change. When it is not protected and the
    // answer has no overview, a match change takes no branch here and the summary stays absent.
    if (!writable(editedFields, Key::seriesSummary)) {
        rebuilt.summary = oldSummary;
    } else if (overview) {
        rebuilt.summary = overview;
    } else if (!matchChange) {
        rebuilt.summary = oldSummary;
    }

    const std::optional<std::int64_t> oldParts = old ? old->totalParts : std::nullopt;
    if (!writable(editedFields, Key::seriesTotalParts)) {
        // With 3 parts stored and no count in the answer, a refresh keeps 3 and a match change
        // leaves the number absent; a count of 5 gives 5 in both.
        rebuilt.totalParts = oldParts;
    } else if (matchChange || count) {
        rebuilt.totalParts = count;
    } else {
        rebuilt.totalParts = oldParts;
    }
    into.collection = std::move(rebuilt);
}

} // namespace

void applyFilm(const TMDBMovieDetail& movie, const std::optional<TMDBCollectionDetail>& collection,
               std::string_view ratingCountry, MediaMetadata& into, const EditedFields& editedFields,
               const std::optional<std::string>& fileNameTitle) {
    // Must come before writeIdentifiers, which stores the new identifier; after that no change
    // could be seen.
    const bool mc = isFilmMatchChange(movie.id, into);
    ItemMetadata& item = into.item;

    if (!into.kind.isFilm()) into.kind = MediaKind::film();
    // A film has no season level, so it goes whatever the edited set says.
    into.season = std::nullopt;
    if (writable(editedFields, Key::episodeNumber) && mc) item.episodeNumber = std::nullopt;

    if (writable(editedFields, Key::title)) {
        if (const auto title = nonEmpty(movie.title)) {
            // The title from the file name is compared first: "ALIEN" there and "Alien" from TMDB
            // keep "ALIEN". The present title stands in for it only on a refresh, because after a
            // match change it belongs to another film.
            std::optional<std::string> comparison = fileNameTitle;
            if (!comparison && !mc) comparison = item.title;
            item.title = resolveCasePreservingTitle(comparison, *title);
        }
    }
    if (writable(editedFields, Key::originalTitle)) {
        const auto original = nonEmpty(movie.originalTitle);
        // An original title equal to the TMDB title says nothing new, so it is left out. An
        // earlier value is cleared then, and also when the answer has none, even without a match
        // change.
        item.originalTitle = original && *original != movie.title ? original : std::nullopt;
    }
    if (writable(editedFields, Key::releaseDate)) fillOptional(item.releaseDate, dateOf(movie.releaseDate), mc);

    const bool summaryEdited = !writable(editedFields, Key::summary);
    // The old candidates must go before the new one is placed below, or the new one would be
    // removed with them.
    if (mc) clearOnlineSynopses(into, summaryEdited);
    if (const auto overview = nonEmpty(movie.overview)) {
        // Runs for a protected summary too, so the new text is on offer as a candidate while the
        // user's own summary stays.
        upsertTMDBSynopsis(*overview, into, summaryEdited);
        if (!summaryEdited) item.summary = overview;
    } else if (mc && !summaryEdited) {
        item.summary = std::nullopt;
    }

    if (writable(editedFields, Key::tagline)) fillOptional(item.tagline, nonEmpty(movie.tagline), mc);
    if (writable(editedFields, Key::genres)) fillList(item.genres, names(movie.genres), mc);
    if (writable(editedFields, Key::countries)) fillList(item.countries, names(movie.productionCountries), mc);
    if (writable(editedFields, Key::studio)) {
        std::optional<std::string> studio;
        // Only the first company counts; when its name is blank the studio is missing, and the
        // next company is not tried.
        if (movie.productionCompanies && !movie.productionCompanies->empty()) {
            studio = nonEmpty(movie.productionCompanies->front().name);
        }
        fillOptional(item.studio, studio, mc);
    }
    detail::applyTMDBRating(movie.voteAverage, movie.voteCount, mc, item);
    if (writable(editedFields, Key::contentRating)) {
        fillOptional(item.contentRating, extractFilmContentRating(movie.releaseDates, ratingCountry), mc);
    }
    // While protected identifiers name another film, each later write of this film counts as a
    // match change again, since the file still carries the old one.
    if (writable(editedFields, Key::externalIDs)) writeIdentifiers(movie, into, mc);

    const auto crew = movie.credits ? movie.credits->crew : std::nullopt;
    if (writable(editedFields, Key::directors)) {
        fillList(item.directors, detail::crewNames(crew, detail::CrewRole::director), mc);
    }
    if (writable(editedFields, Key::writers)) {
        fillList(item.writers, detail::crewNames(crew, detail::CrewRole::writer), mc);
    }
    if (writable(editedFields, Key::producers)) {
        fillList(item.producers, detail::crewNames(crew, detail::CrewRole::producer), mc);
    }
    writeCast(movie, item, editedFields, mc);
    writeCollection(movie, collection, into, editedFields, mc);
}

void applyExtraParentFilm(const TMDBMovieDetail& movie, const std::optional<TMDBCollectionDetail>& collection,
                          MediaMetadata& into, const EditedFields& editedFields) {
    auto* extra = into.kind.asExtra();
    if (!extra) return;
    const bool mc = isFilmMatchChange(movie.id, into);
    const auto date = dateOf(movie.releaseDate);
    const std::optional<std::int64_t> year = date ? std::optional(date->year) : std::nullopt;

    // The parent reference is replaced without asking the edited set. Its year is absent when the
    // release date gives none.
    extra->parentRef = ParentRef{.title = movie.title, .year = year};

    if (writable(editedFields, Key::releaseDate)) {
        // An extra takes only the year of its parent, so a film of 25 May 1979 gives 1979. A match
        // change writes this even when it is absent; otherwise it only fills a missing date.
        const std::optional<PartialDate> yearOnly = year ? std::optional(PartialDate{.year = *year}) : std::nullopt;
        if (mc) {
            into.item.releaseDate = yearOnly;
        } else if (!into.item.releaseDate && yearOnly) {
            into.item.releaseDate = yearOnly;
        }
    }

    // The extra carries its parent's identifier, whatever the edited set says.
    if (mc) {
        into.externalIDs = ExternalIDs{.tmdb = detail::storedID(movie.id)};
    } else {
        into.externalIDs.tmdb = detail::storedID(movie.id);
    }

    // For an extra, this one key guards the whole collection level, including its removal.
    if (!writable(editedFields, Key::collectionTitle)) return;
    if (!movie.belongsToCollection) {
        if (mc) into.collection = std::nullopt;
        return;
    }
    const TMDBCollectionRef& ref = *movie.belongsToCollection;
    std::string title = ref.name;
    if (collection) {
        // A blank name in the detail answer leaves the title from the film's own reference in
        // place.
        std::string trimmed = Text::trimmingWhitespaceAndNewlines(collection->name);
        if (!trimmed.empty()) title = std::move(trimmed);
    }
    // Built from this answer alone, with nothing carried over from the level it replaces; without
    // a detail answer, summary and part count are absent.
    CollectionMetadata rebuilt = newFilmCollection(ref, std::move(title));
    rebuilt.summary = collection ? nonEmpty(collection->overview) : std::nullopt;
    rebuilt.totalParts = partsCount(collection);
    into.collection = std::move(rebuilt);
}

} // namespace tessary::TMDBMetadataMapper

/*
 * Finds the TMDB film for a group of files. An identifier, if there is one, decides alone;
 * otherwise the title is searched and exact title matches are narrowed by year. The result is a
 * match with full details, a suggestion for the user to check, or a reason why no film was settled
 * on. An answer that TMDB does not know an identifier becomes such a reason, while other errors in
 * a deciding request reach the caller. Errors in optional requests, for a collection or a preview,
 * are swallowed.
 */
#include "Lookup/TMDBMatcher.hpp"

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Model/PartialDate.hpp"
#include "Platform/Text.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <cstdlib>
#include <exception>

namespace tessary {

using TMDBMatcherDetail::dateYear;
using TMDBMatcherDetail::isNotFound;
using TMDBMatcherDetail::quoted;

// An absent date and one that does not parse both give no year, so callers need not tell them
// apart.
std::optional<std::int64_t> TMDBMatcherDetail::dateYear(const std::optional<std::string>& date) {
    if (!date) return std::nullopt;
    const auto parsed = PartialDate::fromISOString(*date);
    if (!parsed) return std::nullopt;
    return parsed->year;
}

std::optional<TMDBFindResponse> TMDBMatcherDetail::findIfKnown(TMDBClient& client, const std::string& externalID,
                                                               TMDBExternalSource source, std::string_view language,
                                                               bool bypassCache, std::stop_token stop) {
    try {
        return client.find(externalID, source, language, bypassCache, std::move(stop));
    } catch (const TMDBError& error) {
        // Just the not-found answer becomes an empty result. Other errors go on to the caller, so
        // a failed request is not mistaken for an unknown identifier.
        if (!isNotFound(error)) throw;
        return std::nullopt;
    }
}

namespace {

using FilmGroupOutcome = TMDBMatcher::FilmGroupOutcome;

FilmGroupOutcome filmNeedsMatch(std::string reason, std::vector<TMDBSearchMatchChoice> candidates = {}) {
    return {NeedsMatchInfo{.reason = std::move(reason), .candidates = std::move(candidates)}};
}

TMDBSearchMatchChoice choice(const TMDBMovieSearchItem& item) {
    return {.tmdbID = item.id,
            .isFilm = true,
            .title = item.title,
            .originalTitle = item.originalTitle,
            .year = item.year(),
            .overview = item.overview,
            .posterPath = item.posterPath,
            .popularity = item.popularity.value_or(0)};
}

std::vector<TMDBSearchMatchChoice> choices(const std::vector<TMDBMovieSearchItem>& items) {
    std::vector<TMDBSearchMatchChoice> all;
    all.reserve(items.size());
    for (const auto& item : items) all.push_back(choice(item));
    return all;
}

// A result counts if its title or original title equals the wanted one after normalising, so a
// film can be found under either name. The order of the results is kept.
std::vector<TMDBMovieSearchItem> exactMatches(const std::vector<TMDBMovieSearchItem>& results,
                                              const std::string& title) {
    const std::string wanted = TMDBTitleNormalizer::normalize(title);
    std::vector<TMDBMovieSearchItem> exact;
    for (const auto& result : results) {
        const std::string form = TMDBTitleNormalizer::normalize(result.title);
        // An empty form is ruled out so that two titles that normalise to nothing do not match.
        const bool byTitle = !form.empty() && form == wanted;
        const bool byOriginal = result.originalTitle && TMDBTitleNormalizer::titlesEqual(*result.originalTitle, title);
        if (byTitle || byOriginal) exact.push_back(result);
    }
    return exact;
}

// The distance is exact, not an upper limit: for 1999, distance 0 finds 1999 and distance 1 finds
// 1998 and 2000. Items without a year are left out.
std::vector<TMDBMovieSearchItem> releasedWithin(const std::vector<TMDBMovieSearchItem>& items, std::int64_t year,
                                                std::int64_t distance) {
    std::vector<TMDBMovieSearchItem> found;
    for (const auto& item : items) {
        const auto released = item.year();
        if (released && std::llabs(*released - year) == distance) found.push_back(item);
    }
    return found;
}

} // namespace

// An identifier that leads nowhere does not fall back to the title search; the outcome then says
// which identifier TMDB did not know.
TMDBMatcher::FilmGroupOutcome TMDBMatcher::resolveFilmGroup(const LookupFileInput& input, std::string_view language,
                                                            bool bypassCache, std::stop_token stop,
                                                            TMDBFailedFollowUps* failedFollowUps) {
    if (const auto deciding = decidingID(extractOrderedIDs(input))) {
        switch (deciding->kind) {
        case DecidingID::Kind::tmdb:
            return filmByID(deciding->tmdbID, MatchMethod::byID, language, bypassCache, stop, failedFollowUps);
        case DecidingID::Kind::imdb:
            // Sent lower-cased, as the group key compares it, so that every file of
            // the group gets the same answer; the reason keeps the file's spelling.
            return findFilm(Text::lowercased(deciding->externalID), TMDBExternalSource::imdbID,
                            "IMDb ID " + deciding->externalID, language, bypassCache, stop, failedFollowUps);
        case DecidingID::Kind::tvdb:
            return findFilm(deciding->externalID, TMDBExternalSource::tvdbID, "TVDB ID " + deciding->externalID,
                            language, bypassCache, stop, failedFollowUps);
        }
    }
    // The current metadata, the user's edits included.
    const ItemMetadata& item = input.metadata.item;
    const std::string title = Text::trimmingWhitespaceAndNewlines(item.title);
    // A blank title ends here, so no empty search is sent.
    if (title.empty()) return filmNeedsMatch("No title found in the file name.");
    const auto year = item.releaseDate ? std::optional(item.releaseDate->year) : std::nullopt;
    return filmBySearch(title, year, language, bypassCache, stop, failedFollowUps);
}

// The common last step of a match: identifier, external lookup and title search end here with a
// film ID, and the method records which way led to it. It fetches the film and, if it belongs to
// one, its collection.
TMDBMatcher::FilmGroupOutcome TMDBMatcher::filmByID(std::int64_t id, MatchMethod method, std::string_view language,
                                                    bool bypassCache, std::stop_token stop,
                                                    TMDBFailedFollowUps* failedFollowUps) {
    std::optional<TMDBMovieDetail> movie;
    try {
        movie = client_.fetchMovie(id, language, bypassCache, stop, failedFollowUps);
    } catch (const TMDBError& error) {
        // Other errors are passed on, so the group is not reported as unknown to TMDB when the
        // request merely failed.
        if (!isNotFound(error)) throw;
        return filmNeedsMatch("TMDB has no film with ID " + std::to_string(id));
    }
    std::optional<TMDBCollectionDetail> collection;
    // The film is set by now, because the catch above either returns or throws.
    if (movie->belongsToCollection) {
        try {
            collection = client_.fetchCollection(movie->belongsToCollection->id, language, bypassCache, stop,
                                                 failedFollowUps);
        } catch (const std::exception&) {
            // Best effort: the film is matched without its collection, whatever
            // the failure, a stop included.
        }
    }
    return {FilmGroupOutcome::Matched{.movie = std::move(*movie), .collection = std::move(collection), .method = method}};
}

// Turns an IMDb or TVDB identifier into a TMDB film ID, then fetches the film by it. The label is
// used just for the message, so it can keep the file's own spelling.
TMDBMatcher::FilmGroupOutcome TMDBMatcher::findFilm(const std::string& externalID, TMDBExternalSource source,
                                                    const std::string& label, std::string_view language,
                                                    bool bypassCache, std::stop_token stop,
                                                    TMDBFailedFollowUps* failedFollowUps) {
    const auto found = TMDBMatcherDetail::findIfKnown(client_, externalID, source, language, bypassCache, stop);
    // Series among the results are never taken for a film.
    if (!found || !found->movieResults || found->movieResults->empty()) return filmNeedsMatch("TMDB has no film with " + label);
    return filmByID(found->movieResults->front().id, MatchMethod::throughFind, language, bypassCache, stop,
                    failedFollowUps);
}

// Accepts a film without asking when exactly one exact title is from the given year or, failing
// that, from a neighbouring year. With 1999 given, hits from 1999 and 2000 yield the 1999 film,
// while hits from 1998 and 2000 go to the user.
TMDBMatcher::FilmGroupOutcome TMDBMatcher::filmBySearch(const std::string& title, std::optional<std::int64_t> year,
                                                        std::string_view language, bool bypassCache,
                                                        std::stop_token stop, TMDBFailedFollowUps* failedFollowUps) {
    const auto response = client_.searchMovies(title, year, language, bypassCache, stop);
    const auto exact = exactMatches(response.results, title);
    const auto check = [&](std::vector<TMDBMovieSearchItem> pool, std::string reason) {
        return buildFilmCheckMatch(std::move(pool), std::move(reason), language, bypassCache, stop, failedFollowUps);
    };
    if (exact.empty()) {
        // The inexact results are handed over as candidates, so the user can still choose among
        // them.
        return filmNeedsMatch("No film matching " + quoted(title) + " was found on TMDB.", choices(response.results));
    }
    // Without a year even a single exact title is not accepted but put forward for checking,
    // because a title alone may belong to another film.
    if (!year) {
        if (exact.size() == 1) {
            return check(exact, "The file has no year, so please confirm this is the right " + quoted(title) + ".");
        }
        return check(exact, "There are several films called " + quoted(title) + " and no year to tell them apart.");
    }
    const auto ofYear = releasedWithin(exact, *year, 0);
    if (ofYear.size() == 1) {
        return filmByID(ofYear.front().id, MatchMethod::bySearch, language, bypassCache, stop, failedFollowUps);
    }
    if (ofYear.size() > 1) {
        // The neighbouring years are not consulted here: a tie within the right year offers just
        // the films of that year.
        return check(ofYear, "More than one film called " + quoted(title) + " came out in " + std::to_string(*year) + ".");
    }
    // Release years can differ by one between countries or sources, so one year either way is
    // tolerated once the exact year has no hit.
    const auto nextTo = releasedWithin(exact, *year, 1);
    if (nextTo.size() == 1) {
        return filmByID(nextTo.front().id, MatchMethod::bySearch, language, bypassCache, stop, failedFollowUps);
    }
    const std::string several = "Several films match " + quoted(title) + " \u2014 check which one this is.";
    // The candidates are the films from the neighbouring years, or every exact title if there are
    // none.
    return check(nextTo.empty() ? exact : nextTo, several);
}

// Puts one film of the pool forward with its reason and lists the whole pool as candidates. The
// pool must not be empty, since its first element is read; filmBySearch passes lists it has
// already found to be filled.
TMDBMatcher::FilmGroupOutcome TMDBMatcher::buildFilmCheckMatch(std::vector<TMDBMovieSearchItem> pool,
                                                               std::string reason, std::string_view language,
                                                               bool bypassCache, std::stop_token stop,
                                                               TMDBFailedFollowUps* failedFollowUps) {
    pool = TMDBMatcherDetail::byPopularity(std::move(pool));
    // Refers into the pool, so the pool must not be changed or moved from until the result is
    // built.
    const TMDBMovieSearchItem& suggestion = pool.front();
    std::optional<TMDBMovieDetail> film;
    try {
        film = client_.fetchMovie(suggestion.id, language, bypassCache, stop, failedFollowUps);
    } catch (const std::exception&) {
        // Best effort: the search result alone describes the suggestion.
    }
    // Details replace the search result field by field: a year, overview or poster missing from
    // the details is taken from the search result.
    const auto filmYear = film ? dateYear(film->releaseDate) : std::nullopt;
    // Members are initialised in the order written, so moving the film into previewFilm has to
    // stay last; the fields above still read it.
    return {CheckMatchSuggestion{
        .reason = std::move(reason),
        .isFilm = true,
        .suggestedTMDBID = suggestion.id,
        .suggestedTitle = film ? film->title : suggestion.title,
        .suggestedYear = filmYear ? filmYear : suggestion.year(),
        .suggestedOverview = film && film->overview ? film->overview : suggestion.overview,
        .suggestedPosterPath = film && film->posterPath ? film->posterPath : suggestion.posterPath,
        .candidates = choices(pool),
        .previewFilm = std::move(film),
    }};
}

} // namespace tessary

/*
 * Finds the TMDB series for a group of files, by identifier if the input has a deciding one and
 * otherwise by title and year. An identifier is final: if TMDB does not know it, the user is asked
 * and no title search follows. A search yields a match only when exactly one series has both the
 * same normalized title and the same first-air year; other results become a suggestion to check or
 * a request to choose. Failures of the deciding requests are thrown, while a failed preview of a
 * suggestion is tolerated.
 */
#include "Lookup/TMDBMatcher.hpp"

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Platform/Text.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <exception>

namespace tessary {

using TMDBMatcherDetail::dateYear;
using TMDBMatcherDetail::isNotFound;
using TMDBMatcherDetail::quoted;

namespace {

using TVSeriesOutcome = TMDBMatcherInternal::TVSeriesOutcome;

// The candidates may be left out: a failed identifier or a missing title has nothing to choose
// from.
TVSeriesOutcome seriesNeedsMatch(std::string reason, std::vector<TMDBSearchMatchChoice> candidates = {}) {
    return {NeedsMatchInfo{.reason = std::move(reason), .candidates = std::move(candidates)}};
}

// Only fields of the search result are used, so a list of choices costs no further requests. A
// missing popularity is shown as 0.
TMDBSearchMatchChoice choice(const TMDBTVSearchItem& item) {
    return {.tmdbID = item.id,
            .isFilm = false,
            .title = item.name,
            .originalTitle = item.originalName,
            .year = dateYear(item.firstAirDate),
            .overview = item.overview,
            .posterPath = item.posterPath,
            .popularity = item.popularity.value_or(0)};
}

std::vector<TMDBSearchMatchChoice> choices(const std::vector<TMDBTVSearchItem>& items) {
    std::vector<TMDBSearchMatchChoice> all;
    all.reserve(items.size());
    for (const auto& item : items) all.push_back(choice(item));
    return all;
}

// Compares normalized forms of both the translated and the original name, so a file named in the
// show's own language can match too. The results keep TMDB's order.
std::vector<TMDBTVSearchItem> exactMatches(const std::vector<TMDBTVSearchItem>& results, const std::string& title) {
    const std::string wanted = TMDBTitleNormalizer::normalize(title);
    const auto same = [&](const std::string& name) {
        const std::string form = TMDBTitleNormalizer::normalize(name);
        // A title that normalizes to nothing must not equal another such title, or unrelated shows
        // would count as exact matches.
        return !form.empty() && form == wanted;
    };
    std::vector<TMDBTVSearchItem> exact;
    for (const auto& result : results) {
        if (same(result.name) || (result.originalName && same(*result.originalName))) exact.push_back(result);
    }
    return exact;
}

} // namespace

TMDBMatcher::TVSeriesOutcome TMDBMatcher::resolveTVSeriesGroup(const LookupFileInput& input,
                                                               std::string_view language, bool bypassCache,
                                                               std::stop_token stop,
                                                               TMDBFailedFollowUps* failedFollowUps) {
    // Each kind of identifier returns from the switch, so the title below is read only when there
    // is no deciding identifier.
    if (const auto deciding = decidingID(extractOrderedIDs(input))) {
        switch (deciding->kind) {
        case DecidingID::Kind::tmdb:
            return seriesByID(deciding->tmdbID, MatchMethod::byID, language, bypassCache, stop, failedFollowUps);
        case DecidingID::Kind::imdb:
            // Sent lower-cased, as the film group key compares IMDb identifiers;
            // the reason keeps the file's spelling.
            return findSeries(Text::lowercased(deciding->externalID), TMDBExternalSource::imdbID,
                              "IMDb ID " + deciding->externalID, language, bypassCache, stop, failedFollowUps);
        case DecidingID::Kind::tvdb:
            return findSeries(deciding->externalID, TMDBExternalSource::tvdbID, "TVDB ID " + deciding->externalID,
                              language, bypassCache, stop, failedFollowUps);
        }
    }
    const auto& collection = input.metadata.collection;
    const std::string title = collection ? Text::trimmingWhitespaceAndNewlines(collection->title) : std::string();
    // An empty title also covers a missing collection, which is what makes reading its release
    // date below valid.
    if (title.empty()) return seriesNeedsMatch("No show title found in the file name.");
    const auto year =
        collection->releaseDate ? std::optional(collection->releaseDate->year) : std::optional<std::int64_t>();
    return seriesBySearch(title, year, language, bypassCache, stop, failedFollowUps);
}

TMDBMatcher::TVSeriesOutcome TMDBMatcher::seriesByID(std::int64_t id, MatchMethod method, std::string_view language,
                                                     bool bypassCache, std::stop_token stop,
                                                     TMDBFailedFollowUps* failedFollowUps) {
    try {
        return {TVSeriesOutcome::Matched{
            .series = client_.fetchSeries(id, language, bypassCache, stop, failedFollowUps), .method = method}};
    } catch (const TMDBError& error) {
        // Only an unknown ID becomes a question to the user. A network failure is passed on, as it
        // does not show that the series is missing.
        if (!isNotFound(error)) throw;
        return seriesNeedsMatch("TMDB has no TV show with ID " + std::to_string(id));
    }
}

TMDBMatcher::TVSeriesOutcome TMDBMatcher::findSeries(const std::string& externalID, TMDBExternalSource source,
                                                     const std::string& label, std::string_view language,
                                                     bool bypassCache, std::stop_token stop,
                                                     TMDBFailedFollowUps* failedFollowUps) {
    // Absent when TMDB does not know the identifier; other failures are thrown from here.
    const auto found = TMDBMatcherDetail::findIfKnown(client_, externalID, source, language, bypassCache, stop);
    // Films among the results are never taken for a series.
    if (!found || !found->tvResults || found->tvResults->empty()) return seriesNeedsMatch("TMDB has no TV show with " + label);
    // The find answer only supplies the TMDB ID, from its first series. The details come from a
    // second request, and if that finds nothing the reason names the TMDB ID, not the outside one.
    return seriesByID(found->tvResults->front().id, MatchMethod::throughFind, language, bypassCache, stop,
                      failedFollowUps);
}

TMDBMatcher::TVSeriesOutcome TMDBMatcher::seriesBySearch(const std::string& title, std::optional<std::int64_t> year,
                                                         std::string_view language, bool bypassCache,
                                                         std::stop_token stop, TMDBFailedFollowUps* failedFollowUps) {
    const auto response = client_.searchTV(title, year, language, bypassCache, stop);
    const auto exact = exactMatches(response.results, title);
    // Near misses are not taken as a match, but the whole search result is offered for the user to
    // choose from.
    if (exact.empty()) {
        return seriesNeedsMatch("No TV show matching " + quoted(title) + " was found on TMDB.", choices(response.results));
    }
    // Without a year even a single exact match is only suggested, since a remake may share the
    // title.
    if (!year) {
        std::string reason =
            exact.size() == 1
                ? "The file has no year, so please confirm this is the right " + quoted(title) + "."
                : "There are several TV shows called " + quoted(title) + " and no year to tell them apart.";
        return buildSeriesCheckMatch(exact, std::move(reason), language, bypassCache, stop, failedFollowUps);
    }
    // No tolerance of a year either side: a series matches only in its first-air year.
    std::vector<TMDBTVSearchItem> ofYear;
    for (const auto& result : exact) {
        // A result without a readable date never equals the wanted year. For a file of 2005, shows
        // from 2005 and 2004 leave just the first, which is then matched.
        if (dateYear(result.firstAirDate) == year) ofYear.push_back(result);
    }
    if (ofYear.size() == 1) {
        return seriesByID(ofYear.front().id, MatchMethod::bySearch, language, bypassCache, stop, failedFollowUps);
    }
    // With several shows of the right year only those are offered; with none, all exact titles
    // are, so a wrong year in the file name still leads to a choice.
    return buildSeriesCheckMatch(ofYear.empty() ? exact : ofYear,
                                 "Several TV shows match " + quoted(title) + " \u2014 check which one this is.",
                                 language, bypassCache, stop, failedFollowUps);
}

// The pool must not be empty, as its first item becomes the suggestion. Both calls in
// seriesBySearch pass at least one exact match.
TMDBMatcher::TVSeriesOutcome TMDBMatcher::buildSeriesCheckMatch(std::vector<TMDBTVSearchItem> pool,
                                                                std::string reason, std::string_view language,
                                                                bool bypassCache, std::stop_token stop,
                                                                TMDBFailedFollowUps* failedFollowUps) {
    pool = TMDBMatcherDetail::byPopularity(std::move(pool));
    // A reference into the pool, which must not be sorted or changed after this. The list of
    // choices is made from the same order, so the suggestion is also its first entry.
    const TMDBTVSearchItem& suggestion = pool.front();
    std::optional<TMDBSeriesDetail> series;
    try {
        series = client_.fetchSeries(suggestion.id, language, bypassCache, stop, failedFollowUps);
    } catch (const std::exception&) {
        // Best effort: the search result alone describes the suggestion.
    }
    // Details win field by field where they have a value. If they lack a date and the search
    // result says 2005-03-26, the suggested year is still 2005.
    const auto seriesYear = series ? dateYear(series->firstAirDate) : std::nullopt;
    // The preview is the last member set, so the series is moved away only after the title,
    // overview and poster have been read from it.
    return {CheckMatchSuggestion{
        .reason = std::move(reason),
        .isFilm = false,
        .suggestedTMDBID = suggestion.id,
        .suggestedTitle = series ? series->name : suggestion.name,
        .suggestedYear = seriesYear ? seriesYear : dateYear(suggestion.firstAirDate),
        .suggestedOverview = series && series->overview ? series->overview : suggestion.overview,
        .suggestedPosterPath = series && series->posterPath ? series->posterPath : suggestion.posterPath,
        .candidates = choices(pool),
        .previewSeries = std::move(series),
    }};
}

} // namespace tessary

/*
 * Turns TMDB's answers into the rows of the match sheet and words the answers that list nothing.
 * The choice overloads hand four record types to two templates, one for films and one for series,
 * so a search item and a detail record give rows of the same form. Lists are mapped one by one in
 * the order received, and the finished rows then feed postersToLoad, which picks the poster paths
 * still to fetch. No state is kept here: whether a poster is already held is asked of the caller
 * through a callback.
 */
#include "presenters/match/MatchSheetSearch.hpp"

#include "Lookup/TMDBQueryParser.hpp"
#include "Model/PartialDate.hpp"
#include "Platform/Text.hpp"

#include <algorithm>

namespace tessary::match {

namespace {

// A missing date and one that does not parse both give no year, so the row is still listed, only
// without a year.
std::optional<std::int64_t> yearOf(const std::optional<std::string>& date) {
    if (!date) return std::nullopt;
    const auto parsed = PartialDate::fromISOString(*date);
    if (!parsed) return std::nullopt;
    return parsed->year;
}

// Item decides which choice overload runs. The header declares them, so this template can stand
// above their definitions.
template <class Item> std::vector<TMDBSearchMatchChoice> all(const std::vector<Item>& items) {
    std::vector<TMDBSearchMatchChoice> rows;
    rows.reserve(items.size());
    for (const auto& item : items) rows.push_back(choice(item));
    return rows;
}

// A search item and a detail name a film's (or a series') fields alike.
template <class Film> TMDBSearchMatchChoice filmChoice(const Film& film) {
    return {.tmdbID = film.id,
            .isFilm = true,
            .title = film.title,
            .originalTitle = film.originalTitle,
            .year = yearOf(film.releaseDate),
            .overview = film.overview,
            .posterPath = film.posterPath,
            .popularity = film.popularity.value_or(0)};
}

// TMDB names a series' fields differently: name, originalName and firstAirDate become title,
// originalTitle and year. A missing popularity counts as 0, as for films.
template <class Series> TMDBSearchMatchChoice seriesChoice(const Series& series) {
    return {.tmdbID = series.id,
            .isFilm = false,
            .title = series.name,
            .originalTitle = series.originalName,
            .year = yearOf(series.firstAirDate),
            .overview = series.overview,
            .posterPath = series.posterPath,
            .popularity = series.popularity.value_or(0)};
}

} // namespace

TMDBSearchMatchChoice choice(const TMDBMovieSearchItem& film) { return filmChoice(film); }
TMDBSearchMatchChoice choice(const TMDBTVSearchItem& series) { return seriesChoice(series); }
TMDBSearchMatchChoice choice(const TMDBMovieDetail& film) { return filmChoice(film); }
TMDBSearchMatchChoice choice(const TMDBSeriesDetail& series) { return seriesChoice(series); }

std::vector<TMDBSearchMatchChoice> choices(const std::vector<TMDBMovieSearchItem>& films) { return all(films); }
std::vector<TMDBSearchMatchChoice> choices(const std::vector<TMDBTVSearchItem>& series) { return all(series); }

// A blank field returns before the parser is asked. The caller gets none for blank text and for
// text that is no number, and cannot tell the two apart.
std::optional<std::int64_t> searchYear(std::string_view yearText) {
    const auto trimmed = Text::trimmingWhitespaceAndNewlines(yearText);
    if (trimmed.empty()) return std::nullopt;
    return TMDBQueryParser::decimalInteger(trimmed);
}

std::string noFilmsMessage(std::string_view query) {
    return "No films found on TMDB for \u201C" + std::string(query) + "\u201D.";
}

std::string noShowsMessage(std::string_view query) {
    return "No TV shows found on TMDB for \u201C" + std::string(query) + "\u201D.";
}

std::string imdbNotFoundMessage(std::string_view imdbID) {
    return "TMDB has nothing matching IMDb ID " + std::string(imdbID) + ".";
}

std::string tvdbNotFoundMessage(std::string_view tvdbID) {
    return "TMDB has no TV show matching TVDB ID " + std::string(tvdbID) + ".";
}

std::vector<std::string> postersToLoad(const std::vector<TMDBSearchMatchChoice>& rows,
                                       const std::function<bool(const std::string&)>& held) {
    std::vector<std::string> paths;
    // The limit counts rows, not paths: if 3 of the first twelve rows have no poster, at most 9
    // paths come back, and row 13 does not fill the gap.
    const auto count = std::min(rows.size(), postersPerSearch);
    for (std::size_t index = 0; index < count; ++index) {
        const auto& path = rows[index].posterPath;
        // The order matters: the path is dereferenced only once it is known to exist. The linear
        // search for duplicates stays cheap because paths never holds more than twelve entries.
        if (!path || path->empty() || held(*path) || std::ranges::find(paths, *path) != paths.end()) continue;
        paths.push_back(*path);
    }
    return paths;
}

std::string filmCountText(std::size_t count) { return std::to_string(count) + " found"; }

} // namespace tessary::match

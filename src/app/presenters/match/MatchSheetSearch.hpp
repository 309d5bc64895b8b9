#pragma once

#include "Lookup/MatchStatus.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the match sheet's search: what is asked, how TMDB's answers
// become rows, and the texts of answers that list nothing.
namespace tessary::match {

// Rows from search and find answers, in TMDB's order.
[[nodiscard]] TMDBSearchMatchChoice choice(const TMDBMovieSearchItem& film);
[[nodiscard]] TMDBSearchMatchChoice choice(const TMDBTVSearchItem& series);
// The one row an identifier lookup lists.
[[nodiscard]] TMDBSearchMatchChoice choice(const TMDBMovieDetail& film);
[[nodiscard]] TMDBSearchMatchChoice choice(const TMDBSeriesDetail& series);
[[nodiscard]] std::vector<TMDBSearchMatchChoice> choices(const std::vector<TMDBMovieSearchItem>& films);
[[nodiscard]] std::vector<TMDBSearchMatchChoice> choices(const std::vector<TMDBTVSearchItem>& series);

// The Year field's text as a year: a decimal integer after trimming (any value
// that fits 64 bits), else none, silently.
[[nodiscard]] std::optional<std::int64_t> searchYear(std::string_view yearText);

// “No films found on TMDB for “q”.” and its TV form; q is the trimmed query.
[[nodiscard]] std::string noFilmsMessage(std::string_view query);
[[nodiscard]] std::string noShowsMessage(std::string_view query);
[[nodiscard]] std::string imdbNotFoundMessage(std::string_view imdbID);
[[nodiscard]] std::string tvdbNotFoundMessage(std::string_view tvdbID);

// How many rows get posters from one search: the first twelve.
inline constexpr std::size_t postersPerSearch = 12;

// The poster paths one load fetches, in order: among the first twelve rows,
// each path once, none already held.
[[nodiscard]] std::vector<std::string> postersToLoad(const std::vector<TMDBSearchMatchChoice>& rows,
                                                     const std::function<bool(const std::string&)>& held);

// "20 found" above the film list.
[[nodiscard]] std::string filmCountText(std::size_t count);

} // namespace tessary::match

#pragma once

#include "TMDB/TMDBSeriesRecords.hpp"
#include "presenters/match/MatchSheetState.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tessary::match {

// One entry of the season picker: "Season 1 (10)", or the name alone when TMDB
// gives no episode count.
[[nodiscard]] std::string seasonPickerLabel(const TMDBSeasonSummary& season);

// What an episode row shows.
struct EpisodeRowView {
    std::string placeCode;                  // "S01E05"
    std::string title;                      // "Pilot (Part 2)" reads "Pilot, Episode Two"
    bool titleMatch;                        // the file's own title names this episode
    std::optional<std::string> overview;    // absent when empty
    std::optional<std::string> airDate;     // as TMDB gives it; absent when empty

    bool operator==(const EpisodeRowView&) const = default;
};

// The row of a TMDB episode, matched against the title of the file being matched.
[[nodiscard]] EpisodeRowView episodeRow(const TMDBEpisodeDetail& episode, std::string_view fileTitle);

// The text of a mode's empty result list.
[[nodiscard]] std::string_view emptyResultsText(MatchMode mode, bool isSearching) noexcept;

// The text of the episode column when it lists no episode.
[[nodiscard]] std::string_view emptyEpisodesText(bool seriesChosen) noexcept;

} // namespace tessary::match

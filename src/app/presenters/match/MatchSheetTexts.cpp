/*
 * Words the season picker, the episode rows and the empty lists of the match sheet from TMDB's
 * records and the sheet's mode.
 */
#include "presenters/match/MatchSheetTexts.hpp"

#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

namespace tessary::match {

// A count of 0 is still a count and reads "(0)"; only a missing one leaves the name alone.
std::string seasonPickerLabel(const TMDBSeasonSummary& season) {
    if (!season.episodeCount) return season.name;
    return season.name + " (" + std::to_string(*season.episodeCount) + ")";
}

namespace {

// Folds empty text into absent text, so the view has a single case to test for.
std::optional<std::string> unlessEmpty(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

} // namespace

// The place code is built from TMDB's season and episode numbers, not from the file's name.
EpisodeRowView episodeRow(const TMDBEpisodeDetail& episode, std::string_view fileTitle) {
    return EpisodeRowView{
        .placeCode = PlexNameParser::EpisodePlace{episode.seasonNumber, episode.episodeNumber}.code(),
        .title = TMDBTitleNormalizer::tidiedEpisodeTitle(episode.name),
        // Matched on TMDB's own name, not the tidied one shown.
        .titleMatch = TMDBTitleNormalizer::episodeTitlesEqual(episode.name, fileTitle),
        .overview = unlessEmpty(episode.overview),
        .airDate = unlessEmpty(episode.airDate),
    };
}

std::string_view emptyResultsText(MatchMode mode, bool isSearching) noexcept {
    // A running search comes before the mode, so the hints on what to type appear only while idle.
    if (isSearching) return "Searching TMDB…";
    switch (mode) {
    case MatchMode::film:
        return "Search by film title, or paste a TMDB or IMDb ID or link.";
    case MatchMode::tv:
        return "Search by show name, or paste a TMDB, IMDb or TVDB ID.";
    }
    return {};
}

std::string_view emptyEpisodesText(bool seriesChosen) noexcept {
    return seriesChosen ? "No episodes listed for this season." : "Choose a series on the left to see its episodes.";
}

} // namespace tessary::match

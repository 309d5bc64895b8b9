/*
 * Builds the state the match sheet opens with and answers the questions asked of it afterwards:
 * which season and episode to select, whether a note is due and whether a match can be applied.
 * The opening state is layered, first the file's own metadata, then a check-match suggestion over
 * it, unless a preloaded state replaces both. The functions read their arguments and return values
 * without changing anything, so storing a picked season or episode in the state is left to the
 * caller.
 */
#include "presenters/match/MatchSheetState.hpp"

#include "Parsing/PlexNameParser.hpp"

#include <algorithm>

namespace tessary::match {

// The switch has no default, so a compiler can warn when a new mode lacks its word. The empty
// return is reached only by a value outside the enum.
std::string_view rawValue(MatchMode mode) noexcept {
    switch (mode) {
    case MatchMode::film:
        return "Film";
    case MatchMode::tv:
        return "TV Episode";
    }
    return {};
}

namespace {

// Films and a film's extras search as films; every other kind searches its series.
bool isFilmLike(const MediaKind& kind) {
    if (kind.isFilm()) return true;
    const auto* extra = kind.asExtra();
    return extra != nullptr && extra->scope == ExtraScope::film;
}

std::string yearText(const std::optional<PartialDate>& date) {
    return date ? std::to_string(date->year) : std::string();
}

} // namespace

MatchSheetState initialMatchSheetState(const QueuedFileItem& item, std::optional<MatchMode> initialMode,
                                       const std::optional<MatchSheetPreloadedState>& preloaded) {
    // Returns before item or initialMode is read. The fields not copied, such as isSearching,
    // isApplying and errorMessage, keep their defaults, so the sheet opens idle and without an
    // error.
    if (preloaded) {
        return MatchSheetState{
            .mode = preloaded->mode,
            .query = preloaded->query,
            .yearText = preloaded->yearText,
            .filmResults = preloaded->filmResults,
            .selectedFilmID = preloaded->selectedFilmID,
            .tvResults = preloaded->tvResults,
            .selectedSeriesID = preloaded->selectedSeriesID,
            .selectedSeriesDetail = preloaded->selectedSeriesDetail,
            .selectedSeasonNumber = preloaded->selectedSeasonNumber,
            .seasonDetail = preloaded->seasonDetail,
            .selectedEpisodeNumber = preloaded->selectedEpisodeNumber,
            .applyToFolder = preloaded->applyToFolder,
        };
    }

    const MediaMetadata& metadata = item.metadata;
    const bool filmLike = isFilmLike(metadata.kind);
    MatchSheetState state{.mode = initialMode.value_or(filmLike ? MatchMode::film : MatchMode::tv)};

    // The query follows the file's kind, not the mode: a film opened in TV mode
    // still offers its own title.
    if (filmLike) {
        state.query = metadata.item.title;
        state.yearText = yearText(metadata.item.releaseDate);
    } else if (metadata.collection) {
        // A file with a collection searches by the collection's title and year. Without one, the
        // item's own title is used and the year stays empty.
        state.query = metadata.collection->title;
        state.yearText = yearText(metadata.collection->releaseDate);
    } else {
        state.query = metadata.item.title;
    }

    // Season and episode fall back to 1 each. A season numbered 0 is a number like the rest here
    // and is kept.
    state.selectedSeasonNumber = metadata.season ? metadata.season->number : 1;
    state.selectedEpisodeNumber = metadata.item.episodeNumber.value_or(1);

    // Must come after the file's values, since it overwrites them. The season changes only when
    // the suggestion names one, while the episode is taken as the suggestion has it. The mode is
    // left as chosen above.
    if (const auto* suggestion = item.matchStatus.asCheckMatch()) {
        if (suggestion->isFilm) {
            state.filmResults = suggestion->candidates;
            state.selectedFilmID = suggestion->suggestedTMDBID;
        } else {
            state.tvResults = suggestion->candidates;
            state.selectedSeriesID = suggestion->suggestedTMDBID;
            state.selectedSeriesDetail = suggestion->previewSeries;
            state.seasonDetail = suggestion->previewSeason;
            if (suggestion->suggestedSeasonNumber) state.selectedSeasonNumber = *suggestion->suggestedSeasonNumber;
            state.selectedEpisodeNumber = suggestion->suggestedEpisodeNumber;
        }
    }
    return state;
}

// With seasons 0, 1 and 2 listed, a file from season 2 gets 2, and one from season 5 gets 1, the
// first above 0. If only season 0 is listed, the result is 0. A file without a season asks for 1.
std::int64_t pickInitialSeason(const TMDBSeriesDetail& detail, std::optional<std::int64_t> fileSeason) {
    const std::int64_t wanted = fileSeason.value_or(1);
    if (!detail.seasons || detail.seasons->empty()) return 1;
    const auto& seasons = *detail.seasons;
    if (std::ranges::any_of(seasons, [&](const TMDBSeasonSummary& s) { return s.seasonNumber == wanted; })) {
        return wanted;
    }
    const auto regular = std::ranges::find_if(seasons, [](const TMDBSeasonSummary& s) { return s.seasonNumber > 0; });
    return regular != seasons.end() ? regular->seasonNumber : seasons.front().seasonNumber;
}

// Fallback is by position, not by number: a file asking for episode 7 in a season that lists 4, 5
// and 6 gets 4. The check for an empty list also guards the call to front().
std::optional<std::int64_t> pickEpisode(const TMDBSeasonDetail& season, std::optional<std::int64_t> fileEpisode) {
    if (!season.episodes || season.episodes->empty()) return std::nullopt;
    const std::int64_t wanted = fileEpisode.value_or(1);
    const auto& episodes = *season.episodes;
    if (std::ranges::any_of(episodes, [&](const TMDBEpisodeDetail& e) { return e.episodeNumber == wanted; })) {
        return wanted;
    }
    return episodes.front().episodeNumber;
}

std::string peerSwitchLabel(const MediaKind& kind, std::size_t peers) {
    // Only a film itself counts its copies; a film's extra counts its folder.
    return "Use for all " + std::to_string(peers) + (kind.isFilm() ? " files of this film" : " files in this folder");
}

std::optional<std::string> keptPlaceNote(const MatchSheetState& state, const std::filesystem::path& url) {
    if (state.mode != MatchMode::tv || !state.selectedEpisodeNumber) return std::nullopt;
    const auto place = PlexNameParser::episodePlace(url);
    if (!place) return std::nullopt;
    // Both numbers must agree for the note to be dropped. A file named as S01E02 with season 1,
    // episode 3 selected gives the note; with episode 2 selected it gives none.
    if (place->season == state.selectedSeasonNumber && place->episode == *state.selectedEpisodeNumber) {
        return std::nullopt;
    }
    return "This file stays at " + place->code();
}

// Each mode looks only at its own selection, so a film picked earlier does not enable applying in
// TV mode. isApplying is not considered here.
bool canApply(const MatchSheetState& state) noexcept {
    switch (state.mode) {
    case MatchMode::film:
        return state.selectedFilmID.has_value();
    case MatchMode::tv:
        return state.selectedSeriesID.has_value() && state.selectedEpisodeNumber.has_value();
    }
    return false;
}

} // namespace tessary::match

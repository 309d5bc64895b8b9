#pragma once

#include "Lookup/MatchStatus.hpp"
#include "Model/MediaKind.hpp"
#include "Model/RawValue.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"
#include "model/QueuedFileItem.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::match {

// What the match sheet searches for and what its selection means.
enum class MatchMode { film, tv };

// "Film", "TV Episode": also the picker's words.
[[nodiscard]] std::string_view rawValue(MatchMode mode) noexcept;

// A starting state that replaces the one derived from the file (the screenshot
// scenes use it). The decoded poster thumbnails are images, so the sheet keeps
// them beside this record rather than in it.
struct MatchSheetPreloadedState {
    MatchMode mode;
    std::string query;
    std::string yearText;
    std::vector<TMDBSearchMatchChoice> filmResults;
    std::optional<std::int64_t> selectedFilmID = std::nullopt;
    std::vector<TMDBSearchMatchChoice> tvResults;
    std::optional<std::int64_t> selectedSeriesID = std::nullopt;
    std::optional<TMDBSeriesDetail> selectedSeriesDetail = std::nullopt;
    std::int64_t selectedSeasonNumber = 1;
    std::optional<TMDBSeasonDetail> seasonDetail = std::nullopt;
    std::optional<std::int64_t> selectedEpisodeNumber = std::nullopt;
    bool applyToFolder = false;

    bool operator==(const MatchSheetPreloadedState&) const = default;
};

// Everything the match sheet holds while it is shown, except its thumbnails.
struct MatchSheetState {
    MatchMode mode;
    std::string query;
    std::string yearText;
    bool isSearching = false;
    std::optional<std::string> errorMessage = std::nullopt;
    std::vector<TMDBSearchMatchChoice> filmResults;
    std::optional<std::int64_t> selectedFilmID = std::nullopt;
    std::vector<TMDBSearchMatchChoice> tvResults;
    std::optional<std::int64_t> selectedSeriesID = std::nullopt;
    std::optional<TMDBSeriesDetail> selectedSeriesDetail = std::nullopt;
    std::int64_t selectedSeasonNumber = 1; // there is always a season
    std::optional<TMDBSeasonDetail> seasonDetail = std::nullopt;
    std::optional<std::int64_t> selectedEpisodeNumber = std::nullopt;
    bool isLoadingEpisodes = false;
    bool applyToFolder = false;
    bool isApplying = false;

    bool operator==(const MatchSheetState&) const = default;
};

// The state the sheet opens with. A preloaded state is taken as it is; otherwise
// the mode, the query and year, season and episode come from the file, and a
// check-match suggestion lists its candidates with its choice selected.
[[nodiscard]] MatchSheetState initialMatchSheetState(const QueuedFileItem& item,
                                                     std::optional<MatchMode> initialMode,
                                                     const std::optional<MatchSheetPreloadedState>& preloaded);

// The season shown first for a series: the file's own when listed, else the
// first listed above the specials, else the first listed; 1 when none is listed.
[[nodiscard]] std::int64_t pickInitialSeason(const TMDBSeriesDetail& detail,
                                             std::optional<std::int64_t> fileSeason);

// The episode chosen once a season has loaded: the file's own when listed, else
// the season's first; none when the season lists no episode.
[[nodiscard]] std::optional<std::int64_t> pickEpisode(const TMDBSeasonDetail& season,
                                                      std::optional<std::int64_t> fileEpisode);

// "Use for all 3 files of this film", "Use for all 5 files in this folder".
[[nodiscard]] std::string peerSwitchLabel(const MediaKind& kind, std::size_t peers);
// The switch is offered only when the match reaches another file.
[[nodiscard]] constexpr bool showsPeerSwitch(std::size_t peers) noexcept { return peers >= 2; }

// "This file stays at S01E02" when, in TV mode, the chosen episode is not the
// place the file's name gives: the name is not changed by a match.
[[nodiscard]] std::optional<std::string> keptPlaceNote(const MatchSheetState& state,
                                                       const std::filesystem::path& url);

// A film chosen in film mode; a series and an episode in TV mode.
[[nodiscard]] bool canApply(const MatchSheetState& state) noexcept;

} // namespace tessary::match

namespace tessary {
template <>
struct CaseList<match::MatchMode> {
    static constexpr std::array cases{match::MatchMode::film, match::MatchMode::tv};
};
} // namespace tessary

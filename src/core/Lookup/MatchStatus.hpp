#pragma once

#include "Model/MediaKind.hpp"
#include "Model/RawValue.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessary {

// How a confirmed match was found.
enum class MatchMethod { byID, throughFind, bySearch, manual };

[[nodiscard]] std::string_view rawValue(MatchMethod method) noexcept;
// "Matched by ID", "Matched by external ID", "Matched by search", "Chosen manually".
[[nodiscard]] std::string_view label(MatchMethod method) noexcept;

template <>
struct CaseList<MatchMethod> {
    static constexpr std::array cases{MatchMethod::byID, MatchMethod::throughFind, MatchMethod::bySearch,
                                      MatchMethod::manual};
};

// One TMDB film or series offered to the user; identified by tmdbID alone.
struct TMDBSearchMatchChoice {
    std::int64_t tmdbID;
    bool isFilm;
    std::string title;
    std::optional<std::string> originalTitle = std::nullopt;
    std::optional<std::int64_t> year = std::nullopt;
    std::optional<std::string> overview = std::nullopt;
    std::optional<std::string> posterPath = std::nullopt; // as TMDB gives it
    double popularity = 0;

    [[nodiscard]] std::int64_t id() const noexcept { return tmdbID; }
    bool operator==(const TMDBSearchMatchChoice&) const = default;
};

// A confirmed match: the film, or the series of an episode.
struct MatchInfo {
    MatchMethod method;
    bool isFilm;
    std::int64_t tmdbID;
    std::string title;
    std::optional<std::int64_t> year = std::nullopt;
    std::optional<std::string> collectionName = std::nullopt;
    std::optional<std::int64_t> collectionTMDBID = std::nullopt;
    std::optional<std::int64_t> seasonNumber = std::nullopt;
    std::optional<std::int64_t> episodeNumber = std::nullopt;
    std::optional<std::string> episodeTitle = std::nullopt;
    std::optional<std::int64_t> episodeTMDBID = std::nullopt;

    // "Title (2001)" for a film; "Show · S1 E2 · Pilot" for an episode, without the year.
    [[nodiscard]] std::string oneLineSummary() const;
    // "Title (2001) · TMDB 1234 · in Saga Collection"; "Show (2004) · S1 E2 · Pilot · TMDB 5678".
    [[nodiscard]] std::string bannerDescription() const;

    bool operator==(const MatchInfo&) const = default;
};

// A proposed match that waits for the user's confirmation.
struct CheckMatchSuggestion {
    std::string reason; // one sentence: why the match needs a check
    bool isFilm;
    std::int64_t suggestedTMDBID;
    std::string suggestedTitle;
    std::optional<std::int64_t> suggestedYear = std::nullopt;
    std::optional<std::string> suggestedOverview = std::nullopt;
    std::optional<std::string> suggestedPosterPath = std::nullopt;
    std::optional<std::int64_t> suggestedSeasonNumber = std::nullopt;
    std::optional<std::int64_t> suggestedEpisodeNumber = std::nullopt;
    std::optional<std::string> suggestedEpisodeTitle = std::nullopt;
    std::vector<TMDBSearchMatchChoice> candidates;
    // The suggestion's details as already fetched, so the views need not ask again.
    std::optional<TMDBMovieDetail> previewFilm = std::nullopt;
    std::optional<TMDBSeriesDetail> previewSeries = std::nullopt;
    std::optional<TMDBSeasonDetail> previewSeason = std::nullopt;
    std::optional<TMDBEpisodeDetail> previewEpisode = std::nullopt;

    // The oneLineSummary form of the suggestion.
    [[nodiscard]] std::string suggestionHeadline() const;

    bool operator==(const CheckMatchSuggestion&) const = default;
};

// No usable match: why, and the titles offered instead (possibly none).
struct NeedsMatchInfo {
    std::string reason;
    std::vector<TMDBSearchMatchChoice> candidates;

    bool operator==(const NeedsMatchInfo&) const = default;
};

// The file is an extra of a parent title.
struct ExtraMatchInfo {
    std::optional<std::string> parentTitle = std::nullopt;
    std::optional<std::int64_t> parentYear = std::nullopt;
    std::optional<std::int64_t> parentTMDBID = std::nullopt;
    ExtraCategory category;

    bool operator==(const ExtraMatchInfo&) const = default;
};

// What a TMDB lookup concluded for one file, or that none has run or one is running.
struct MatchStatus {
    struct NotLookedUp {
        bool operator==(const NotLookedUp&) const = default;
    };
    struct LookingUp {
        bool operator==(const LookingUp&) const = default;
    };

    std::variant<MatchInfo, CheckMatchSuggestion, NeedsMatchInfo, ExtraMatchInfo, NotLookedUp, LookingUp> value;

    [[nodiscard]] static MatchStatus matched(MatchInfo info) { return {std::move(info)}; }
    [[nodiscard]] static MatchStatus checkMatch(CheckMatchSuggestion suggestion) { return {std::move(suggestion)}; }
    [[nodiscard]] static MatchStatus needsMatch(NeedsMatchInfo info) { return {std::move(info)}; }
    [[nodiscard]] static MatchStatus extra(ExtraMatchInfo info) { return {std::move(info)}; }
    [[nodiscard]] static MatchStatus notLookedUp() { return {NotLookedUp{}}; }
    [[nodiscard]] static MatchStatus lookingUp() { return {LookingUp{}}; }

    [[nodiscard]] bool isMatched() const noexcept { return std::holds_alternative<MatchInfo>(value); }
    [[nodiscard]] bool isCheckMatch() const noexcept { return std::holds_alternative<CheckMatchSuggestion>(value); }
    [[nodiscard]] bool isNeedsMatch() const noexcept { return std::holds_alternative<NeedsMatchInfo>(value); }
    [[nodiscard]] bool isExtra() const noexcept { return std::holds_alternative<ExtraMatchInfo>(value); }
    [[nodiscard]] bool isNotLookedUp() const noexcept { return std::holds_alternative<NotLookedUp>(value); }
    [[nodiscard]] bool isLookingUp() const noexcept { return std::holds_alternative<LookingUp>(value); }

    // The payload of the case, or null for any other case.
    [[nodiscard]] const MatchInfo* asMatched() const noexcept { return std::get_if<MatchInfo>(&value); }
    [[nodiscard]] const CheckMatchSuggestion* asCheckMatch() const noexcept {
        return std::get_if<CheckMatchSuggestion>(&value);
    }
    [[nodiscard]] const NeedsMatchInfo* asNeedsMatch() const noexcept { return std::get_if<NeedsMatchInfo>(&value); }
    [[nodiscard]] const ExtraMatchInfo* asExtra() const noexcept { return std::get_if<ExtraMatchInfo>(&value); }

    // "Matched", "Check match", "Needs match", "Extra", "Not looked up", "Looking up…".
    [[nodiscard]] std::string_view pillLabel() const noexcept;

    bool operator==(const MatchStatus&) const = default;
};

} // namespace tessary

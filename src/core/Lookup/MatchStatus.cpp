/*
 * Builds the display texts of lookup outcomes: match methods, confirmed and suggested matches, and
 * statuses. The one-line form of a match and of a suggestion both come from summary, so they read
 * alike, while the banner assembles a longer line from the same helpers. Episode texts are lists
 * of parts joined by one separator, with missing parts left out.
 */
#include "Lookup/MatchStatus.hpp"

#include <fmt/format.h>

namespace tessary {

namespace {

constexpr std::string_view separator = " \u00B7 ";

std::string titleAndYear(const std::string& title, const std::optional<std::int64_t>& year) {
    if (!year) return title;
    return fmt::format("{} ({})", title, *year);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before each part but the first, so a single part stands alone and an
        // empty list gives an empty text.
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

// "S1 E2" and the episode title, each only when it says something.
void appendEpisodeParts(std::vector<std::string>& parts, const std::optional<std::int64_t>& season,
                        const std::optional<std::int64_t>& episode, const std::optional<std::string>& episodeTitle) {
    // Both numbers must be present, but zero is a value like any other: season 0, episode 3 gives
    // "S0 E3".
    if (season && episode) parts.push_back(fmt::format("S{} E{}", *season, *episode));
    if (episodeTitle && !episodeTitle->empty()) parts.push_back(*episodeTitle);
}

std::string summary(bool isFilm, const std::string& title, const std::optional<std::int64_t>& year,
                    const std::optional<std::int64_t>& season, const std::optional<std::int64_t>& episode,
                    const std::optional<std::string>& episodeTitle) {
    if (isFilm) return titleAndYear(title, year);
    // The year is dropped for an episode, just as the season and episode arguments are ignored for
    // a film.
    std::vector<std::string> parts{title};
    appendEpisodeParts(parts, season, episode, episodeTitle);
    return joined(parts);
}

} // namespace

std::string_view rawValue(MatchMethod method) noexcept {
    switch (method) {
    case MatchMethod::byID: return "byID";
    case MatchMethod::throughFind: return "throughFind";
    case MatchMethod::bySearch: return "bySearch";
    case MatchMethod::manual: return "manual";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::string_view label(MatchMethod method) noexcept {
    switch (method) {
    case MatchMethod::byID: return "Matched by ID";
    case MatchMethod::throughFind: return "Matched by external ID";
    case MatchMethod::bySearch: return "Matched by search";
    case MatchMethod::manual: return "Chosen manually";
    }
    return {};
}

std::string MatchInfo::oneLineSummary() const {
    return summary(isFilm, title, year, seasonNumber, episodeNumber, episodeTitle);
}

std::string MatchInfo::bannerDescription() const {
    if (isFilm) {
        std::string text = titleAndYear(title, year) + fmt::format("{}TMDB {}", separator, tmdbID);
        if (collectionName && !collectionName->empty()) text += fmt::format("{}in {}", separator, *collectionName);
        return text;
    }
    // Unlike the one-line form, the banner keeps the year of the show. The TMDB number added last
    // is tmdbID, the series' own, not episodeTMDBID.
    std::vector<std::string> parts{titleAndYear(title, year)};
    appendEpisodeParts(parts, seasonNumber, episodeNumber, episodeTitle);
    parts.push_back(fmt::format("TMDB {}", tmdbID));
    return joined(parts);
}

std::string CheckMatchSuggestion::suggestionHeadline() const {
    return summary(isFilm, suggestedTitle, suggestedYear, suggestedSeasonNumber, suggestedEpisodeNumber,
                   suggestedEpisodeTitle);
}

std::string_view MatchStatus::pillLabel() const noexcept {
    struct Labels {
        std::string_view operator()(const MatchInfo&) const { return "Matched"; }
        std::string_view operator()(const CheckMatchSuggestion&) const { return "Check match"; }
        std::string_view operator()(const NeedsMatchInfo&) const { return "Needs match"; }
        std::string_view operator()(const ExtraMatchInfo&) const { return "Extra"; }
        std::string_view operator()(const NotLookedUp&) const { return "Not looked up"; }
        std::string_view operator()(const LookingUp&) const { return "Looking up\u2026"; }
    };
    // Labels has one overload per alternative and no catch-all, so a new alternative in the
    // variant does not compile until it gets a label. The views point at string literals and stay
    // valid after the status is gone.
    return std::visit(Labels{}, value);
}

} // namespace tessary

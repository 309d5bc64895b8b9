#pragma once

// The matcher's private members for its own source files and its tests; not for
// use elsewhere.

#include "Lookup/TMDBMatcher.hpp"
#include "TMDB/TMDBError.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessary {

struct TMDBMatcherInternal {
    using FilmNameAndTagInfo = TMDBMatcher::FilmNameAndTagInfo;
    using OrderedIDs = TMDBMatcher::OrderedIDs;
    using TVSeriesOutcome = TMDBMatcher::TVSeriesOutcome;
    using FilmGroupOutcome = TMDBMatcher::FilmGroupOutcome;

    static std::optional<std::string> nonEmpty(std::optional<std::string_view> text) {
        return TMDBMatcher::nonEmpty(text);
    }
    static FilmNameAndTagInfo filmNameAndTagInfo(const LookupFileInput& input) {
        return TMDBMatcher::filmNameAndTagInfo(input);
    }
    static TMDBMatcher::FilmGroupKey filmGroupKey(const FilmNameAndTagInfo& info, std::string folderKey) {
        return TMDBMatcher::filmGroupKey(info, std::move(folderKey));
    }
    static OrderedIDs extractOrderedIDs(const LookupFileInput& input) { return TMDBMatcher::extractOrderedIDs(input); }
    static ExternalIDs savedTagIDs(const MatroskaFile* file, std::uint64_t level) {
        return TMDBMatcher::savedTagIDs(file, level);
    }
    static std::string tvSeriesGroupKey(const LookupFileInput& input) { return TMDBMatcher::tvSeriesGroupKey(input); }
    static std::optional<std::string> parsedExplicitEpisodeTitle(const std::filesystem::path& url) {
        return TMDBMatcher::parsedExplicitEpisodeTitle(url);
    }
    static bool savedTagNamesAnotherMatch(const ExternalIDs& saved, std::int64_t matchedTMDB,
                                          const std::optional<std::string>& matchedIMDb,
                                          std::optional<std::int64_t> matchedTVDB, std::optional<std::string>& into,
                                          const std::set<MetadataFieldKey>& editedFields) {
        return TMDBMatcher::savedTagNamesAnotherMatch(saved, matchedTMDB, matchedIMDb, matchedTVDB, into,
                                                      editedFields);
    }
    static FilmGroupOutcome resolveFilmGroup(TMDBMatcher& matcher, const LookupFileInput& input,
                                             std::string_view language, bool bypassCache, std::stop_token stop = {}) {
        return matcher.resolveFilmGroup(input, language, bypassCache, std::move(stop));
    }
    static TVSeriesOutcome resolveTVSeriesGroup(TMDBMatcher& matcher, const LookupFileInput& input,
                                                std::string_view language, bool bypassCache,
                                                std::stop_token stop = {}) {
        return matcher.resolveTVSeriesGroup(input, language, bypassCache, std::move(stop));
    }
};

// Pieces the film and series resolvers share.
namespace TMDBMatcherDetail {

[[nodiscard]] inline bool isNotFound(const TMDBError& error) noexcept {
    return error.kind() == TMDBError::Kind::notFound;
}

// The year of a TMDB date text, read as a partial date; absent when it does not read.
[[nodiscard]] std::optional<std::int64_t> dateYear(const std::optional<std::string>& date);

// Most popular first, a missing popularity counting as 0; equals keep TMDB's order.
template <typename Item>
[[nodiscard]] std::vector<Item> byPopularity(std::vector<Item> pool) {
    std::stable_sort(pool.begin(), pool.end(), [](const Item& a, const Item& b) {
        return a.popularity.value_or(0) > b.popularity.value_or(0);
    });
    return pool;
}

// "‘" + title + "’": titles in reasons are quoted typographically.
[[nodiscard]] inline std::string quoted(const std::string& title) { return "\u2018" + title + "\u2019"; }

} // namespace TMDBMatcherDetail

} // namespace tessary

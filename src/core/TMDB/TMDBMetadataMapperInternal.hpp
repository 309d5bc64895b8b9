#pragma once

// Pieces shared by the mapper's source files; not for use elsewhere.

#include "Model/PartialDate.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::TMDBMetadataMapper::detail {

inline constexpr std::string_view castPictureSize = "w185";
// The identity and name of the TMDB synopsis candidate.
inline constexpr std::string_view tmdbSourceID = "tmdb";
inline constexpr std::string_view tmdbSourceName = "TMDB";

// Whether the key is free to write: not in the edited set.
[[nodiscard]] inline bool writable(const EditedFields& editedFields, MetadataFieldKey key) {
    return !editedFields.contains(key);
}

// The date of a TMDB date text; absent when there is none or it does not read.
[[nodiscard]] inline std::optional<PartialDate> dateOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return PartialDate::fromISOString(*text);
}

// A field TMDB may leave out: a value replaces it, an absent one clears it only when asked to
// (on a match change).
template <typename T>
void fillOptional(std::optional<T>& field, std::optional<T> value, bool clear) {
    if (value || clear) field = std::move(value);
}

// A list field: a non-empty TMDB list replaces it, an empty one clears it only when asked to.
template <typename T>
void fillList(std::vector<T>& field, std::vector<T> value, bool clear) {
    if (!value.empty() || clear) field = std::move(value);
}

// The address of a cast picture at the cast size; absent for a blank path.
[[nodiscard]] std::optional<std::string> castPictureURL(const std::optional<std::string>& profilePath);
// The preferred country, trimmed and upper-cased, then "US" unless it is "US".
[[nodiscard]] std::vector<std::string> ratingCountries(std::string_view preferredCountry);
// Whether a stored TMDB identifier names another title than the id: a blank or
// absent one names none; a text that is no number names another.
[[nodiscard]] bool namesAnotherTitle(const ExternalIDs& stored, std::int64_t id);
// The one "tmdb" candidate, in place of the earlier one or at the end.
void placeTMDBCandidate(SourceSynopsis candidate, MediaMetadata& into);
// Fills the ratings with the TMDB rating, or empties them on a match change.
void applyTMDBRating(std::optional<double> voteAverage, std::optional<std::int64_t> voteCount, bool matchChange,
                     ItemMetadata& item);

enum class CrewRole { director, writer, producer };
[[nodiscard]] std::vector<std::string> crewNames(const std::optional<std::vector<TMDBCrewItem>>& crew, CrewRole role);
// By billing order, those without one after, each a cast member.
[[nodiscard]] std::vector<CastMember> orderedCast(const std::optional<std::vector<TMDBCastItem>>& cast);
// Each name cleaned, blanks dropped, duplicates kept.
[[nodiscard]] std::vector<std::string> cleanedNames(const std::vector<std::string>& names);
// The TMDB identifier as the metadata stores it: the bare number.
[[nodiscard]] inline std::string storedID(std::int64_t id) { return std::to_string(id); }

} // namespace tessary::TMDBMetadataMapper::detail

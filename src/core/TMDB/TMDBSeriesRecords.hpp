#pragma once

#include "Model/RawValue.hpp"
#include "Platform/JSON.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSharedRecords.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// TMDB's answers about TV series: the detail of a series and of a season with its
// episodes, an episode's pictures, the series title search and the find request,
// with the records nested in them. Plain values, only ever decoded (strictly: see
// Platform/JSON.hpp), each from the JSON key named beside it.
namespace tessary {

// One broadcaster of a series.
struct TMDBNetwork {
    std::int64_t id;                                         // "id"
    std::string name;                                        // "name"
    std::optional<std::string> originCountry = std::nullopt; // "origin_country"

    bool operator==(const TMDBNetwork&) const = default;
};

// One season as the series detail lists it.
struct TMDBSeasonSummary {
    std::optional<std::int64_t> id = std::nullopt;           // "id"
    std::int64_t seasonNumber;                               // "season_number"; 0 is the specials
    std::string name;                                        // "name"
    std::optional<std::string> overview = std::nullopt;      // "overview"
    std::optional<std::string> airDate = std::nullopt;       // "air_date"
    std::optional<std::int64_t> episodeCount = std::nullopt; // "episode_count"
    std::optional<std::string> posterPath = std::nullopt;    // "poster_path"

    bool operator==(const TMDBSeasonSummary&) const = default;
};

// The age rating of a series in one country.
struct TMDBContentRatingEntry {
    std::string iso3166_1; // "iso_3166_1"
    std::string rating;    // "rating"; "" is a rating text too

    bool operator==(const TMDBContentRatingEntry&) const = default;
};

struct TMDBContentRatingsBlock {
    std::vector<TMDBContentRatingEntry> results; // "results"

    bool operator==(const TMDBContentRatingsBlock&) const = default;
};

// The answer of "tv/<id>" with credits, aggregate credits, content ratings,
// identifiers and pictures appended.
struct TMDBSeriesDetail {
    std::int64_t id;                                                     // "id"
    std::string name;                                                    // "name"
    std::optional<std::string> originalName = std::nullopt;              // "original_name"
    std::optional<std::string> overview = std::nullopt;                  // "overview"
    std::optional<std::string> firstAirDate = std::nullopt;              // "first_air_date"
    std::optional<std::string> status = std::nullopt;                    // "status"
    std::optional<std::int64_t> numberOfSeasons = std::nullopt;          // "number_of_seasons"
    std::optional<std::int64_t> numberOfEpisodes = std::nullopt;         // "number_of_episodes"
    std::optional<std::string> posterPath = std::nullopt;                // "poster_path"
    std::optional<std::string> backdropPath = std::nullopt;              // "backdrop_path"
    std::optional<double> voteAverage = std::nullopt;                    // "vote_average"
    std::optional<std::int64_t> voteCount = std::nullopt;                // "vote_count"
    std::optional<double> popularity = std::nullopt;                     // "popularity"
    std::optional<std::vector<TMDBGenre>> genres = std::nullopt;         // "genres"
    std::optional<std::vector<TMDBNetwork>> networks = std::nullopt;     // "networks"
    std::optional<std::vector<TMDBSeasonSummary>> seasons = std::nullopt; // "seasons"
    std::optional<TMDBCredits> credits = std::nullopt;                   // "credits"
    std::optional<TMDBContentRatingsBlock> contentRatings = std::nullopt; // "content_ratings"
    std::optional<TMDBExternalIDs> externalIDs = std::nullopt;           // "external_ids"
    std::optional<TMDBImagesBlock> images = std::nullopt;                // "images"
    std::optional<TMDBAggregateCredits> aggregateCredits = std::nullopt; // "aggregate_credits"
    std::optional<std::string> originalLanguage = std::nullopt;          // "original_language"

    // True when the status, lower-cased but not trimmed, is "ended", "canceled"
    // or "cancelled"; its answers may then stay cached longer.
    [[nodiscard]] bool isEndedOrCancelled() const;

    bool operator==(const TMDBSeriesDetail&) const = default;
};

// One episode, as an entry of a season's episodes.
struct TMDBEpisodeDetail {
    std::int64_t id;                                                    // "id"
    std::string name;                                                   // "name"
    std::optional<std::string> overview = std::nullopt;                 // "overview"
    std::optional<std::string> airDate = std::nullopt;                  // "air_date"
    std::int64_t episodeNumber;                                         // "episode_number"
    std::int64_t seasonNumber;                                          // "season_number"
    std::optional<std::string> stillPath = std::nullopt;                // "still_path"
    std::optional<double> voteAverage = std::nullopt;                   // "vote_average"
    std::optional<std::int64_t> voteCount = std::nullopt;               // "vote_count"
    std::optional<std::vector<TMDBCrewItem>> crew = std::nullopt;       // "crew"
    std::optional<std::vector<TMDBCastItem>> guestStars = std::nullopt; // "guest_stars"

    bool operator==(const TMDBEpisodeDetail&) const = default;
};

// The answer of "tv/<id>/season/<n>" with credits and pictures appended.
struct TMDBSeasonDetail {
    std::optional<std::int64_t> id = std::nullopt;                      // "id"
    std::int64_t seasonNumber;                                          // "season_number"
    std::optional<std::string> name = std::nullopt;                     // "name"
    std::optional<std::string> overview = std::nullopt;                 // "overview"
    std::optional<std::string> airDate = std::nullopt;                  // "air_date"
    std::optional<std::string> posterPath = std::nullopt;               // "poster_path"
    std::optional<std::vector<TMDBEpisodeDetail>> episodes = std::nullopt; // "episodes"
    std::optional<TMDBCredits> credits = std::nullopt;                  // "credits"
    std::optional<TMDBImagesBlock> images = std::nullopt;               // "images"

    bool operator==(const TMDBSeasonDetail&) const = default;
};

// The answer of "tv/<id>/season/<s>/episode/<e>/images".
struct TMDBEpisodeImagesResponse {
    std::optional<std::int64_t> id = std::nullopt;                      // "id"
    std::optional<std::vector<TMDBImageItem>> stills = std::nullopt;    // "stills"

    bool operator==(const TMDBEpisodeImagesResponse&) const = default;
};

// One series found by a title search or a find request; identified by id in lists.
struct TMDBTVSearchItem {
    std::int64_t id;                                         // "id"
    std::string name;                                        // "name"
    std::optional<std::string> originalName = std::nullopt;  // "original_name"
    std::optional<std::string> overview = std::nullopt;      // "overview"
    std::optional<std::string> firstAirDate = std::nullopt;  // "first_air_date"
    std::optional<std::string> posterPath = std::nullopt;    // "poster_path"
    std::optional<std::string> backdropPath = std::nullopt;  // "backdrop_path"
    std::optional<double> popularity = std::nullopt;         // "popularity"
    std::optional<double> voteAverage = std::nullopt;        // "vote_average"
    std::optional<std::int64_t> voteCount = std::nullopt;    // "vote_count"

    // The year of the first-air date, read as a partial date is (1800 to 2999).
    [[nodiscard]] std::optional<std::int64_t> year() const;

    bool operator==(const TMDBTVSearchItem&) const = default;
};

// The answer of "search/tv": TMDB's first page.
struct TMDBTVSearchResponse {
    std::optional<std::int64_t> page = std::nullopt;         // "page"
    std::vector<TMDBTVSearchItem> results;                   // "results"
    std::optional<std::int64_t> totalResults = std::nullopt; // "total_results"

    bool operator==(const TMDBTVSearchResponse&) const = default;
};

// The answer of "find/<identifier>".
struct TMDBFindResponse {
    std::optional<std::vector<TMDBMovieSearchItem>> movieResults = std::nullopt; // "movie_results"
    std::optional<std::vector<TMDBTVSearchItem>> tvResults = std::nullopt;       // "tv_results"

    bool operator==(const TMDBFindResponse&) const = default;
};

// The kind of identifier a find request looks up; the raw value is its
// "external_source" query value.
enum class TMDBExternalSource { imdbID, tvdbID };

[[nodiscard]] std::string_view rawValue(TMDBExternalSource source) noexcept;

template <>
struct CaseList<TMDBExternalSource> {
    static constexpr std::array cases{TMDBExternalSource::imdbID, TMDBExternalSource::tvdbID};
};

TMDBNetwork decodeJSON(const JSON::Object& object, JSON::Tag<TMDBNetwork>);
TMDBSeasonSummary decodeJSON(const JSON::Object& object, JSON::Tag<TMDBSeasonSummary>);
TMDBContentRatingEntry decodeJSON(const JSON::Object& object, JSON::Tag<TMDBContentRatingEntry>);
TMDBContentRatingsBlock decodeJSON(const JSON::Object& object, JSON::Tag<TMDBContentRatingsBlock>);
TMDBSeriesDetail decodeJSON(const JSON::Object& object, JSON::Tag<TMDBSeriesDetail>);
TMDBEpisodeDetail decodeJSON(const JSON::Object& object, JSON::Tag<TMDBEpisodeDetail>);
TMDBSeasonDetail decodeJSON(const JSON::Object& object, JSON::Tag<TMDBSeasonDetail>);
TMDBEpisodeImagesResponse decodeJSON(const JSON::Object& object, JSON::Tag<TMDBEpisodeImagesResponse>);
TMDBTVSearchItem decodeJSON(const JSON::Object& object, JSON::Tag<TMDBTVSearchItem>);
TMDBTVSearchResponse decodeJSON(const JSON::Object& object, JSON::Tag<TMDBTVSearchResponse>);
TMDBFindResponse decodeJSON(const JSON::Object& object, JSON::Tag<TMDBFindResponse>);

} // namespace tessary

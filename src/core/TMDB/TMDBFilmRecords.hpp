#pragma once

#include "Platform/JSON.hpp"
#include "TMDB/TMDBSharedRecords.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// TMDB's answers about films: the detail of a film and of a collection, and the
// film title search, with the records nested in them. Plain values, only ever
// decoded (strictly: see Platform/JSON.hpp), each from the JSON key named beside it.
namespace tessary {

// One genre of a film or a series.
struct TMDBGenre {
    std::int64_t id;  // "id"
    std::string name; // "name"

    bool operator==(const TMDBGenre&) const = default;
};

struct TMDBProductionCompany {
    std::int64_t id;                                        // "id"
    std::string name;                                       // "name"
    std::optional<std::string> originCountry = std::nullopt; // "origin_country"

    bool operator==(const TMDBProductionCompany&) const = default;
};

struct TMDBProductionCountry {
    std::string iso3166_1; // "iso_3166_1"
    std::string name;      // "name"

    bool operator==(const TMDBProductionCountry&) const = default;
};

// The collection a film's detail names; its id is that of the collection request.
struct TMDBCollectionRef {
    std::int64_t id;                                         // "id"
    std::string name;                                        // "name"
    std::optional<std::string> posterPath = std::nullopt;    // "poster_path"
    std::optional<std::string> backdropPath = std::nullopt;  // "backdrop_path"

    bool operator==(const TMDBCollectionRef&) const = default;
};

// One release of a film in one country.
struct TMDBReleaseDateEntry {
    std::optional<std::string> certification = std::nullopt; // "certification"; "" stays ""
    std::optional<std::int64_t> type = std::nullopt;          // "type": TMDB's kind of release
    std::optional<std::string> releaseDate = std::nullopt;    // "release_date"

    bool operator==(const TMDBReleaseDateEntry&) const = default;
};

struct TMDBReleaseDatesCountry {
    std::string iso3166_1;                          // "iso_3166_1"
    std::vector<TMDBReleaseDateEntry> releaseDates; // "release_dates"

    bool operator==(const TMDBReleaseDatesCountry&) const = default;
};

struct TMDBReleaseDatesBlock {
    std::vector<TMDBReleaseDatesCountry> results; // "results"

    bool operator==(const TMDBReleaseDatesBlock&) const = default;
};

// The answer of "movie/<id>" with credits, release dates, identifiers and pictures appended.
struct TMDBMovieDetail {
    std::int64_t id;                                                       // "id"
    std::string title;                                                     // "title"
    std::optional<std::string> originalTitle = std::nullopt;               // "original_title"
    std::optional<std::string> overview = std::nullopt;                    // "overview"
    std::optional<std::string> tagline = std::nullopt;                     // "tagline"
    std::optional<std::string> releaseDate = std::nullopt;                 // "release_date"
    std::optional<std::string> posterPath = std::nullopt;                  // "poster_path"
    std::optional<std::string> backdropPath = std::nullopt;                // "backdrop_path"
    std::optional<std::string> imdbID = std::nullopt;                      // "imdb_id"
    std::optional<double> voteAverage = std::nullopt;                      // "vote_average"
    std::optional<std::int64_t> voteCount = std::nullopt;                  // "vote_count"
    std::optional<double> popularity = std::nullopt;                       // "popularity"
    std::optional<std::vector<TMDBGenre>> genres = std::nullopt;           // "genres"
    std::optional<std::vector<TMDBProductionCompany>> productionCompanies = std::nullopt; // "production_companies"
    std::optional<std::vector<TMDBProductionCountry>> productionCountries = std::nullopt; // "production_countries"
    std::optional<TMDBCollectionRef> belongsToCollection = std::nullopt;   // "belongs_to_collection"
    std::optional<TMDBCredits> credits = std::nullopt;                     // "credits"
    std::optional<TMDBReleaseDatesBlock> releaseDates = std::nullopt;      // "release_dates"
    std::optional<TMDBExternalIDs> externalIDs = std::nullopt;             // "external_ids"
    std::optional<TMDBImagesBlock> images = std::nullopt;                  // "images"
    std::optional<std::string> originalLanguage = std::nullopt;            // "original_language"

    bool operator==(const TMDBMovieDetail&) const = default;
};

// One film of a collection.
struct TMDBCollectionPart {
    std::int64_t id;                                  // "id"
    std::optional<std::string> title = std::nullopt;  // "title"

    bool operator==(const TMDBCollectionPart&) const = default;
};

// The answer of "collection/<id>" with its pictures appended.
struct TMDBCollectionDetail {
    std::int64_t id;                                                 // "id"
    std::string name;                                                // "name"
    std::optional<std::string> overview = std::nullopt;              // "overview"
    std::optional<std::string> posterPath = std::nullopt;            // "poster_path"
    std::optional<std::string> backdropPath = std::nullopt;          // "backdrop_path"
    std::optional<std::vector<TMDBCollectionPart>> parts = std::nullopt; // "parts"
    std::optional<TMDBImagesBlock> images = std::nullopt;            // "images"

    bool operator==(const TMDBCollectionDetail&) const = default;
};

// One film found by a title search or a find request; identified by id in lists.
struct TMDBMovieSearchItem {
    std::int64_t id;                                         // "id"
    std::string title;                                       // "title"
    std::optional<std::string> originalTitle = std::nullopt; // "original_title"
    std::optional<std::string> overview = std::nullopt;      // "overview"
    std::optional<std::string> releaseDate = std::nullopt;   // "release_date"
    std::optional<std::string> posterPath = std::nullopt;    // "poster_path"
    std::optional<std::string> backdropPath = std::nullopt;  // "backdrop_path"
    std::optional<double> popularity = std::nullopt;         // "popularity"
    std::optional<double> voteAverage = std::nullopt;        // "vote_average"
    std::optional<std::int64_t> voteCount = std::nullopt;    // "vote_count"

    // The year of the release date, read as a partial date is (1800 to 2999).
    [[nodiscard]] std::optional<std::int64_t> year() const;

    bool operator==(const TMDBMovieSearchItem&) const = default;
};

// The answer of "search/movie": TMDB's first page.
struct TMDBMovieSearchResponse {
    std::optional<std::int64_t> page = std::nullopt;         // "page"
    std::vector<TMDBMovieSearchItem> results;                // "results"
    std::optional<std::int64_t> totalResults = std::nullopt; // "total_results"

    bool operator==(const TMDBMovieSearchResponse&) const = default;
};

TMDBGenre decodeJSON(const JSON::Object& object, JSON::Tag<TMDBGenre>);
TMDBProductionCompany decodeJSON(const JSON::Object& object, JSON::Tag<TMDBProductionCompany>);
TMDBProductionCountry decodeJSON(const JSON::Object& object, JSON::Tag<TMDBProductionCountry>);
TMDBCollectionRef decodeJSON(const JSON::Object& object, JSON::Tag<TMDBCollectionRef>);
TMDBReleaseDateEntry decodeJSON(const JSON::Object& object, JSON::Tag<TMDBReleaseDateEntry>);
TMDBReleaseDatesCountry decodeJSON(const JSON::Object& object, JSON::Tag<TMDBReleaseDatesCountry>);
TMDBReleaseDatesBlock decodeJSON(const JSON::Object& object, JSON::Tag<TMDBReleaseDatesBlock>);
TMDBMovieDetail decodeJSON(const JSON::Object& object, JSON::Tag<TMDBMovieDetail>);
TMDBCollectionPart decodeJSON(const JSON::Object& object, JSON::Tag<TMDBCollectionPart>);
TMDBCollectionDetail decodeJSON(const JSON::Object& object, JSON::Tag<TMDBCollectionDetail>);
TMDBMovieSearchItem decodeJSON(const JSON::Object& object, JSON::Tag<TMDBMovieSearchItem>);
TMDBMovieSearchResponse decodeJSON(const JSON::Object& object, JSON::Tag<TMDBMovieSearchResponse>);

} // namespace tessary

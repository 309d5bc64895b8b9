#pragma once

#include "Platform/JSON.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The parts that several TMDB answers share: people (cast and crew), picture
// lists and identifiers in other databases. Plain values, only ever decoded
// (strictly: see Platform/JSON.hpp), each from the JSON key named beside it.
namespace tessary {

// One credited actor; an episode's guest stars too.
struct TMDBCastItem {
    std::int64_t id;                                     // "id"
    std::string name;                                    // "name"
    std::optional<std::string> character = std::nullopt; // "character"
    std::optional<std::string> profilePath = std::nullopt; // "profile_path"
    std::optional<std::int64_t> order = std::nullopt;    // "order": billing position

    bool operator==(const TMDBCastItem&) const = default;
};

struct TMDBCrewItem {
    std::int64_t id;                                      // "id"
    std::string name;                                     // "name"
    std::optional<std::string> job = std::nullopt;        // "job": "Director", "Screenplay", …
    std::optional<std::string> department = std::nullopt; // "department"
    std::optional<std::string> profilePath = std::nullopt; // "profile_path"

    bool operator==(const TMDBCrewItem&) const = default;
};

// The people of a film, a series or a season.
struct TMDBCredits {
    std::optional<std::vector<TMDBCastItem>> cast = std::nullopt; // "cast"
    std::optional<std::vector<TMDBCrewItem>> crew = std::nullopt; // "crew"

    bool operator==(const TMDBCredits&) const = default;
};

// One actor of a series with every part played in it.
struct TMDBAggregateCastItem {
    struct Role {
        std::optional<std::string> character = std::nullopt;   // "character"
        std::optional<std::int64_t> episodeCount = std::nullopt; // "episode_count"

        bool operator==(const Role&) const = default;
    };

    std::int64_t id;                                        // "id"
    std::string name;                                       // "name"
    std::optional<std::string> profilePath = std::nullopt;  // "profile_path"
    std::optional<std::vector<Role>> roles = std::nullopt;  // "roles"
    std::optional<std::int64_t> totalEpisodeCount = std::nullopt; // "total_episode_count"
    std::optional<std::int64_t> order = std::nullopt;       // "order"

    bool operator==(const TMDBAggregateCastItem&) const = default;
};

// A series' cast summed over all its seasons.
struct TMDBAggregateCredits {
    std::optional<std::vector<TMDBAggregateCastItem>> cast = std::nullopt; // "cast"

    bool operator==(const TMDBAggregateCredits&) const = default;
};

struct TMDBExternalIDs {
    std::optional<std::string> imdbID = std::nullopt;  // "imdb_id"
    std::optional<std::int64_t> tvdbID = std::nullopt; // "tvdb_id": a JSON number, never text

    bool operator==(const TMDBExternalIDs&) const = default;
};

// One picture of the image service.
struct TMDBImageItem {
    std::optional<double> aspectRatio = std::nullopt;     // "aspect_ratio"
    std::optional<std::int64_t> height = std::nullopt;    // "height"
    std::optional<std::int64_t> width = std::nullopt;     // "width"
    std::optional<std::string> iso639_1 = std::nullopt;   // "iso_639_1": absent for a picture without text
    std::optional<std::string> iso3166_1 = std::nullopt;  // "iso_3166_1"
    std::string filePath;                                 // "file_path", with its leading "/"
    std::optional<double> voteAverage = std::nullopt;     // "vote_average"
    std::optional<std::int64_t> voteCount = std::nullopt; // "vote_count"

    bool operator==(const TMDBImageItem&) const = default;
};

// The pictures of one title by kind; also the whole answer of a picture-list
// request, which replaces a detail answer's appended block whole.
struct TMDBImagesBlock {
    std::optional<std::vector<TMDBImageItem>> backdrops = std::nullopt; // "backdrops"
    std::optional<std::vector<TMDBImageItem>> posters = std::nullopt;   // "posters"
    std::optional<std::vector<TMDBImageItem>> logos = std::nullopt;     // "logos"
    std::optional<std::vector<TMDBImageItem>> stills = std::nullopt;    // "stills"

    bool operator==(const TMDBImagesBlock&) const = default;
};

TMDBCastItem decodeJSON(const JSON::Object& object, JSON::Tag<TMDBCastItem>);
TMDBCrewItem decodeJSON(const JSON::Object& object, JSON::Tag<TMDBCrewItem>);
TMDBCredits decodeJSON(const JSON::Object& object, JSON::Tag<TMDBCredits>);
TMDBAggregateCastItem::Role decodeJSON(const JSON::Object& object, JSON::Tag<TMDBAggregateCastItem::Role>);
TMDBAggregateCastItem decodeJSON(const JSON::Object& object, JSON::Tag<TMDBAggregateCastItem>);
TMDBAggregateCredits decodeJSON(const JSON::Object& object, JSON::Tag<TMDBAggregateCredits>);
TMDBExternalIDs decodeJSON(const JSON::Object& object, JSON::Tag<TMDBExternalIDs>);
TMDBImageItem decodeJSON(const JSON::Object& object, JSON::Tag<TMDBImageItem>);
TMDBImagesBlock decodeJSON(const JSON::Object& object, JSON::Tag<TMDBImagesBlock>);

} // namespace tessary

/*
 * Turns parsed JSON objects into the record structs for people, identifiers and pictures. Each
 * decodeJSON overload reads the keys of one object and fills its struct in a single designated
 * initializer. The unnamed Tag argument is there to pick the overload, since C++ cannot choose one
 * by return type. Lists name their element type, which ties credits to cast and crew items and a
 * block of pictures to its picture items. Nothing is kept between calls.
 */
#include "TMDB/TMDBSharedRecords.hpp"

namespace tessary {

// Plain members are read with required and std::optional members with optional, here and in the
// decoders below; a change to one side needs the same change to the other. An actor must have an
// id and a name, but may lack a billing position.
TMDBCastItem decodeJSON(const JSON::Object& in, JSON::Tag<TMDBCastItem>) {
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .character = in.optional<std::string>("character"),
        .profilePath = in.optional<std::string>("profile_path"),
        .order = in.optional<std::int64_t>("order"),
    };
}

TMDBCrewItem decodeJSON(const JSON::Object& in, JSON::Tag<TMDBCrewItem>) {
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .job = in.optional<std::string>("job"),
        .department = in.optional<std::string>("department"),
        .profilePath = in.optional<std::string>("profile_path"),
    };
}

// Both lists are optional members, so an answer without "crew" stays distinct from one whose crew
// is empty.
TMDBCredits decodeJSON(const JSON::Object& in, JSON::Tag<TMDBCredits>) {
    return {
        .cast = in.optional<std::vector<TMDBCastItem>>("cast"),
        .crew = in.optional<std::vector<TMDBCrewItem>>("crew"),
    };
}

TMDBAggregateCastItem::Role decodeJSON(const JSON::Object& in, JSON::Tag<TMDBAggregateCastItem::Role>) {
    return {
        .character = in.optional<std::string>("character"),
        .episodeCount = in.optional<std::int64_t>("episode_count"),
    };
}

TMDBAggregateCastItem decodeJSON(const JSON::Object& in, JSON::Tag<TMDBAggregateCastItem>) {
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .profilePath = in.optional<std::string>("profile_path"),
        .roles = in.optional<std::vector<TMDBAggregateCastItem::Role>>("roles"),
        .totalEpisodeCount = in.optional<std::int64_t>("total_episode_count"),
        .order = in.optional<std::int64_t>("order"),
    };
}

TMDBAggregateCredits decodeJSON(const JSON::Object& in, JSON::Tag<TMDBAggregateCredits>) {
    return {.cast = in.optional<std::vector<TMDBAggregateCastItem>>("cast")};
}

TMDBExternalIDs decodeJSON(const JSON::Object& in, JSON::Tag<TMDBExternalIDs>) {
    return {
        .imdbID = in.optional<std::string>("imdb_id"),
        .tvdbID = in.optional<std::int64_t>("tvdb_id"),
    };
}

// The path is the one key a picture must have. It stands among the optional ones because
// designated initializers have to follow the declaration order of the members.
TMDBImageItem decodeJSON(const JSON::Object& in, JSON::Tag<TMDBImageItem>) {
    return {
        .aspectRatio = in.optional<double>("aspect_ratio"),
        .height = in.optional<std::int64_t>("height"),
        .width = in.optional<std::int64_t>("width"),
        .iso639_1 = in.optional<std::string>("iso_639_1"),
        .iso3166_1 = in.optional<std::string>("iso_3166_1"),
        .filePath = in.required<std::string>("file_path"),
        .voteAverage = in.optional<double>("vote_average"),
        .voteCount = in.optional<std::int64_t>("vote_count"),
    };
}

TMDBImagesBlock decodeJSON(const JSON::Object& in, JSON::Tag<TMDBImagesBlock>) {
    return {
        .backdrops = in.optional<std::vector<TMDBImageItem>>("backdrops"),
        .posters = in.optional<std::vector<TMDBImageItem>>("posters"),
        .logos = in.optional<std::vector<TMDBImageItem>>("logos"),
        .stills = in.optional<std::vector<TMDBImageItem>>("stills"),
    };
}

} // namespace tessary

/*
 * Decodes TMDB's film, collection and film search answers from JSON objects into plain records.
 * The decodeJSON overloads differ only in their tag type, which selects the record to build, and
 * the larger records name smaller ones as field types, so an answer is built from the inside out.
 * Fields read with required are plain members, while those read with optional are std::optional
 * and may stay empty. A field's key, its member and this choice must agree with the record's
 * declaration in the header.
 */
#include "TMDB/TMDBFilmRecords.hpp"

#include "Model/PartialDate.hpp"

namespace tessary {

// A release date that is absent and one that PartialDate cannot read both give no year, so callers
// cannot tell the two apart. A date of "1999-03-31" gives 1999.
std::optional<std::int64_t> TMDBMovieSearchItem::year() const {
    if (!releaseDate) return std::nullopt;
    const auto date = PartialDate::fromISOString(*releaseDate);
    if (!date) return std::nullopt;
    return date->year;
}

// Designated initialisers must follow the order in which the struct declares its members, here and
// in the decoders below; reordering a record in the header means reordering its decoder too.
TMDBGenre decodeJSON(const JSON::Object& in, JSON::Tag<TMDBGenre>) {
    return {.id = in.required<std::int64_t>("id"), .name = in.required<std::string>("name")};
}

TMDBProductionCompany decodeJSON(const JSON::Object& in, JSON::Tag<TMDBProductionCompany>) {
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .originCountry = in.optional<std::string>("origin_country"),
    };
}

TMDBProductionCountry decodeJSON(const JSON::Object& in, JSON::Tag<TMDBProductionCountry>) {
    return {.iso3166_1 = in.required<std::string>("iso_3166_1"), .name = in.required<std::string>("name")};
}

TMDBCollectionRef decodeJSON(const JSON::Object& in, JSON::Tag<TMDBCollectionRef>) {
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .posterPath = in.optional<std::string>("poster_path"),
        .backdropPath = in.optional<std::string>("backdrop_path"),
    };
}

// All three fields are optional, so an entry without a certification still decodes and keeps its
// place in the country's list.
TMDBReleaseDateEntry decodeJSON(const JSON::Object& in, JSON::Tag<TMDBReleaseDateEntry>) {
    return {
        .certification = in.optional<std::string>("certification"),
        .type = in.optional<std::int64_t>("type"),
        .releaseDate = in.optional<std::string>("release_date"),
    };
}

// The key "release_dates" occurs at two depths: in a film's detail it holds the block with
// "results", and in each country of those results it holds the list of releases. A certification
// is thus found under release_dates, results, release_dates, certification.
TMDBReleaseDatesCountry decodeJSON(const JSON::Object& in, JSON::Tag<TMDBReleaseDatesCountry>) {
    return {
        .iso3166_1 = in.required<std::string>("iso_3166_1"),
        .releaseDates = in.required<std::vector<TMDBReleaseDateEntry>>("release_dates"),
    };
}

TMDBReleaseDatesBlock decodeJSON(const JSON::Object& in, JSON::Tag<TMDBReleaseDatesBlock>) {
    return {.results = in.required<std::vector<TMDBReleaseDatesCountry>>("results")};
}

// Only id and title are required. Credits, release dates, external identifiers and pictures are
// blocks that TMDB sends when the request asks for them to be appended, so a detail fetched
// without them still decodes, with those members empty. The optional lists keep an absent key
// apart from an empty list: no "genres" gives nullopt, while [] gives a vector with no elements.
TMDBMovieDetail decodeJSON(const JSON::Object& in, JSON::Tag<TMDBMovieDetail>) {
    return {
        .id = in.required<std::int64_t>("id"),
        .title = in.required<std::string>("title"),
        .originalTitle = in.optional<std::string>("original_title"),
        .overview = in.optional<std::string>("overview"),
        .tagline = in.optional<std::string>("tagline"),
        .releaseDate = in.optional<std::string>("release_date"),
        .posterPath = in.optional<std::string>("poster_path"),
        .backdropPath = in.optional<std::string>("backdrop_path"),
        .imdbID = in.optional<std::string>("imdb_id"),
        .voteAverage = in.optional<double>("vote_average"),
        .voteCount = in.optional<std::int64_t>("vote_count"),
        .popularity = in.optional<double>("popularity"),
        .genres = in.optional<std::vector<TMDBGenre>>("genres"),
        .productionCompanies = in.optional<std::vector<TMDBProductionCompany>>("production_companies"),
        .productionCountries = in.optional<std::vector<TMDBProductionCountry>>("production_countries"),
        .belongsToCollection = in.optional<TMDBCollectionRef>("belongs_to_collection"),
        .credits = in.optional<TMDBCredits>("credits"),
        .releaseDates = in.optional<TMDBReleaseDatesBlock>("release_dates"),
        .externalIDs = in.optional<TMDBExternalIDs>("external_ids"),
        .images = in.optional<TMDBImagesBlock>("images"),
        .originalLanguage = in.optional<std::string>("original_language"),
    };
}

// Unlike the film detail and the search item, a part may lack its title; the id alone identifies
// it.
TMDBCollectionPart decodeJSON(const JSON::Object& in, JSON::Tag<TMDBCollectionPart>) {
    return {.id = in.required<std::int64_t>("id"), .title = in.optional<std::string>("title")};
}

TMDBCollectionDetail decodeJSON(const JSON::Object& in, JSON::Tag<TMDBCollectionDetail>) {
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .overview = in.optional<std::string>("overview"),
        .posterPath = in.optional<std::string>("poster_path"),
        .backdropPath = in.optional<std::string>("backdrop_path"),
        .parts = in.optional<std::vector<TMDBCollectionPart>>("parts"),
        .images = in.optional<TMDBImagesBlock>("images"),
    };
}

TMDBMovieSearchItem decodeJSON(const JSON::Object& in, JSON::Tag<TMDBMovieSearchItem>) {
    return {
        .id = in.required<std::int64_t>("id"),
        .title = in.required<std::string>("title"),
        .originalTitle = in.optional<std::string>("original_title"),
        .overview = in.optional<std::string>("overview"),
        .releaseDate = in.optional<std::string>("release_date"),
        .posterPath = in.optional<std::string>("poster_path"),
        .backdropPath = in.optional<std::string>("backdrop_path"),
        .popularity = in.optional<double>("popularity"),
        .voteAverage = in.optional<double>("vote_average"),
        .voteCount = in.optional<std::int64_t>("vote_count"),
    };
}

// A search that finds nothing still needs its "results" key, with an empty list. The page number
// and the total may be missing.
TMDBMovieSearchResponse decodeJSON(const JSON::Object& in, JSON::Tag<TMDBMovieSearchResponse>) {
    return {
        .page = in.optional<std::int64_t>("page"),
        .results = in.required<std::vector<TMDBMovieSearchItem>>("results"),
        .totalResults = in.optional<std::int64_t>("total_results"),
    };
}

} // namespace tessary

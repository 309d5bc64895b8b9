/*
 * Builds the records for series, seasons, episodes, search results and lookups from JSON objects,
 * and answers a few questions about them. Each decodeJSON overload is picked by its tag type and
 * reads fields by their JSON names. Fields read with required are the ones a record can't do
 * without; those read with optional may be empty, and users of the record must allow for that.
 * Larger records ask for their nested lists and blocks by record type.
 */
#include "TMDB/TMDBSeriesRecords.hpp"

#include "Model/PartialDate.hpp"
#include "Platform/Text.hpp"

namespace tessary {

bool TMDBSeriesDetail::isEndedOrCancelled() const {
    // A series without a status counts as still running. TMDBPlugin passes this answer along when
    // it requests a season.
    if (!status) return false;
    const std::string lowered = Text::lowercased(*status);
    // Both spellings of the word are accepted, and the comparison is on the whole text, so
    // "Returning Series" gives false.
    return lowered == "ended" || lowered == "canceled" || lowered == "cancelled";
}

// Empty both when the date is absent and when it can't be parsed, the same rule the plug-in's
// yearOf applies to search results.
std::optional<std::int64_t> TMDBTVSearchItem::year() const {
    if (!firstAirDate) return std::nullopt;
    const auto date = PartialDate::fromISOString(*firstAirDate);
    if (!date) return std::nullopt;
    return date->year;
}

std::string_view rawValue(TMDBExternalSource source) noexcept {
    switch (source) {
    case TMDBExternalSource::imdbID: return "imdb_id";
    case TMDBExternalSource::tvdbID: return "tvdb_id";
    }
    // Reached only by a value that is none of the enumerators. With no default case in the switch,
    // compilers can warn when a new enumerator lacks its text.
    return {};
}

TMDBNetwork decodeJSON(const JSON::Object& in, JSON::Tag<TMDBNetwork>) {
    // Designated initialisers must follow the order in which the struct declares its members, here
    // and in the decoders below; a new field has to go in at its declared place.
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .originCountry = in.optional<std::string>("origin_country"),
    };
}

TMDBSeasonSummary decodeJSON(const JSON::Object& in, JSON::Tag<TMDBSeasonSummary>) {
    // The season number and name identify the entry, so they are required, while even the id may
    // be missing.
    return {
        .id = in.optional<std::int64_t>("id"),
        .seasonNumber = in.required<std::int64_t>("season_number"),
        .name = in.required<std::string>("name"),
        .overview = in.optional<std::string>("overview"),
        .airDate = in.optional<std::string>("air_date"),
        .episodeCount = in.optional<std::int64_t>("episode_count"),
        .posterPath = in.optional<std::string>("poster_path"),
    };
}

TMDBContentRatingEntry decodeJSON(const JSON::Object& in, JSON::Tag<TMDBContentRatingEntry>) {
    return {.iso3166_1 = in.required<std::string>("iso_3166_1"), .rating = in.required<std::string>("rating")};
}

TMDBContentRatingsBlock decodeJSON(const JSON::Object& in, JSON::Tag<TMDBContentRatingsBlock>) {
    // The list itself is required, but it may be empty. Each entry in turn needs both its country
    // and its rating.
    return {.results = in.required<std::vector<TMDBContentRatingEntry>>("results")};
}

TMDBSeriesDetail decodeJSON(const JSON::Object& in, JSON::Tag<TMDBSeriesDetail>) {
    // Only the id and name are required. Whole blocks such as credits, content ratings and images
    // can be absent, so an empty optional means that the answer didn't carry them, which is
    // different from a block with an empty list.
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .originalName = in.optional<std::string>("original_name"),
        .overview = in.optional<std::string>("overview"),
        .firstAirDate = in.optional<std::string>("first_air_date"),
        .status = in.optional<std::string>("status"),
        .numberOfSeasons = in.optional<std::int64_t>("number_of_seasons"),
        .numberOfEpisodes = in.optional<std::int64_t>("number_of_episodes"),
        .posterPath = in.optional<std::string>("poster_path"),
        .backdropPath = in.optional<std::string>("backdrop_path"),
        .voteAverage = in.optional<double>("vote_average"),
        .voteCount = in.optional<std::int64_t>("vote_count"),
        .popularity = in.optional<double>("popularity"),
        .genres = in.optional<std::vector<TMDBGenre>>("genres"),
        .networks = in.optional<std::vector<TMDBNetwork>>("networks"),
        .seasons = in.optional<std::vector<TMDBSeasonSummary>>("seasons"),
        .credits = in.optional<TMDBCredits>("credits"),
        .contentRatings = in.optional<TMDBContentRatingsBlock>("content_ratings"),
        .externalIDs = in.optional<TMDBExternalIDs>("external_ids"),
        .images = in.optional<TMDBImagesBlock>("images"),
        .aggregateCredits = in.optional<TMDBAggregateCredits>("aggregate_credits"),
        .originalLanguage = in.optional<std::string>("original_language"),
    };
}

TMDBEpisodeDetail decodeJSON(const JSON::Object& in, JSON::Tag<TMDBEpisodeDetail>) {
    // The episode number is required because TMDBPlugin::episodeDetails finds the wanted episode
    // by it. Plot, air date, still and people may all be missing.
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .overview = in.optional<std::string>("overview"),
        .airDate = in.optional<std::string>("air_date"),
        .episodeNumber = in.required<std::int64_t>("episode_number"),
        .seasonNumber = in.required<std::int64_t>("season_number"),
        .stillPath = in.optional<std::string>("still_path"),
        .voteAverage = in.optional<double>("vote_average"),
        .voteCount = in.optional<std::int64_t>("vote_count"),
        .crew = in.optional<std::vector<TMDBCrewItem>>("crew"),
        .guestStars = in.optional<std::vector<TMDBCastItem>>("guest_stars"),
    };
}

TMDBSeasonDetail decodeJSON(const JSON::Object& in, JSON::Tag<TMDBSeasonDetail>) {
    // Unlike the summary above, a season's name is optional here. The episode list is too, which
    // is why episodeDetails tests it before looping and treats its absence as an episode not
    // found.
    return {
        .id = in.optional<std::int64_t>("id"),
        .seasonNumber = in.required<std::int64_t>("season_number"),
        .name = in.optional<std::string>("name"),
        .overview = in.optional<std::string>("overview"),
        .airDate = in.optional<std::string>("air_date"),
        .posterPath = in.optional<std::string>("poster_path"),
        .episodes = in.optional<std::vector<TMDBEpisodeDetail>>("episodes"),
        .credits = in.optional<TMDBCredits>("credits"),
        .images = in.optional<TMDBImagesBlock>("images"),
    };
}

TMDBEpisodeImagesResponse decodeJSON(const JSON::Object& in, JSON::Tag<TMDBEpisodeImagesResponse>) {
    // Both fields are optional, so an answer without stills still decodes.
    return {.id = in.optional<std::int64_t>("id"), .stills = in.optional<std::vector<TMDBImageItem>>("stills")};
}

TMDBTVSearchItem decodeJSON(const JSON::Object& in, JSON::Tag<TMDBTVSearchItem>) {
    // A hit needs an id and a name. An absent first air date leaves it without a year but keeps it
    // in the results.
    return {
        .id = in.required<std::int64_t>("id"),
        .name = in.required<std::string>("name"),
        .originalName = in.optional<std::string>("original_name"),
        .overview = in.optional<std::string>("overview"),
        .firstAirDate = in.optional<std::string>("first_air_date"),
        .posterPath = in.optional<std::string>("poster_path"),
        .backdropPath = in.optional<std::string>("backdrop_path"),
        .popularity = in.optional<double>("popularity"),
        .voteAverage = in.optional<double>("vote_average"),
        .voteCount = in.optional<std::int64_t>("vote_count"),
    };
}

TMDBTVSearchResponse decodeJSON(const JSON::Object& in, JSON::Tag<TMDBTVSearchResponse>) {
    // The result list is required even when nothing matched: an empty list is an ordinary answer
    // and gives a search with no candidates, while the page and total are extras.
    return {
        .page = in.optional<std::int64_t>("page"),
        .results = in.required<std::vector<TMDBTVSearchItem>>("results"),
        .totalResults = in.optional<std::int64_t>("total_results"),
    };
}

TMDBFindResponse decodeJSON(const JSON::Object& in, JSON::Tag<TMDBFindResponse>) {
    // The two lists are independent, so an answer may carry either one, both or neither.
    return {
        .movieResults = in.optional<std::vector<TMDBMovieSearchItem>>("movie_results"),
        .tvResults = in.optional<std::vector<TMDBTVSearchItem>>("tv_results"),
    };
}

} // namespace tessary

/*
 * Maps each field key to its text through a single switch. The texts are string literals with
 * static storage, so a returned view stays valid for the whole run and nothing is allocated.
 */
#include "Model/MetadataFieldKey.hpp"

namespace tessary {

std::string_view rawValue(MetadataFieldKey key) noexcept {
    // There is no default label, so compilers that check enum switches can warn when a new key has
    // no case here; adding one would silence that.
    switch (key) {
    case MetadataFieldKey::title: return "title";
    case MetadataFieldKey::originalTitle: return "originalTitle";
    case MetadataFieldKey::sortTitle: return "sortTitle";
    case MetadataFieldKey::tagline: return "tagline";
    case MetadataFieldKey::summary: return "summary";
    case MetadataFieldKey::seriesSummary: return "seriesSummary";
    case MetadataFieldKey::seriesReleaseDate: return "seriesReleaseDate";
    case MetadataFieldKey::seriesGenres: return "seriesGenres";
    case MetadataFieldKey::seriesStudio: return "seriesStudio";
    case MetadataFieldKey::seriesTotalParts: return "seriesTotalParts";
    case MetadataFieldKey::seriesContentRating: return "seriesContentRating";
    case MetadataFieldKey::seasonSummary: return "seasonSummary";
    case MetadataFieldKey::seasonTotalEpisodes: return "seasonTotalEpisodes";
    case MetadataFieldKey::seasonReleaseDate: return "seasonReleaseDate";
    case MetadataFieldKey::seriesCast: return "seriesCast";
    case MetadataFieldKey::releaseDate: return "releaseDate";
    case MetadataFieldKey::genres: return "genres";
    case MetadataFieldKey::countries: return "countries";
    case MetadataFieldKey::studio: return "studio";
    case MetadataFieldKey::contentRating: return "contentRating";
    case MetadataFieldKey::directors: return "directors";
    case MetadataFieldKey::writers: return "writers";
    case MetadataFieldKey::producers: return "producers";
    case MetadataFieldKey::cast: return "cast";
    case MetadataFieldKey::collectionTitle: return "collectionTitle";
    case MetadataFieldKey::seasonNumber: return "seasonNumber";
    case MetadataFieldKey::seasonTitle: return "seasonTitle";
    case MetadataFieldKey::episodeNumber: return "episodeNumber";
    case MetadataFieldKey::edition: return "edition";
    case MetadataFieldKey::versionLabel: return "versionLabel";
    case MetadataFieldKey::externalIDs: return "externalIDs";
    }
    // Reached only when key holds a number outside the enumerators, as a cast from an integer can
    // produce. The result is then an empty view, where running off the end of the function would
    // be undefined behaviour.
    return {};
}

} // namespace tessary

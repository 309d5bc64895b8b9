/*
 * Defines the keys that stand for single metadata fields, their text form and a compile-time list
 * of them all. The enumeration, the list below it and the switch behind rawValue name the same 31
 * keys, so a new key has to be added in all three places.
 */
#pragma once

#include "Model/RawValue.hpp"

#include <array>
#include <string_view>

namespace tessary {

// The metadata fields the user can edit by hand. A queued file keeps the set of its
// hand-edited keys, and lookups never overwrite a field whose key is in that set.
// The raw value is the case name.
enum class MetadataFieldKey {
    title,
    originalTitle,
    sortTitle,
    tagline,
    // summary, seriesSummary and seasonSummary are separate keys, as are the other series and
    // season variants, so holding one in a set says nothing about its siblings.
    summary,
    seriesSummary,
    seriesReleaseDate,
    seriesGenres,
    seriesStudio,
    seriesTotalParts,
    seriesContentRating,
    seasonSummary,
    seasonTotalEpisodes,
    seasonReleaseDate,
    seriesCast,
    releaseDate,
    genres,
    countries,
    studio,
    contentRating,
    directors,
    writers,
    producers,
    cast,
    collectionTitle,
    seasonNumber,
    seasonTitle,
    episodeNumber,
    edition,
    versionLabel,
    externalIDs,
};

// The view is empty for a value that is not one of the enumerators.
[[nodiscard]] std::string_view rawValue(MetadataFieldKey key) noexcept;

template <>
struct CaseList<MetadataFieldKey> {
    // The array takes its length from the initialiser, so a key left out still compiles and is
    // simply absent from the list. The entries stand in the order of the enumeration.
    static constexpr std::array cases{
        MetadataFieldKey::title,
        MetadataFieldKey::originalTitle,
        MetadataFieldKey::sortTitle,
        MetadataFieldKey::tagline,
        MetadataFieldKey::summary,
        MetadataFieldKey::seriesSummary,
        MetadataFieldKey::seriesReleaseDate,
        MetadataFieldKey::seriesGenres,
        MetadataFieldKey::seriesStudio,
        MetadataFieldKey::seriesTotalParts,
        MetadataFieldKey::seriesContentRating,
        MetadataFieldKey::seasonSummary,
        MetadataFieldKey::seasonTotalEpisodes,
        MetadataFieldKey::seasonReleaseDate,
        MetadataFieldKey::seriesCast,
        MetadataFieldKey::releaseDate,
        MetadataFieldKey::genres,
        MetadataFieldKey::countries,
        MetadataFieldKey::studio,
        MetadataFieldKey::contentRating,
        MetadataFieldKey::directors,
        MetadataFieldKey::writers,
        MetadataFieldKey::producers,
        MetadataFieldKey::cast,
        MetadataFieldKey::collectionTitle,
        MetadataFieldKey::seasonNumber,
        MetadataFieldKey::seasonTitle,
        MetadataFieldKey::episodeNumber,
        MetadataFieldKey::edition,
        MetadataFieldKey::versionLabel,
        MetadataFieldKey::externalIDs,
    };
};

} // namespace tessary

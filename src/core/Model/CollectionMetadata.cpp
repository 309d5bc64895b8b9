/*
 * Converts the collection or series level of the metadata to keyed JSON and back, asking for cast
 * members, dates, ratings and external IDs as whole values of their own types.
 */
#include "Model/CollectionMetadata.hpp"

namespace tessary {

using OptionalText = std::optional<std::string>;

// A field added to the struct needs a line here and one in the decoder. Leaving either out still
// compiles, and the value is then lost in a round trip, while the defaulted equality does compare
// it.
KeyedCoding::Json encodeKeyed(const CollectionMetadata& value) {
    return KeyedCoding::ObjectWriter{}
        .field("isFilmCollection", value.isFilmCollection)
        .field("title", value.title)
        .field("originalTitle", value.originalTitle)
        .field("sortTitle", value.sortTitle)
        .field("summary", value.summary)
        .field("genres", value.genres)
        .field("releaseDate", value.releaseDate)
        .field("studio", value.studio)
        .field("status", value.status)
        .field("totalParts", value.totalParts)
        .field("contentRating", value.contentRating)
        .field("namedSeasons", value.namedSeasons)
        .field("seasonSummaries", value.seasonSummaries)
        .field("cast", value.cast)
        .field("castArranged", value.castArranged)
        .field("externalIDs", value.externalIDs)
        .done();
}

CollectionMetadata decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<CollectionMetadata>) {
    const KeyedCoding::ObjectReader in(json);
    // Several neighbours share a type, such as namedSeasons and seasonSummaries, both maps from
    // season number to text. The compiler cannot notice swapped keys among them, so check each key
    // against its field.
    return CollectionMetadata{
        .isFilmCollection = in.field<bool>("isFilmCollection"),
        .title = in.field<std::string>("title"),
        .originalTitle = in.field<OptionalText>("originalTitle"),
        .sortTitle = in.field<OptionalText>("sortTitle"),
        .summary = in.field<OptionalText>("summary"),
        .genres = in.field<std::vector<std::string>>("genres"),
        .releaseDate = in.field<std::optional<PartialDate>>("releaseDate"),
        .studio = in.field<OptionalText>("studio"),
        .status = in.field<OptionalText>("status"),
        .totalParts = in.field<std::optional<std::int64_t>>("totalParts"),
        .contentRating = in.field<std::optional<ContentRating>>("contentRating"),
        .namedSeasons = in.field<std::map<std::int64_t, std::string>>("namedSeasons"),
        .seasonSummaries = in.field<std::map<std::int64_t, std::string>>("seasonSummaries"),
        .cast = in.field<std::vector<CastMember>>("cast"),
        .castArranged = in.field<std::optional<bool>>("castArranged"),
        .externalIDs = in.field<ExternalIDs>("externalIDs"),
    };
}

} // namespace tessary

/*
 * Maps the item level to and from a JSON object with one key per field. Both functions spell the
 * keys by hand, so a field added to the struct must be added to each of them, under the same key,
 * or it is lost on a round trip. Nested records and lists are handled by the encode and decode
 * templates, chosen by the field's type.
 */
#include "Model/ItemMetadata.hpp"

namespace tessary {

using OptionalText = std::optional<std::string>;
using Names = std::vector<std::string>;

// Keys come out in the order of these calls, as the JSON type keeps insertion order. Absent
// optionals leave no key, while empty lists are written as []: an item with only a title yields
// that title and seven empty arrays.
KeyedCoding::Json encodeKeyed(const ItemMetadata& value) {
    return KeyedCoding::ObjectWriter{}
        .field("title", value.title)
        .field("originalTitle", value.originalTitle)
        .field("sortTitle", value.sortTitle)
        .field("tagline", value.tagline)
        .field("episodeNumber", value.episodeNumber)
        .field("releaseDate", value.releaseDate)
        .field("summary", value.summary)
        .field("detailedSynopsis", value.detailedSynopsis)
        .field("genres", value.genres)
        .field("countries", value.countries)
        .field("studio", value.studio)
        .field("contentRating", value.contentRating)
        .field("ratings", value.ratings)
        .field("versionNote", value.versionNote)
        .field("directors", value.directors)
        .field("writers", value.writers)
        .field("producers", value.producers)
        .field("cast", value.cast)
        .field("castArranged", value.castArranged)
        .done();
}

// The title and the lists are required, so a missing or null one throws; an optional field may be
// either and reads as absent. The initializers must follow the struct's declaration order, which
// is also the order in which fields are read, so the first bad one is the one reported.
ItemMetadata decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ItemMetadata>) {
    const KeyedCoding::ObjectReader in(json);
    return ItemMetadata{
        .title = in.field<std::string>("title"),
        .originalTitle = in.field<OptionalText>("originalTitle"),
        .sortTitle = in.field<OptionalText>("sortTitle"),
        .tagline = in.field<OptionalText>("tagline"),
        .episodeNumber = in.field<std::optional<std::int64_t>>("episodeNumber"),
        .releaseDate = in.field<std::optional<PartialDate>>("releaseDate"),
        .summary = in.field<OptionalText>("summary"),
        .detailedSynopsis = in.field<OptionalText>("detailedSynopsis"),
        .genres = in.field<Names>("genres"),
        .countries = in.field<Names>("countries"),
        .studio = in.field<OptionalText>("studio"),
        .contentRating = in.field<std::optional<ContentRating>>("contentRating"),
        .ratings = in.field<std::vector<MediaRating>>("ratings"),
        .versionNote = in.field<OptionalText>("versionNote"),
        .directors = in.field<Names>("directors"),
        .writers = in.field<Names>("writers"),
        .producers = in.field<Names>("producers"),
        .cast = in.field<std::vector<CastMember>>("cast"),
        .castArranged = in.field<std::optional<bool>>("castArranged"),
    };
}

} // namespace tessary

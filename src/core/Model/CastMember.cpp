/*
 * Builds a cast member's identity text and converts the member, with its optional photo, to keyed
 * JSON and back.
 */
#include "Model/CastMember.hpp"

namespace tessary {

std::string CastMember::id() const {
    // The bar is added even when there is no character, so actor "Ann" alone gives "Ann|", and
    // "Ann" as "Eve" gives "Ann|Eve".
    return actor + "|" + character.value_or("");
}

KeyedCoding::Json encodeKeyed(const CastMember& value) {
    return KeyedCoding::ObjectWriter{}
        .field("actor", value.actor)
        .field("character", value.character)
        .field("thumbURL", value.thumbURL)
        .field("photo", value.photo)
        .done();
}

CastMember decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<CastMember>) {
    const KeyedCoding::ObjectReader in(json);
    return CastMember{
        .actor = in.field<std::string>("actor"),
        .character = in.field<std::optional<std::string>>("character"),
        .thumbURL = in.field<std::optional<std::string>>("thumbURL"),
        .photo = in.field<std::optional<ArtworkAsset>>("photo"),
    };
}

} // namespace tessary

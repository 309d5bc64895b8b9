/*
 * Turns one picture into keyed JSON and back; both functions must use the same key for a field,
 * since a key renamed on one side alone breaks the round trip.
 */
#include "Model/ArtworkAsset.hpp"

namespace tessary {

KeyedCoding::Json encodeKeyed(const ArtworkAsset& value) {
    return KeyedCoding::ObjectWriter{}
        .field("data", value.data)
        .field("mimeType", value.mimeType)
        .field("width", value.width)
        .field("height", value.height)
        .field("sourceLabel", value.sourceLabel)
        .done();
}

ArtworkAsset decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ArtworkAsset>) {
    const KeyedCoding::ObjectReader in(json);
    // Designated initialisers must follow the order in which the struct declares its fields.
    return ArtworkAsset{
        .data = in.field<Bytes>("data"),
        .mimeType = in.field<std::string>("mimeType"),
        .width = in.field<std::optional<std::int64_t>>("width"),
        .height = in.field<std::optional<std::int64_t>>("height"),
        .sourceLabel = in.field<std::optional<std::string>>("sourceLabel"),
    };
}

} // namespace tessary

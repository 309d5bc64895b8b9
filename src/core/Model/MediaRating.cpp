/*
 * Turns a rating score into keyed JSON and back; both directions share the same five key names, so
 * a key renamed in one must be renamed in the other.
 */
#include "Model/MediaRating.hpp"

namespace tessary {

KeyedCoding::Json encodeKeyed(const MediaRating& value) {
    return KeyedCoding::ObjectWriter{}
        .field("source", value.source)
        .field("value", value.value)
        .field("max", value.max)
        .field("votes", value.votes)
        .field("isDefault", value.isDefault)
        .done();
}

MediaRating decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<MediaRating>) {
    const KeyedCoding::ObjectReader in(json);
    // Only votes is read as an optional, matching the one optional field of the struct.
    return MediaRating{
        .source = in.field<std::string>("source"),
        .value = in.field<double>("value"),
        .max = in.field<std::int64_t>("max"),
        .votes = in.field<std::optional<std::int64_t>>("votes"),
        .isDefault = in.field<bool>("isDefault"),
    };
}

} // namespace tessary

/*
 * Formats an age rating for display and converts it to keyed JSON and back.
 */
#include "Model/ContentRating.hpp"

namespace tessary {

std::string ContentRating::displayString() const {
    // An empty country counts as absent, so code "12A" with country "" shows as "12A" and not as
    // "12A ()".
    if (!country || country->empty()) return code;
    return code + " (" + *country + ")";
}

KeyedCoding::Json encodeKeyed(const ContentRating& value) {
    return KeyedCoding::ObjectWriter{}.field("code", value.code).field("country", value.country).done();
}

ContentRating decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ContentRating>) {
    const KeyedCoding::ObjectReader in(json);
    return ContentRating{
        .code = in.field<std::string>("code"),
        .country = in.field<std::optional<std::string>>("country"),
    };
}

} // namespace tessary

/*
 * Converts one custom tag to keyed JSON and back, with the same four keys on both sides.
 */
#include "Model/CustomTag.hpp"

namespace tessary {

KeyedCoding::Json encodeKeyed(const CustomTag& value) {
    return KeyedCoding::ObjectWriter{}
        .field("targetTypeValue", value.targetTypeValue)
        .field("targetType", value.targetType)
        .field("name", value.name)
        .field("value", value.value)
        .done();
}

CustomTag decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<CustomTag>) {
    const KeyedCoding::ObjectReader in(json);
    // Only targetType may be absent in the struct; name and value are both plain strings, so
    // swapping their keys would still compile.
    return CustomTag{
        .targetTypeValue = in.field<std::uint64_t>("targetTypeValue"),
        .targetType = in.field<std::optional<std::string>>("targetType"),
        .name = in.field<std::string>("name"),
        .value = in.field<std::string>("value"),
    };
}

} // namespace tessary

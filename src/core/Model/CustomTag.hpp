#pragma once

#include "Model/KeyedCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// A Matroska simple tag outside our own vocabulary, carried over and written back as found.
struct CustomTag {
    std::uint64_t targetTypeValue; // 70, 60, 50 and so on
    std::optional<std::string> targetType = std::nullopt;
    std::string name;
    std::string value;

    bool operator==(const CustomTag&) const = default;
};

KeyedCoding::Json encodeKeyed(const CustomTag& value);
CustomTag decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<CustomTag>);

} // namespace tessary

#pragma once

#include "Model/RawValue.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Error.hpp"
#include "Platform/Text.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessary {

// A value could not be read from the model's keyed form.
class KeyedCodingError : public Error {
public:
    explicit KeyedCodingError(std::string message);
};

// The model's keyed serialised form, as JSON: one key per field, spelled as the
// field; absent optional fields left out when writing and read as absent when
// missing; a tagged union as an object with exactly one key, its case name;
// enumerations as their raw values. Text read from it is normalised to NFC.
//
// A record T takes part by declaring, in namespace tessary:
//   KeyedCoding::Json encodeKeyed(const T&);
//   T decodeKeyed(const KeyedCoding::Json&, KeyedCoding::Tag<T>);
namespace KeyedCoding {

using Json = nlohmann::ordered_json;

template <typename T>
struct Tag {};

namespace detail {
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};
template <typename T> struct IsMap : std::false_type {};
template <typename K, typename V> struct IsMap<std::map<K, V>> : std::true_type {};

template <typename E>
concept RawValueEnum = std::is_enum_v<E> && requires(E e) { rawValue(e); };

[[noreturn]] void typeMismatch(std::string_view expected, const Json& found);
std::int64_t decodeMapKey(const std::string& key);
} // namespace detail

template <typename T>
[[nodiscard]] Json encode(const T& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return Json(Base64::encoded(value));
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? encode(*value) : Json(nullptr);
    } else if constexpr (detail::IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& element : value) array.push_back(encode(element));
        return array;
    } else if constexpr (detail::IsMap<T>::value) {
        Json object = Json::object();
        for (const auto& [key, element] : value) {
            if constexpr (std::is_same_v<typename T::key_type, std::string>) {
                object[key] = encode(element);
            } else {
                object[std::to_string(key)] = encode(element); // integer keys as decimal text
            }
        }
        return object;
    } else if constexpr (detail::RawValueEnum<T>) {
        return Json(std::string(rawValue(value)));
    } else {
        return encodeKeyed(value);
    }
}

template <typename T>
[[nodiscard]] T decode(const Json& json) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) detail::typeMismatch("a string", json);
        return Text::nfc(json.get_ref<const std::string&>());
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) detail::typeMismatch("a Boolean", json);
        return json.get<bool>();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        if (json.is_number_unsigned() && json.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            detail::typeMismatch("a 64-bit signed integer", json);
        }
        if (!json.is_number_integer()) detail::typeMismatch("an integer", json);
        return json.get<std::int64_t>();
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        if (!json.is_number_unsigned()) detail::typeMismatch("an unsigned integer", json);
        return json.get<std::uint64_t>();
    } else if constexpr (std::is_same_v<T, double>) {
        if (!json.is_number()) detail::typeMismatch("a number", json);
        return json.get<double>();
    } else if constexpr (std::is_same_v<T, Bytes>) {
        if (!json.is_string()) detail::typeMismatch("Base64 data", json);
        auto bytes = Base64::decoded(json.get_ref<const std::string&>());
        if (!bytes) throw KeyedCodingError("Encountered Data is not valid Base64.");
        return std::move(*bytes);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (json.is_null()) return std::nullopt;
        return decode<typename T::value_type>(json);
    } else if constexpr (detail::IsVector<T>::value) {
        if (!json.is_array()) detail::typeMismatch("an array", json);
        T result;
        result.reserve(json.size());
        for (const auto& element : json) result.push_back(decode<typename T::value_type>(element));
        return result;
    } else if constexpr (detail::IsMap<T>::value) {
        if (!json.is_object()) detail::typeMismatch("a dictionary", json);
        T result;
        for (const auto& [key, element] : json.items()) {
            if constexpr (std::is_same_v<typename T::key_type, std::string>) {
                result.insert_or_assign(Text::nfc(key), decode<typename T::mapped_type>(element));
            } else {
                result.insert_or_assign(detail::decodeMapKey(key), decode<typename T::mapped_type>(element));
            }
        }
        return result;
    } else if constexpr (detail::RawValueEnum<T>) {
        if (!json.is_string()) detail::typeMismatch("a raw value", json);
        const auto& raw = json.get_ref<const std::string&>();
        auto value = fromRaw<T>(raw);
        if (!value) throw KeyedCodingError("Cannot initialize from invalid raw value " + raw + ".");
        return *value;
    } else {
        if (!json.is_object()) detail::typeMismatch("a keyed container", json);
        return decodeKeyed(json, Tag<T>{});
    }
}

// Builds one record's container in field order.
class ObjectWriter {
public:
    template <typename T>
    ObjectWriter& field(const char* key, const T& value) {
        if constexpr (detail::IsOptional<T>::value) {
            if (!value) return *this; // absent optional fields are left out
        }
        json_[key] = encode(value);
        return *this;
    }
    [[nodiscard]] Json done() { return std::move(json_); }

private:
    Json json_ = Json::object();
};

// Reads one record's container; missing required keys are errors.
class ObjectReader {
public:
    explicit ObjectReader(const Json& json);

    template <typename T>
    [[nodiscard]] T field(const char* key) const {
        if constexpr (detail::IsOptional<T>::value) {
            const auto found = json_.find(key);
            if (found == json_.end()) return std::nullopt;
            return decode<T>(*found);
        } else {
            const auto found = json_.find(key);
            if (found == json_.end() || found->is_null()) missingKey(key);
            return decode<T>(*found);
        }
    }

private:
    [[noreturn]] static void missingKey(const char* key);
    const Json& json_;
};

// A tagged union's case with its payload container.
[[nodiscard]] Json unionCase(std::string_view caseName, Json payload = Json::object());

// The one case key among caseNames that the container holds, with its payload;
// fails with "Invalid number of keys found, expected one." unless exactly one is there.
[[nodiscard]] std::pair<std::string_view, const Json&> readUnionCase(
    const Json& json, std::initializer_list<std::string_view> caseNames);

// Whole-value helpers for tests and tools: JSON text in, value out.
template <typename T>
[[nodiscard]] std::string encodedText(const T& value) {
    return encode(value).dump();
}

template <typename T>
[[nodiscard]] T decodedText(std::string_view text) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw KeyedCodingError(std::string("The given data was not valid JSON. (") + e.what() + ")");
    }
    return decode<T>(json);
}

} // namespace KeyedCoding
} // namespace tessary

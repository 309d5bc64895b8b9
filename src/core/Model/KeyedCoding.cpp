/*
 * Holds the untemplated parts of the keyed form: the errors, integer map keys and tagged unions.
 * Every mismatch ends in a KeyedCodingError, so a caller needs to catch only that type for them.
 */
#include "Model/KeyedCoding.hpp"

#include <limits>

namespace tessary {

KeyedCodingError::KeyedCodingError(std::string message) : Error(std::move(message)) {}

namespace KeyedCoding {
namespace detail {

void typeMismatch(std::string_view expected, const Json& found) {
    throw KeyedCodingError("Expected to decode " + std::string(expected) + " but found " +
                           std::string(found.type_name()) + " instead.");
}

std::int64_t decodeMapKey(const std::string& key) {
    std::int64_t value = 0;
    const auto* end = key.data() + key.size();
    const auto [ptr, ec] = std::from_chars(key.data(), end, value);
    // The whole key must be a number in range: "12a" stops before the end and fails, as does "+5",
    // but "007" is read as 7.
    if (key.empty() || ec != std::errc{} || ptr != end) {
        throw KeyedCodingError("Expected an integer dictionary key but found \"" + key + "\".");
    }
    return value;
}

} // namespace detail

// Only a reference is kept, so the JSON must outlive the reader.
ObjectReader::ObjectReader(const Json& json) : json_(json) {
    if (!json.is_object()) detail::typeMismatch("a keyed container", json);
}

void ObjectReader::missingKey(const char* key) {
    throw KeyedCodingError(std::string("No value associated with key \"") + key + "\".");
}

Json unionCase(std::string_view caseName, Json payload) {
    Json json = Json::object();
    json[std::string(caseName)] = std::move(payload);
    return json;
}

// The returned name views the caller's case text and the payload refers into json, so both must
// outlive the result.
std::pair<std::string_view, const Json&> readUnionCase(const Json& json,
                                                       std::initializer_list<std::string_view> caseNames) {
    if (!json.is_object()) detail::typeMismatch("a keyed container", json);
    const Json* payload = nullptr;
    std::string_view name;
    int count = 0;
    for (auto caseName : caseNames) {
        const auto found = json.find(std::string(caseName));
        if (found == json.end()) continue;
        ++count;
        payload = &*found;
        name = caseName;
    }
    // Keys outside caseNames are not counted, so they do no harm beside one known case. Past this
    // check payload is not null.
    if (count != 1) throw KeyedCodingError("Invalid number of keys found, expected one.");
    if (!payload->is_object()) detail::typeMismatch("a keyed container", *payload);
    return {name, *payload};
}

} // namespace KeyedCoding
} // namespace tessary

/*
 * Finds a header by scanning, because the map's own lookup tells letter cases apart.
 */
#include "Network/HTTPResponse.hpp"

#include "Network/HTTPRequest.hpp"

namespace tessary {

std::optional<std::string> HTTPResponse::header(std::string_view name) const {
    for (const auto& [fieldName, value] : headers) {
        if (sameHeaderName(fieldName, name)) return value;
    }
    return std::nullopt;
}

} // namespace tessary

/*
 * Compares header names without letter case and uses that to find a request's first matching
 * field.
 */
#include "Network/HTTPRequest.hpp"

#include <algorithm>

namespace tessary {

bool sameHeaderName(std::string_view a, std::string_view b) noexcept {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The size test must come first: std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string> HTTPRequest::header(std::string_view name) const {
    for (const auto& [fieldName, value] : headers) {
        if (sameHeaderName(fieldName, name)) return value;
    }
    return std::nullopt;
}

} // namespace tessary

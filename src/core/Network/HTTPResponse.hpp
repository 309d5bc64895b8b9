#pragma once

#include "Platform/Base64.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// One HTTP answer. Every status, 4xx and 5xx included, is an ordinary answer.
struct HTTPResponse {
    std::int64_t statusCode = 0;
    // Names as received; a field received more than once holds its values
    // joined by ", ".
    std::map<std::string, std::string> headers;
    Bytes data;

    bool operator==(const HTTPResponse&) const = default;

    // The value of the field of that name, whatever its letter case.
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

} // namespace tessary

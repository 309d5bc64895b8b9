#pragma once

#include "Platform/Base64.hpp"
#include "Platform/CurlSession.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// One prepared HTTP request, as a client hands it to a transport.
struct HTTPRequest {
    std::string method = "GET";
    // An empty address is no address.
    std::string url;
    // In the order they are sent; names compare without letter case.
    HeaderFields headers;
    // The longest wait for the next byte, connecting included; absent or not
    // positive leaves the transport's own.
    std::optional<std::chrono::milliseconds> timeout;
    // Sent as it stands with any method but GET and HEAD, which send none.
    Bytes body;
    // The most body bytes taken; a longer answer ends as a transfer failure
    // before more is held in memory. Absent: no limit.
    std::optional<std::size_t> maxBodyBytes;

    bool operator==(const HTTPRequest&) const = default;

    // The value of the first field of that name, whatever its letter case.
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

// Header names are ASCII tokens; they compare without letter case.
[[nodiscard]] bool sameHeaderName(std::string_view a, std::string_view b) noexcept;

} // namespace tessary

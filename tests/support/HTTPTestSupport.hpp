#pragma once

#include "Network/HTTPRequest.hpp"
#include "Network/HTTPTransport.hpp"
#include "Network/HTTPTransportError.hpp"

#include <optional>
#include <string>
#include <utility>

namespace tessary::testing {

// A GET of the address with the headers, under the transport's own timeout.
[[nodiscard]] inline HTTPRequest get(std::string url, HeaderFields headers = {}) {
    return HTTPRequest{.method = "GET", .url = std::move(url), .headers = std::move(headers), .timeout = std::nullopt};
}

// A transport whose every request is refused, as by a server that is down.
class UnreachableTransport final : public HTTPTransport {
public:
    [[nodiscard]] HTTPResponse send(const HTTPRequest&, std::stop_token) override {
        throw HTTPTransportError(HTTPTransportErrorCode::cannotConnectToHost, "refused");
    }
};

} // namespace tessary::testing

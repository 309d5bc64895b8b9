#pragma once

#include "Network/HTTPTransport.hpp"
#include "Platform/CurlSession.hpp"

#include <chrono>

namespace tessary {

// Whether a transport follows redirect answers or returns them.
enum class RedirectPolicy {
    // Followed on http and https only; Authorization and Cookie fields go only
    // to the server (scheme, host and port) the request was made for.
    follow,
    // Every 3xx answer is returned as it came.
    none,
};

// The settings of one live transport; each client makes its own.
struct CurlTransportOptions {
    // Sent with every request; a request's own field of the same name replaces one.
    HeaderFields defaultHeaders{{"Accept", "application/json"}};
    // The longest wait for the next byte, connecting included; a request's own
    // time-out replaces it.
    std::chrono::milliseconds idleTimeout{20'000};
    // The longest time one request may take, redirects included.
    std::chrono::milliseconds totalTimeout{60'000};
    RedirectPolicy redirects = RedirectPolicy::follow;
    // The longest single wait for the network before the stop and the idle clock
    // are looked at again, whether or not a wake-up came.
    std::chrono::milliseconds longestPoll{1000};
};

// The live transport over libcurl. Connections are reused between requests.
class CurlTransport final : public HTTPTransport {
public:
    CurlTransport();
    explicit CurlTransport(CurlTransportOptions options);

    [[nodiscard]] HTTPResponse send(const HTTPRequest& request, std::stop_token stop) override;

    [[nodiscard]] const CurlTransportOptions& options() const noexcept { return options_; }

private:
    CurlTransportOptions options_;
    CurlSession session_;
};

} // namespace tessary

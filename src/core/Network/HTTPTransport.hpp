#pragma once

#include "Network/HTTPRequest.hpp"
#include "Network/HTTPResponse.hpp"

#include <stop_token>

namespace tessary {

// The one seam through which the web clients send their requests, so that a
// client runs unchanged against another source of answers.
class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;

    // Sends the request and waits for its answer: blocks, so call it from a
    // worker thread; one instance serves every thread at once. Returns every
    // answer that carries a status, whatever the status. Throws
    // HTTPTransportError when no answer came (a stop gives the code cancelled,
    // promptly), NonHTTPResponseError for an address that is not http or https.
    [[nodiscard]] virtual HTTPResponse send(const HTTPRequest& request, std::stop_token stop) = 0;

protected:
    HTTPTransport() = default;
    HTTPTransport(const HTTPTransport&) = default;
    HTTPTransport& operator=(const HTTPTransport&) = default;
};

} // namespace tessary

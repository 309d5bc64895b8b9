#pragma once

#include "Model/RawValue.hpp"
#include "Platform/CurlSession.hpp"
#include "Platform/Error.hpp"

#include <array>
#include <string>
#include <string_view>

namespace tessary {

// The codes of a request that got no HTTP answer.
using HTTPTransportErrorCode = TransferFailureCode;

[[nodiscard]] std::string_view rawValue(HTTPTransportErrorCode code) noexcept;

template <>
struct CaseList<HTTPTransportErrorCode> {
    static constexpr std::array cases{
        HTTPTransportErrorCode::timedOut,
        HTTPTransportErrorCode::cannotFindHost,
        HTTPTransportErrorCode::cannotConnectToHost,
        HTTPTransportErrorCode::notConnectedToInternet,
        HTTPTransportErrorCode::networkConnectionLost,
        HTTPTransportErrorCode::cancelled,
        HTTPTransportErrorCode::other,
    };
};

// A request that got no HTTP answer. The description is our own sentence for
// the code (shown to the user as it stands); the details keep the library's
// words for a report.
class HTTPTransportError : public Error {
public:
    HTTPTransportError(HTTPTransportErrorCode code, std::string details);

    [[nodiscard]] HTTPTransportErrorCode code() const noexcept { return code_; }

    // The user sentence of each code.
    [[nodiscard]] static std::string_view sentence(HTTPTransportErrorCode code) noexcept;

private:
    HTTPTransportErrorCode code_;
};

// An address whose scheme is not http or https, asked for directly or reached
// by a redirect. It is refused without being sent.
class NonHTTPResponseError : public Error {
public:
    // Its sentence and details.
    static constexpr std::string_view text = "Non-HTTP response received.";

    explicit NonHTTPResponseError(std::string details = std::string(text));
};

} // namespace tessary

/*
 * Gives each transport failure code its name and its user sentence, and builds the two exceptions
 * a transport throws. An HTTPTransportError derives its sentence from the code and takes only the
 * details from the thrower, so the same code reads the same wherever it is thrown.
 */
#include "Network/HTTPTransportError.hpp"

#include <utility>

namespace tessary {

std::string_view rawValue(HTTPTransportErrorCode code) noexcept {
    // Without a default label, a compiler that warns about unhandled enumerators can point to a
    // newly added code. The return after the switch covers values outside the enumeration.
    switch (code) {
    case HTTPTransportErrorCode::timedOut:
        return "timedOut";
    case HTTPTransportErrorCode::cannotFindHost:
        return "cannotFindHost";
    case HTTPTransportErrorCode::cannotConnectToHost:
        return "cannotConnectToHost";
    case HTTPTransportErrorCode::notConnectedToInternet:
        return "notConnectedToInternet";
    case HTTPTransportErrorCode::networkConnectionLost:
        return "networkConnectionLost";
    case HTTPTransportErrorCode::cancelled:
        return "cancelled";
    case HTTPTransportErrorCode::other:
        return "other";
    }
    return "other";
}

std::string_view HTTPTransportError::sentence(HTTPTransportErrorCode code) noexcept {
    switch (code) {
    case HTTPTransportErrorCode::timedOut:
        return "The server took too long to answer.";
    case HTTPTransportErrorCode::cannotFindHost:
        return "The server couldn't be found.";
    case HTTPTransportErrorCode::cannotConnectToHost:
        return "Couldn't connect to the server.";
    case HTTPTransportErrorCode::notConnectedToInternet:
        return "This computer isn't connected to the internet.";
    case HTTPTransportErrorCode::networkConnectionLost:
        return "The network connection was lost.";
    case HTTPTransportErrorCode::cancelled:
        return "The request was cancelled.";
    case HTTPTransportErrorCode::other:
        return "The request couldn't be completed.";
    }
    return "The request couldn't be completed.";
}

// sentence is static, so it can be called here before the base class is constructed.
HTTPTransportError::HTTPTransportError(HTTPTransportErrorCode code, std::string details)
    : Error(std::string(sentence(code)), std::move(details)), code_(code) {}

NonHTTPResponseError::NonHTTPResponseError(std::string details) : Error(std::string(text), std::move(details)) {}

} // namespace tessary

/*
 * Builds the errors for unusable SkipDB answers, each pairing a sentence for the user with
 * separate technical details, while the kind and status are kept apart for comparing.
 */
#include "SkipDB/SkipLookupError.hpp"

#include <utility>

namespace tessary {

SkipLookupError::SkipLookupError(Kind kind, std::int64_t status, std::string description, std::string details)
    : Error(std::move(description), std::move(details)), kind_(kind), status_(status) {}

SkipLookupError SkipLookupError::server(std::int64_t status) {
    return {Kind::server, status, "SkipDB didn't answer (HTTP " + std::to_string(status) + ").",
            "HTTP status " + std::to_string(status) + "."};
}

// The status stays 0 here; the number 429 appears only in the details.
SkipLookupError SkipLookupError::rateLimited() {
    return {Kind::rateLimited, 0, "SkipDB is busy; try again in a minute.", "HTTP status 429."};
}

SkipLookupError SkipLookupError::badResponse(std::string detail) {
    return {Kind::badResponse, 0, "SkipDB's answer couldn't be read.", std::move(detail)};
}

} // namespace tessary

/*
 * Turns each kind of TMDB failure into the two texts its base class carries, a sentence for the
 * user and a technical line. Callers go through the named factories, which fill in only the values
 * their kind uses; the private constructor hands these to describe() and details() and then keeps
 * them. Both helpers and isBatchWideProblem() switch over the same enum, so a new kind needs an
 * entry in all three.
 */
#include "TMDB/TMDBError.hpp"

#include "TMDB/TMDBRedaction.hpp"

#include <optional>
#include <utility>

namespace tessary {
namespace {

// Only unauthorized reads isBuiltInKey and only notFound reads payload. The detail of serverError
// or invalidResponse therefore stays out of the user's sentence and appears in details() alone.
std::string describe(TMDBError::Kind kind, bool isBuiltInKey, const std::string& payload) {
    using Kind = TMDBError::Kind;
    switch (kind) {
    case Kind::unauthorized:
        return isBuiltInKey ? "TMDB didn't accept Tessary's built-in key. You can add your own free key in Settings."
                            : "TMDB didn't accept this key.";
    case Kind::notFound: return payload;
    case Kind::serverError: return "TMDB is having trouble right now. Try again in a moment.";
    case Kind::invalidResponse: return "Tessary received something unexpected from TMDB. Try again in a moment.";
    case Kind::invalidKeyFormat: return "That doesn't look like a TMDB key.";
    case Kind::noKeyConfigured:
        return "This copy of Tessary has no built-in TMDB key. Add your own free key to look files up.";
    case Kind::rateLimited: return "TMDB is busy right now. Try again in a minute.";
    case Kind::offline: return "Tessary couldn't reach TMDB. Check the internet connection and try again.";
    case Kind::cancelled: return "The lookup was cancelled.";
    }
    // Every enumerator returns above. With no default label, compilers that check enum switches
    // can point out a kind that has no entry.
    return {};
}

// For notFound("movie/603") the user's sentence is that text unchanged, while the technical line
// is the same text after sanitiseText().
std::string details(TMDBError::Kind kind, bool isBuiltInKey, const std::string& payload) {
    using Kind = TMDBError::Kind;
    switch (kind) {
    case Kind::unauthorized:
        return isBuiltInKey ? "Built-in credential rejected (status 401)." : "Personal credential rejected (status 401).";
    // Payloads are often addresses or transport texts, which may carry a key.
    case Kind::notFound:
    case Kind::serverError:
    case Kind::invalidResponse: return TMDBRedaction::sanitiseText(payload, std::nullopt);
    case Kind::invalidKeyFormat:
        return "Key did not match expected 32-character hex key or Read Access Token format.";
    case Kind::noKeyConfigured: return "No built-in key file or user key configured.";
    case Kind::rateLimited: return "Request rate limit exceeded after retries (status 429).";
    case Kind::offline: return "Network connection unavailable or timed out.";
    case Kind::cancelled: return "Cancelled.";
    }
    return {};
}

} // namespace

// The base class is initialised before the members, so describe() and details() still read the
// full payload; only afterwards does payload_ take it by move.
TMDBError::TMDBError(Kind kind, bool isBuiltInKey, std::string payload)
    : Error(describe(kind, isBuiltInKey, payload), details(kind, isBuiltInKey, payload)),
      kind_(kind), isBuiltInKey_(isBuiltInKey), payload_(std::move(payload)) {}

TMDBError TMDBError::unauthorized(bool isBuiltInKey) { return {Kind::unauthorized, isBuiltInKey, {}}; }
TMDBError TMDBError::notFound(std::string resource) { return {Kind::notFound, false, std::move(resource)}; }
TMDBError TMDBError::serverError(std::string detail) { return {Kind::serverError, false, std::move(detail)}; }
TMDBError TMDBError::invalidResponse(std::string detail) {
    return {Kind::invalidResponse, false, std::move(detail)};
}
TMDBError TMDBError::invalidKeyFormat() { return {Kind::invalidKeyFormat, false, {}}; }
TMDBError TMDBError::noKeyConfigured() { return {Kind::noKeyConfigured, false, {}}; }
TMDBError TMDBError::rateLimited() { return {Kind::rateLimited, false, {}}; }
TMDBError TMDBError::offline() { return {Kind::offline, false, {}}; }
TMDBError TMDBError::cancelled() { return {Kind::cancelled, false, {}}; }

// True for the kinds that would meet the next title just as well, such as a refused key or no
// connection. A serverError counts against its own title only.
bool TMDBError::isBatchWideProblem() const noexcept {
    switch (kind_) {
    case Kind::unauthorized:
    case Kind::noKeyConfigured:
    case Kind::rateLimited:
    case Kind::offline: return true;
    case Kind::notFound:
    case Kind::serverError:
    case Kind::invalidResponse:
    case Kind::invalidKeyFormat:
    case Kind::cancelled: return false;
    }
    return false;
}

} // namespace tessary

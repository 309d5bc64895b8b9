/*
 * Builds the Plex failures: each named factory picks a kind and fills in the payload of that kind,
 * and the private constructor lets describe turn both into the sentence for the user. That
 * sentence is fixed at construction and goes to the base Error with the technical details, while
 * kind, text and status are kept as fields for callers to inspect and compare.
 */
#include "Plex/PlexError.hpp"

#include <utility>

namespace tessary {
namespace {

std::string describe(PlexError::Kind kind, const std::string& text, std::int64_t statusCode) {
    using Kind = PlexError::Kind;
    // Without a default case, compilers that warn about unhandled enumerators can point out a
    // newly added kind. The empty return below serves only values outside the enumeration.
    switch (kind) {
    case Kind::badAddress: return "\u201C" + text + "\u201D isn't an address Tessary can use for a Plex server.";
    case Kind::unreachable: return "Tessary couldn't reach the Plex server at " + text + ".";
    case Kind::http: return "The Plex server answered with an error (" + std::to_string(statusCode) + ").";
    case Kind::tokenRefused: return "The Plex server didn't accept the token.";
    case Kind::unsendableToken:
        return "The Plex token holds a line break or another control character, so Tessary didn't send it.";
    case Kind::unreadableAnswer: return "Tessary couldn't read the Plex server's answer.";
    }
    return {};
}

} // namespace

// The base class is initialised before the members, so describe still reads text before it is
// moved into text_.
PlexError::PlexError(Kind kind, std::string text, std::int64_t statusCode, std::string details)
    : Error(describe(kind, text, statusCode), std::move(details)),
      kind_(kind), text_(std::move(text)), statusCode_(statusCode) {}

PlexError PlexError::badAddress(std::string address) {
    return {Kind::badAddress, std::move(address), 0, "No base address could be made of the typed address."};
}

PlexError PlexError::unreachable(std::string host, std::string details) {
    return {Kind::unreachable, std::move(host), 0, std::move(details)};
}

PlexError PlexError::http(std::int64_t statusCode) {
    return {Kind::http, {}, statusCode, "HTTP status " + std::to_string(statusCode) + "."};
}

PlexError PlexError::tokenRefused(std::string details) { return {Kind::tokenRefused, {}, 0, std::move(details)}; }

PlexError PlexError::unsendableToken() {
    return {Kind::unsendableToken, {}, 0, "The token holds a control character; nothing was sent."};
}

PlexError PlexError::unreadableAnswer(std::string details) {
    return {Kind::unreadableAnswer, {}, 0, std::move(details)};
}

} // namespace tessary

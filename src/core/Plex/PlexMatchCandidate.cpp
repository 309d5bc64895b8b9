/*
 * Reads one match candidate from JSON; a missing guid or a wrongly typed key fails it whole.
 */
#include "Plex/PlexMatchCandidate.hpp"

namespace tessary {

PlexMatchCandidate decodeJSON(const JSON::Object& object, JSON::Tag<PlexMatchCandidate>) {
    return PlexMatchCandidate{
        .guid = object.required<std::string>("guid"),
        .name = object.optional<std::string>("name"),
        .year = object.optional<std::int64_t>("year"),
    };
}

} // namespace tessary

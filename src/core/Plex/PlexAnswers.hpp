#pragma once

#include "Platform/Base64.hpp"
#include "Plex/PlexItem.hpp"
#include "Plex/PlexLibrary.hpp"
#include "Plex/PlexMatchCandidate.hpp"
#include "Plex/PlexServerInfo.hpp"

#include <string_view>
#include <vector>

// The answers of a Plex Media Server, from body to records. Each answer's payload
// lies under "MediaContainer"; keys not read are ignored and a key present with
// null counts as missing. A body that is no such document, or a value of another
// type than the one read, throws PlexError::unreadableAnswer whose details name
// the key path; nothing is decoded in part. Pure; safe on any thread.
namespace tessary::PlexAnswers {

// The "Metadata" entries of an item listing, in the server's order; none when
// the list is missing.
[[nodiscard]] std::vector<PlexItem> items(ByteView body);

// The server's "friendlyName" (even when empty), else fallbackName; its
// "machineIdentifier", which must be present and not empty; its "version".
[[nodiscard]] PlexServerInfo serverInfo(ByteView body, std::string_view fallbackName);

// One library per "Directory" entry, in the server's order: its "key" (required),
// "title" and "type" (empty when missing), the "path" of each "Location" that
// has one, and its "agent".
[[nodiscard]] std::vector<PlexLibrary> libraries(ByteView body);

// The "SearchResult" entries of a match search; none when the list is missing.
[[nodiscard]] std::vector<PlexMatchCandidate> matchCandidates(ByteView body);

} // namespace tessary::PlexAnswers

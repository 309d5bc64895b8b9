#pragma once

#include "Model/FileAccessGateway.hpp"
#include "Plex/PlexClient.hpp"
#include "Plex/PlexExtraOwner.hpp"
#include "Plex/PlexItem.hpp"
#include "Plex/PlexServerConfig.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Whether the NFO files a library that reads them needs for one owner item are
// on this computer already, and when not, one short advice on what to save
// first. Server paths are mapped to this computer through the library folder's
// link; a path that cannot be mapped counts as having no NFO.
namespace tessary::PlexRefreshCheck {

// The advice for the owner (a film, or an episode, season or show), or absent
// when everything is on disk. Asks the server only for the episode lists of a
// season or a show (children, one request at a time) and throws the PlexError of
// the first that fails; blocks on those requests and on the gateway's
// existence tests.
[[nodiscard]] std::optional<std::string> whatToTagFirst(const PlexExtraOwner& owner, const PlexFolderLink& in,
                                                        const PlexClient& client,
                                                        const FileAccessGateway& fileManager);

// How many of the episodes are not ready: an episode is ready when it has at
// least one file and every file has its NFO on this computer.
[[nodiscard]] std::size_t episodesWithoutNFO(const std::vector<PlexItem>& episodes, const PlexFolderLink& in,
                                             const FileAccessGateway& fileManager);

// "1 episode has", "4 episodes have".
[[nodiscard]] std::string plural(std::size_t count);

} // namespace tessary::PlexRefreshCheck

#pragma once

#include "Model/CastMember.hpp"
#include "Model/MediaMetadata.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Cast photos: the ".actors" folders they are written to and read from, their
// file names, and which cast members have a photo or still need one fetched.
namespace tessary::ActorPhotos {

// A film's video folder + ".actors"; an episode's series folder + ".actors";
// nothing for an episode without a series folder, an extra or an alternate cut.
[[nodiscard]] std::optional<std::filesystem::path> writeFolder(const std::filesystem::path& video,
                                                               const MediaMetadata& metadata);
// The write folder, then the video folder's ".actors" when that is another
// folder (an episode in a season folder); empty without a write folder.
[[nodiscard]] std::vector<std::filesystem::path> readFolders(const std::filesystem::path& video,
                                                             const MediaMetadata& metadata);
// The actor's name made safe as a file name ("Jo/Ann: Two" gives "Jo_Ann__Two");
// empty when nothing usable is left, and then the actor has no photo file.
[[nodiscard]] std::string fileStem(std::string_view actor);

// The members with a photo, one per actor name (the first), the item's cast before the collection's.
[[nodiscard]] std::vector<CastMember> photographed(const MediaMetadata& metadata);
// The address names a picture TMDB can serve.
[[nodiscard]] bool hasFetchableThumbURL(const std::optional<std::string>& url);
// The members still to fetch from TMDB: no photo, a fetchable address, and no
// photo for the same actor name anywhere in the file; one per name.
[[nodiscard]] std::vector<CastMember> pendingTMDBPhotos(const MediaMetadata& metadata);

} // namespace tessary::ActorPhotos

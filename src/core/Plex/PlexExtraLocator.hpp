#pragma once

#include "Model/MediaMetadata.hpp"
#include "Plex/PlexClient.hpp"
#include "Plex/PlexExtraOwner.hpp"
#include "Plex/PlexItem.hpp"
#include "Plex/PlexServerConfig.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// The Plex item of an extra or alternative version that was found.
struct PlexExtraTarget {
    // Where its poster goes.
    std::string ratingKey;
    // Empty when the server gave none.
    std::string title;

    bool operator==(const PlexExtraTarget&) const = default;
};

// Which item of one Plex Media Server a saved video file is, or which items own
// it, from the file's path on the server, the library folder that holds it and
// its metadata. Only reads the server, one request at a time, asking again on
// every call; never looks at the local disk. A file outside the folder, too high
// in it, or unknown to the server gives an absent answer; any failed request ends
// the lookup with its PlexError. Blocks on the client's requests.
//
// Paths are compared after PlexPaths::clean, exactly and with letter case. A
// show or film is found by searching the section for its title and fetching at
// most 8 of the results, then (only when that found nothing) by fetching the 10
// entries of the section listing whose titles are closest to the folder's name;
// whether a fetched item is the one is decided by its folders or files alone.
class PlexExtraLocator {
public:
    // The season and episode an owner lookup uses.
    struct OwnerNumbers {
        std::optional<std::int64_t> season;
        std::optional<std::int64_t> episode;
        bool operator==(const OwnerNumbers&) const = default;
    };

    explicit PlexExtraLocator(PlexClient client) : client_(std::move(client)) {}

    // A film library ("movie"): [the film whose files lie in the file's top folder].
    // Any other library: the show whose folder is the file's top folder, then in a
    // season folder its season and episode by ownerNumbers, as far as they are
    // known and listed: [episode, season, show], [season, show] or [show].
    [[nodiscard]] std::optional<std::vector<PlexExtraOwner>> owners(std::string_view serverPath,
                                                                    const PlexFolderLink& in,
                                                                    const MediaMetadata& metadata) const;
    // The extra among the owners' extras (most specific owner first) whose file
    // is the path. No owners, no request.
    [[nodiscard]] std::optional<PlexExtraTarget> find(std::string_view serverPath,
                                                      const std::vector<PlexExtraOwner>& among) const;
    // find among the file's owners.
    [[nodiscard]] std::optional<PlexExtraTarget> find(std::string_view serverPath, const PlexFolderLink& in,
                                                      const MediaMetadata& metadata) const;
    // The episode of a show library whose file is the path: the show's seasons
    // numbered like the metadata's season first, then the others, so that an
    // episode filed under another season is found too.
    [[nodiscard]] std::optional<PlexItem> episode(std::string_view serverPath, const PlexFolderLink& in,
                                                  const MediaMetadata& metadata) const;
    // The film of a film library whose file is the path.
    [[nodiscard]] std::optional<PlexItem> film(std::string_view serverPath, const PlexFolderLink& in,
                                               const MediaMetadata& metadata) const;

    // An alternate cut: its season and episode; an extra whose parent names a
    // season: the parent's season and episode; another extra: its season and its
    // parent's episode; a film or an episode: its season alone.
    [[nodiscard]] static OwnerNumbers ownerNumbers(const MediaMetadata& metadata);
    // "Specials", "Season 3", "Series3", "season 03" (any letter case, trimmed of
    // white space).
    [[nodiscard]] static bool isSeasonFolder(std::string_view name);

private:
    using Test = std::function<bool(const PlexItem&)>;

    [[nodiscard]] std::optional<PlexItem> findOwner(std::string_view libraryKey, std::int64_t type,
                                                    std::string_view title, std::string_view folderName,
                                                    const Test& matches) const;
    [[nodiscard]] std::optional<PlexItem> findShow(std::string_view libraryKey, const std::string& ownerFolder,
                                                   std::string_view folderName, const MediaMetadata& metadata) const;

    PlexClient client_;
};

} // namespace tessary

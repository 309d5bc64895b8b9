#pragma once

#include "Model/FileAccessGateway.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// How the folder holding a film's video is laid out: whether it is the film's own
// folder, whether the film is the only one in it (and so whether its sidecars
// may take folder names such as "poster.jpg"), which sidecar stems were left
// behind when a video was renamed, and every name in it for lookups that ignore
// letter case.
struct FilmFolderLayout {
    bool ownFolder;
    bool onlyFilm;                         // the folder was listed and holds no other film
    bool usesFolderNames;                  // own folder, only film, and the folder naming scheme
    std::vector<std::string> strandedStems; // as listed, sorted
    std::map<std::string, std::string> fileNames; // folded name → name as listed; hidden names left out

    // The ending of a film sidecar named after its video, and the folder name of the same file.
    struct VideoNamedSidecar {
        std::string_view suffix;
        std::string_view folderName;
        bool operator==(const VideoNamedSidecar&) const = default;
    };

    // Lower-case extensions of video files.
    [[nodiscard]] static const std::set<std::string, std::less<>>& videoExtensions();
    // Lower-case stems of folder pictures and NFO files, never a video's sidecar.
    [[nodiscard]] static const std::set<std::string, std::less<>>& folderStems();
    static constexpr std::array<VideoNamedSidecar, 7> videoNamedSidecars{{
        {".nfo", "movie.nfo"},
        {".jpg", "poster.jpg"},
        {"-poster.jpg", "poster.jpg"},
        {"-fanart.jpg", "fanart.jpg"},
        {"-clearlogo.png", "clearlogo.png"},
        {"-landscape.jpg", "landscape.jpg"},
        {"-discart.png", "discart.png"},
    }};

    // Lists the video's folder once through the gateway; never fails. A folder
    // that cannot be listed may still be the film's own, but then the film is
    // not known to be the only one and nothing was left behind.
    [[nodiscard]] static FilmFolderLayout examine(const std::filesystem::path& video, const MediaMetadata& metadata,
                                                  FilmSidecarNaming naming, const FileAccessGateway& gateway);

    // By names alone: the folder is named after the title, or after the stem
    // (release-group tails and bracketed parts removed) unless the two name
    // different years.
    [[nodiscard]] static bool isOwnFolder(const std::filesystem::path& dir, std::string_view stem,
                                          std::string_view title);

    // The listed item of the folder whose name equals the given one regardless of case.
    [[nodiscard]] std::optional<std::filesystem::path> existing(std::string_view name,
                                                                const std::filesystem::path& in) const;

    bool operator==(const FilmFolderLayout&) const = default;
};

} // namespace tessary

#pragma once

#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Platform/Base64.hpp"
#include "Sidecars/FilmFolderLayout.hpp"
#include "Sidecars/SidecarKind.hpp"
#include "Tagging/SidecarPictureRenderer.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Which sidecar pictures belong beside an episode (and in its season and series
// folders) or beside a film, under which names and roles, and which old film
// sidecars the new names make obsolete. The planners only offer files; what
// happens to an existing file is decided by the planning run they offer to.
namespace tessary::SidecarPicturePlanner {

// Offers a picture to write: its place, kind, role, marked bytes and the
// unmarked source picture.
using AddFile = std::function<void(const std::filesystem::path& path, SidecarKind kind, std::string role,
                                   const Bytes& data, ByteView source)>;
// Offers an existing file for removal.
using RemoveFile =
    std::function<void(const std::filesystem::path& path, SidecarKind kind, std::string role, bool isItemNFO)>;
// Whether a place is already planned (compared as the planning run compares places).
using IsPlanned = std::function<bool(const std::filesystem::path& path)>;

// The episode's still and backdrop beside it, then the season's pictures and the
// series' pictures when its series folder can be found. Throws the renderer's error.
void planEpisodeSidecarArtwork(const MediaMetadata& metadata, const std::filesystem::path& dir, const std::string& stem,
                               SidecarPictureRenderer& renderer, const AddFile& addFile);

// The film's pictures beside it, under folder names or after the video.
// onlyFilm: the folder is the film's own and holds no other film. Throws the
// renderer's error.
void planFilmSidecarArtwork(const MediaMetadata& metadata, const std::filesystem::path& dir, const std::string& stem,
                            bool folderNames, bool onlyFilm, const TagWriteOptions& options,
                            SidecarPictureRenderer& renderer, const AddFile& addFile);

// Offers for removal the film sidecars that a planned file replaces: those named
// after the video once folder names are used, those of a renamed video, and a
// folder NFO that the video's own NFO replaces. Never fails.
void planFilmLeftovers(const FilmFolderLayout& layout, const std::filesystem::path& dir, const std::string& stem,
                       const IsPlanned& planned, const RemoveFile& removeFile);

} // namespace tessary::SidecarPicturePlanner

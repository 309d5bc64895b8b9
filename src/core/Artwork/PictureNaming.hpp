#pragma once

#include "Model/ArtworkSlotKind.hpp"
#include "Model/MediaMetadata.hpp"
#include "Sidecars/FilmFolderLayout.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names under which pictures lie beside a video for the media-library
// players, in both directions: the files read back (in the order they are
// tried) and the files the sidecar writer gives each picture. Folders are
// compared by their lexical paths.
namespace tessary::PictureNaming {

// Which pictures a name belongs to: the file's own, its series' or its season's.
enum class Level { item, series, season };

// One slot searched when pictures are read: the candidate files without their
// extension, in the order tried.
struct ReadSlot {
    Level level;
    ArtworkSlotKind slot;
    std::vector<std::filesystem::path> bases;

    bool operator==(const ReadSlot&) const = default;
};

// One picture file written beside a video: the first of the sources the file
// has a picture for feeds it (a square background falls back to the backdrop).
struct WrittenPicture {
    std::filesystem::path url;
    Level level;
    std::vector<ArtworkSlotKind> sources;

    bool operator==(const WrittenPicture&) const = default;
};

// Each base name is tried with these extensions, all of them before the next base name.
inline constexpr std::array<std::string_view, 3> pictureExtensions{"jpg", "jpeg", "png"};
inline constexpr std::array<std::string_view, 2> castPhotoExtensions{"jpg", "png"};

// The terms shared by both directions.
[[nodiscard]] std::filesystem::path videoFolder(const std::filesystem::path& video);
// The video's file name without its last extension.
[[nodiscard]] std::string stem(const std::filesystem::path& video);
// The series folder of an episode, found from the video folder and the series title.
[[nodiscard]] std::optional<std::filesystem::path> seriesFolder(const std::filesystem::path& video,
                                                                const MediaMetadata& metadata);
// Whether the folder's own name reads as a season folder ("Season 1", "Specials").
[[nodiscard]] bool isSeasonFolder(const std::filesystem::path& folder);
// "season01", "season123"; "season-specials" for season 0.
[[nodiscard]] std::string seasonPrefix(std::int64_t seasonNumber);
// "Season01", "Season00": the season poster inside a season folder.
[[nodiscard]] std::string seasonFolderPosterName(std::int64_t seasonNumber);

// Reading, by kind. Slots without candidates are left out.
[[nodiscard]] std::vector<ReadSlot> filmReadSlots(const std::filesystem::path& video,
                                                  const FilmFolderLayout& layout);
[[nodiscard]] std::vector<ReadSlot> episodeReadSlots(const std::filesystem::path& video,
                                                     const MediaMetadata& metadata);
// Extras and TV alternate cuts: the still, from the stem alone.
[[nodiscard]] std::vector<ReadSlot> stillReadSlots(const std::filesystem::path& video);

// Writing, by kind, in the order written.
[[nodiscard]] std::vector<WrittenPicture> filmWrittenPictures(const std::filesystem::path& video,
                                                              const FilmFolderLayout& layout,
                                                              bool writeOptionalFolderAndSquareArt);
[[nodiscard]] std::vector<WrittenPicture> episodeWrittenPictures(const std::filesystem::path& video,
                                                                 const MediaMetadata& metadata);
[[nodiscard]] std::vector<WrittenPicture> stillWrittenPictures(const std::filesystem::path& video);

// The file names the Plex folder send looks for beside a video, in the order
// tried, for the video's file name without extension: an episode's backdrop,
// still and thumb; an extra's or alternate cut's still and thumb; each with
// every picture extension. Films have none: the send skips them.
[[nodiscard]] std::vector<std::string> plexSendPictureNames(std::string_view stem, const MediaKind& kind);

} // namespace tessary::PictureNaming

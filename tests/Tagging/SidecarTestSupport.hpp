#pragma once

#include "Model/ArtworkAsset.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Tagging/PlannedSidecarFile.hpp"

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace tessary::testing {

// The desktop Trash of this test program: HOME and XDG_DATA_HOME point into a
// scratch folder from before the first GIO call, so no test touches a real Trash.
[[nodiscard]] std::filesystem::path sandboxedTrash();

// Sample pictures; distinct sizes make distinct sources.
[[nodiscard]] ArtworkAsset jpegPicture(int width, int height);
[[nodiscard]] ArtworkAsset pngPicture(int width, int height);

// Both sidecar switches on, nothing embedded, overwriting as given.
[[nodiscard]] TagWriteOptions sidecarOptions(bool overwrite = false,
                                             FilmSidecarNaming naming = FilmSidecarNaming::folder,
                                             bool optionalFolderAndSquare = false);

// An episode of "Show", season 1, with a still, a backdrop, every own picture,
// a season and a series bundle, and one photographed cast member.
[[nodiscard]] MediaMetadata episodeWithEveryPicture(std::int64_t seasonNumber = 1);
// The film "Heat" with every picture and one photographed cast member.
[[nodiscard]] MediaMetadata filmWithEveryPicture();

// An entry as the preview shows it: label, role, kind and action label.
using PlanRow = std::tuple<std::string, std::string, std::string, std::string>;
[[nodiscard]] std::vector<PlanRow> rows(const std::vector<PlannedSidecarFile>& plan);

} // namespace tessary::testing

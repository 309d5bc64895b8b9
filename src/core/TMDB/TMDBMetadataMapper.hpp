#pragma once

#include "Artwork/TMDBPicturePath.hpp"

#include <optional>
#include <string>
#include <string_view>

// The rules that write TMDB data into a file's metadata.
namespace tessary::TMDBMetadataMapper {

// The TMDB file path of a picture address (see tmdbPicturePath).
[[nodiscard]] inline std::optional<std::string> tmdbFilePath(std::string_view url) { return tmdbPicturePath(url); }

} // namespace tessary::TMDBMetadataMapper

#pragma once

#include <optional>
#include <string>
#include <string_view>

// The rules that write TMDB data into a file's metadata.
namespace tessary::TMDBMetadataMapper {

// The TMDB file path of a picture address: "/" and the address's last path
// component, whatever size segment and host come before it ("…/w185/abc.jpg" gives
// "/abc.jpg"). Absent when the address has no such component, which callers read
// as "cannot be fetched from TMDB".
[[nodiscard]] std::optional<std::string> tmdbFilePath(std::string_view url);

} // namespace tessary::TMDBMetadataMapper

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The TMDB file path of a picture address: "/" and the address's last path
// component, whatever size segment and host come before it ("…/w185/abc.jpg" gives
// "/abc.jpg"). Absent when the address has no such component, which callers read
// as "cannot be fetched from TMDB". Cast photos and the TMDB client share it.
[[nodiscard]] std::optional<std::string> tmdbPicturePath(std::string_view url);

} // namespace tessary

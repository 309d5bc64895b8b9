#pragma once

#include "Artwork/ArtworkCrop.hpp"

namespace tessary::testing {

// The slot shapes under the short names the artwork tests' tables use.
inline constexpr ArtworkShape wide = ArtworkShape::widescreen16x9;
inline constexpr ArtworkShape poster = ArtworkShape::poster2x3;
inline constexpr ArtworkShape square = ArtworkShape::square1x1;

} // namespace tessary::testing

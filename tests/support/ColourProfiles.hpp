#pragma once

#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>

// Colour profiles made at run time, and colour conversions and comparisons done
// by the colour-management library directly, independently of the core: what a
// colour-managed viewer shows for a picture's values under its profile.
namespace tessary::ColourProfiles {

using RGB8 = std::array<std::uint8_t, 3>;
using RGB = std::array<double, 3>; // 0 to 255, not rounded

// Display P3: the P3 primaries with a D65 white and the sRGB tone curve.
[[nodiscard]] Bytes displayP3();
// Adobe RGB (1998): its primaries, D65 white, gamma 563/256.
[[nodiscard]] Bytes adobeRGB();
// The library's own sRGB profile (a different file from the codec library's).
[[nodiscard]] Bytes sRGB();

// Values under the profile that show the given sRGB colour (relative colorimetric, rounded).
[[nodiscard]] RGB8 fromSRGB(ByteView profile, const RGB8& colour);
// The sRGB colour that values under the profile show (relative colorimetric).
[[nodiscard]] RGB toSRGB(ByteView profile, const RGB& values);
// CIEDE2000 between two sRGB colours.
[[nodiscard]] double deltaE2000(const RGB& first, const RGB& second);

} // namespace tessary::ColourProfiles

#pragma once

#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>

namespace tessary::SHA256 {

using Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of the bytes (FIPS 180-4).
[[nodiscard]] Digest digest(ByteView bytes);

} // namespace tessary::SHA256

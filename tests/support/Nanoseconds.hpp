#pragma once

#include <cstdint>

namespace tessary::testing {

// The core keeps times in nanoseconds; a test writes them as 90 * s or 250 * ms.
inline constexpr std::uint64_t s = 1'000'000'000;
inline constexpr std::uint64_t ms = 1'000'000;
inline constexpr std::uint64_t us = 1'000;

} // namespace tessary::testing

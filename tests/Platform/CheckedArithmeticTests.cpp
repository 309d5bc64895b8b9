/*
 * Checks integer sums and products at the edge of their type: add and multiply return the result
 * or nullopt, while saturatingAdd clamps to the maximum.
 */
#include "Platform/CheckedArithmetic.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tessary {
namespace {

using namespace CheckedArithmetic;
constexpr std::uint64_t max64 = std::numeric_limits<std::uint64_t>::max();

TEST(CheckedArithmetic, RefusesOnlyWhatDoesNotFitTheCallersType) {
    EXPECT_EQ(add<std::uint64_t>(max64 - 1, 1), max64);
    EXPECT_EQ(add<std::uint64_t>(max64, 1), std::nullopt);
    EXPECT_EQ(add<std::uint64_t>(1, max64), std::nullopt);
    EXPECT_EQ(add<std::uint32_t>(0xFFFF'FFFF, 1), std::nullopt); // not widened to 64 bits
    EXPECT_EQ(add(std::size_t{12}, std::size_t{30}), std::size_t{42});

    // The quotient is rounded down to 18446744073709, so its product with 1'000'000 ends 551'615
    // short of max64. One more in the first factor adds a full million and no longer fits.
    EXPECT_EQ(multiply<std::uint64_t>(max64 / 1'000'000, 1'000'000), max64 / 1'000'000 * 1'000'000);
    EXPECT_EQ(multiply<std::uint64_t>(max64 / 1'000'000 + 1, 1'000'000), std::nullopt);
    EXPECT_EQ(multiply<std::uint64_t>(0, max64), 0u);

    EXPECT_EQ(saturatingAdd<std::uint64_t>(max64 - 5, 5), max64);
    EXPECT_EQ(saturatingAdd<std::uint64_t>(max64 - 5, 6), max64);
    EXPECT_EQ(saturatingAdd<std::uint64_t>(7, 8), 15u);
}

} // namespace
} // namespace tessary

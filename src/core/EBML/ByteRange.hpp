#pragma once

#include "Platform/CheckedArithmetic.hpp"

#include <cstdint>
#include <span>

namespace tessary {

// A half-open range of byte positions: start included, end excluded. Used for
// file positions and for positions inside an in-memory payload alike.
struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    // 0 for an empty range or one whose end lies before its start.
    [[nodiscard]] constexpr std::uint64_t length() const noexcept { return end > start ? end - start : 0; }
    [[nodiscard]] constexpr bool isEmpty() const noexcept { return end <= start; }

    bool operator==(const ByteRange&) const = default;
};

// The ranges' lengths added up, or the largest value when the sum does not fit
// (a total only bounds progress).
[[nodiscard]] inline std::uint64_t totalLength(std::span<const ByteRange> ranges) noexcept {
    std::uint64_t total = 0;
    for (const ByteRange& range : ranges) total = CheckedArithmetic::saturatingAdd(total, range.length());
    return total;
}

} // namespace tessary

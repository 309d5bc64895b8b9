#pragma once

#include "EBML/ByteRange.hpp"

#include <vector>

namespace tessary {

// Writes metadata into Matroska files without moving audio or video data.
class MatroskaWriter final {
public:
    // The same bytes as a sorted list without empty, overlapping or touching
    // ranges: 0..<10 and 10..<20 give 0..<20, 0..<10 and 11..<20 stay apart.
    [[nodiscard]] static std::vector<ByteRange> mergeRanges(std::vector<ByteRange> ranges);
};

} // namespace tessary

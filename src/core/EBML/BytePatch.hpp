#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>

namespace tessary {

// One planned write: these bytes at that file position.
struct BytePatch {
    std::uint64_t offset = 0;
    Bytes data;

    [[nodiscard]] std::uint64_t endOffset() const noexcept { return offset + data.size(); }
    [[nodiscard]] ByteRange range() const noexcept { return {.start = offset, .end = endOffset()}; }

    bool operator==(const BytePatch&) const = default;
};

} // namespace tessary

#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tessary {

// Bytes a patch writes without holding them in memory: a run of zeros (the body
// of a large Void), or a copy of bytes the file held before the write (a large
// attachment moved with its element).
struct PatchFill {
    // Where in the patch's data the fill stands: data's bytes from there on follow it.
    std::uint64_t at = 0;
    std::uint64_t length = 0;
    // Where the copied bytes lay in the file before the write; absent for zeros.
    std::optional<std::uint64_t> copiedFrom;

    bool operator==(const PatchFill&) const = default;
};

// Fills the buffer with the file's bytes at the position as they were before
// the write, or throws.
using OriginalBytes = std::function<void(std::uint64_t position, std::span<std::uint8_t> into)>;

// One planned write: these bytes at that file position.
struct BytePatch {
    std::uint64_t offset = 0;
    Bytes data;
    // Bytes between those of data, in ascending order of at; none for most patches.
    std::vector<PatchFill> fills;

    [[nodiscard]] std::uint64_t length() const noexcept {
        std::uint64_t total = data.size();
        for (const PatchFill& fill : fills) total += fill.length;
        return total;
    }
    [[nodiscard]] std::uint64_t endOffset() const noexcept { return offset + length(); }
    [[nodiscard]] ByteRange range() const noexcept { return {.start = offset, .end = endOffset()}; }
    [[nodiscard]] bool copiesOriginalBytes() const noexcept;

    // The patch's bytes from file position from to to (within the patch), in
    // pieces of at most 1 MiB, each handed to visit with its file position; the
    // copied ones are read through original. Memory stays bounded whatever the
    // patch's length.
    void forEachPiece(std::uint64_t from, std::uint64_t to, const OriginalBytes& original,
                      const std::function<void(std::uint64_t position, ByteView bytes)>& visit) const;

    bool operator==(const BytePatch&) const = default;
};

} // namespace tessary

#pragma once

#include "EBML/ByteRange.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// One element as found in the file. Positions count from the file's first byte.
// Whoever builds a header keeps offset <= dataOffset() <= endOffset.
struct EBMLElementHeader {
    std::uint32_t id = 0;
    std::uint64_t offset = 0;              // the identifier's first byte
    int idLength = 0;                      // 1 to 4
    int sizeLength = 0;                    // 1 to 8
    std::optional<std::uint64_t> dataSize; // absent for an element of unknown size
    std::uint64_t endOffset = 0;           // one past the last byte, as the parser settled it

    [[nodiscard]] std::uint64_t sizeFieldOffset() const noexcept {
        return offset + static_cast<std::uint64_t>(idLength);
    }
    [[nodiscard]] std::uint64_t dataOffset() const noexcept {
        return offset + static_cast<std::uint64_t>(idLength) + static_cast<std::uint64_t>(sizeLength);
    }
    [[nodiscard]] std::uint64_t totalSize() const noexcept { return endOffset - offset; }
    [[nodiscard]] ByteRange range() const noexcept { return {.start = offset, .end = endOffset}; }
    [[nodiscard]] ByteRange dataRange() const noexcept { return {.start = dataOffset(), .end = endOffset}; }

    bool operator==(const EBMLElementHeader&) const = default;
};

// The file's EBML header; each value takes its default when the header lacks it.
struct EBMLHeaderInfo {
    EBMLElementHeader header;
    std::uint64_t ebmlVersion = 1;
    std::uint64_t ebmlReadVersion = 1;
    std::string docType = "matroska";
    std::uint64_t docTypeVersion = 4;
    std::uint64_t docTypeReadVersion = 2;

    bool operator==(const EBMLHeaderInfo&) const = default;
};

} // namespace tessary

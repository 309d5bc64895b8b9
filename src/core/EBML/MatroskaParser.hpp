#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <vector>

// The reading operations over Matroska structures.
namespace tessary::MatroskaParser {

// One child found in an in-memory master payload; both ranges count from the
// payload's first byte.
struct ChildSlice {
    std::uint32_t id = 0;
    ByteRange elementRange; // identifier, size field and payload
    ByteRange payloadRange;

    bool operator==(const ChildSlice&) const = default;
};

// The children of a master payload, in order. A child whose size runs past the
// payload is cut at its end, one of unknown size runs to it, and the first child
// whose identifier or size cannot be read ends the list.
[[nodiscard]] std::vector<ChildSlice> iterateChildren(ByteView payload);

} // namespace tessary::MatroskaParser

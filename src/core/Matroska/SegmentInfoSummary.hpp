#pragma once

#include "EBML/EBMLElementHeader.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The Segment's Info element.
struct SegmentInfoSummary {
    // One child of Info with its complete encoding as read (identifier, size field
    // and payload), so Info can be written again with a new title and every other
    // child carried over byte for byte.
    struct RawChild {
        std::uint32_t id = 0;
        Bytes rawElement;

        bool operator==(const RawChild&) const = default;
    };

    EBMLElementHeader element;
    std::optional<std::string> title;
    std::uint64_t timestampScale = 1'000'000; // nanoseconds per tick
    std::optional<double> durationSeconds;    // Duration × timestampScale in seconds
    std::optional<std::string> muxingApp;
    std::optional<std::string> writingApp;
    bool hasCRC32 = false;
    std::vector<RawChild> rawChildren; // every child but CRC-32, in file order

    // rawChildren takes no part: two reads of the same Info compare by their values.
    bool operator==(const SegmentInfoSummary& other) const;
};

} // namespace tessary

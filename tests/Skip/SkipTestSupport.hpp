#pragma once

#include "Model/SkipSegment.hpp"

#include <cstdint>

namespace tessary::testing {

// A segment SkipDB gave for every cut of the title ("agnostic"), sure of it and included.
inline SkipSegment segment(SkipKind kind, std::int64_t startMs, std::int64_t endMs) {
    return {.kind = kind, .startMs = startMs, .endMs = endMs, .match = "agnostic", .confidence = 1,
            .source = "SkipDB", .include = true};
}

} // namespace tessary::testing

/*
 * Compares two Info summaries by header and decoded values. The list is written by hand, so a new
 * field counts only once it is added here.
 */
#include "Matroska/SegmentInfoSummary.hpp"

namespace tessary {

// Durations are compared exactly, without a tolerance.
bool SegmentInfoSummary::operator==(const SegmentInfoSummary& other) const {
    return element == other.element && title == other.title && timestampScale == other.timestampScale &&
           durationSeconds == other.durationSeconds && muxingApp == other.muxingApp && writingApp == other.writingApp &&
           hasCRC32 == other.hasCRC32;
}

} // namespace tessary

/*
 * Reduces byte ranges to a short sorted list by dropping the empty ones, sorting by start and
 * folding each into the last range kept.
 */
#include "EBML/MatroskaWriter.hpp"

#include <algorithm>

namespace tessary {

std::vector<ByteRange> MatroskaWriter::mergeRanges(std::vector<ByteRange> ranges) {
    std::erase_if(ranges, [](const ByteRange& range) { return range.isEmpty(); });
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::vector<ByteRange> merged;
    for (const ByteRange& range : ranges) {
        if (!merged.empty() && merged.back().end >= range.start) {
            // The max matters when a range lies inside the last one: 0..<20 followed by 5..<10
            // must stay 0..<20.
            merged.back().end = std::max(merged.back().end, range.end);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

} // namespace tessary

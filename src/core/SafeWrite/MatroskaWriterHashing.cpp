/*
 * Works out byte ranges: the strips that border a set of given ranges without touching them, and,
 * through FileAsRead, those for cluster ranges at a fixed length.
 */
#include "SafeWrite/MatroskaWriter.hpp"

#include "Matroska/FileAsRead.hpp"
#include "Matroska/FileRanges.hpp"

#include <algorithm>

namespace tessary {
namespace {

constexpr std::uint64_t fingerprintLength = 65'536;

using CheckedArithmetic::saturatingAdd;

} // namespace

std::vector<ByteRange> MatroskaWriter::guardRanges(const std::vector<ByteRange>& around, std::uint64_t margin,
                                                   std::uint64_t limit) {
    const std::vector<ByteRange> given = FileRanges::merged(around);
    std::vector<ByteRange> collected;
    for (const ByteRange& range : given) {
        // Clamped at zero, since the unsigned subtraction would wrap for a range nearer the start
        // than the margin.
        const ByteRange before{.start = range.start > margin ? range.start - margin : 0,
                               .end = std::min(range.start, limit)};
        if (!before.isEmpty()) collected.push_back(before);
        const ByteRange after{.start = range.end, .end = std::min(saturatingAdd(range.end, margin), limit)};
        // A range that ends at or past the limit has nothing after it to guard.
        if (after.start < after.end) collected.push_back(after);
    }

    // One range's margin can reach into its neighbour, so the given ranges are cut out again:
    // 100..<200 and 210..<300 with margin 50 leave 50..<100, 200..<210 and 300..<350.
    std::vector<ByteRange> result;
    for (ByteRange guard : FileRanges::merged(std::move(collected))) {
        for (const ByteRange& taken : given) {
            if (taken.end <= guard.start || taken.start >= guard.end) continue;
            if (guard.start < taken.start) result.push_back({.start = guard.start, .end = taken.start});
            guard.start = taken.end;
            if (guard.isEmpty()) break;
        }
        if (!guard.isEmpty()) result.push_back(guard);
    }
    return result;
}

std::vector<ByteRange> MatroskaWriter::fingerprintRanges(const std::vector<ByteRange>& clusterRanges) {
    return FileAsRead::clusterEnds(clusterRanges, fingerprintLength);
}

} // namespace tessary

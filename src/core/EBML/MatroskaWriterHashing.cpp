/*
 * Hashes byte ranges of a file and chooses ranges worth hashing: the strips beside patches, and
 * samples from both ends of the cluster data. A digest covers only the bytes in list order,
 * without offsets or lengths, so two digests are comparable only when taken over the same list.
 */
#include "EBML/MatroskaWriter.hpp"

#include "EBML/MatroskaParser.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/SHA256.hpp"

#include <algorithm>

namespace tessary {
namespace {

constexpr std::uint64_t fingerprintLength = 65'536;

using CheckedArithmetic::saturatingAdd;

} // namespace

std::string MatroskaWriter::sha256(const std::vector<ByteRange>& ranges, const HashProgress& onProgress,
                                   const RangeReader& read) {
    const std::uint64_t total = onProgress ? totalLength(ranges) : 0;
    SHA256::Hasher hasher;
    std::uint64_t done = 0;
    for (const ByteRange& range : ranges) {
        std::uint64_t position = range.start;
        while (position < range.end) {
            // Reading at most hashReadSize bytes at a time keeps a long range from being loaded
            // whole.
            const auto count =
                static_cast<std::int64_t>(std::min<std::uint64_t>(range.end - position, hashReadSize));
            const Bytes bytes = read(position, count);
            hasher.update(bytes);
            // Advances by the count asked for, not by the size received, so read must deliver
            // exactly that many bytes or throw.
            position += static_cast<std::uint64_t>(count);
            done = saturatingAdd(done, static_cast<std::uint64_t>(count));
            if (onProgress) onProgress(done, total);
        }
    }
    return SHA256::hex(hasher.finish());
}

std::string MatroskaWriter::computeRangesSHA256(const std::filesystem::path& url, const std::vector<ByteRange>& ranges,
                                                const HashProgress& onProgress) {
    FileHandle handle = FileHandle::openForReading(url);
    return sha256(ranges, onProgress, [&handle](std::uint64_t position, std::int64_t count) {
        return MatroskaParser::readBytes(handle, position, count);
    });
}

// Collects up to margin bytes on both sides of each range, then cuts the given ranges back out,
// because a strip beside one patch can run into the next. With 100..<110 and 130..<140, margin 50
// and limit 150, the strips merge to 50..<150 and the result is 50..<100, 110..<130 and 140..<150.
std::vector<ByteRange> MatroskaWriter::guardRanges(const std::vector<ByteRange>& around, std::uint64_t margin,
                                                   std::uint64_t limit) {
    const std::vector<ByteRange> given = mergeRanges(around);
    std::vector<ByteRange> collected;
    for (const ByteRange& range : given) {
        const ByteRange before{.start = range.start > margin ? range.start - margin : 0,
                               .end = std::min(range.start, limit)};
        if (!before.isEmpty()) collected.push_back(before);
        const ByteRange after{.start = range.end, .end = std::min(saturatingAdd(range.end, margin), limit)};
        if (after.start < after.end) collected.push_back(after);
    }

    std::vector<ByteRange> result;
    for (ByteRange guard : mergeRanges(std::move(collected))) {
        for (const ByteRange& taken : given) {
            if (taken.end <= guard.start || taken.start >= guard.end) continue;
            if (guard.start < taken.start) result.push_back({.start = guard.start, .end = taken.start});
            // Both lists are sorted, so what remains of the guard lies after this range; if the
            // range reaches past the guard's end, nothing remains.
            guard.start = taken.end;
            if (guard.isEmpty()) break;
        }
        if (!guard.isEmpty()) result.push_back(guard);
    }
    return result;
}

std::vector<ByteRange> MatroskaWriter::fingerprintRanges(const std::vector<ByteRange>& clusterRanges) {
    if (clusterRanges.empty()) return {};
    const ByteRange& first = clusterRanges.front();
    const ByteRange& last = clusterRanges.back();
    const ByteRange head{.start = first.start, .end = std::min(saturatingAdd(first.start, fingerprintLength), first.end)};
    // The tail never starts before the last range does, so a short last range gives a shorter
    // sample. A single range 0..<100000 gives 0..<65536 and 34464..<100000, which merge so that no
    // byte is hashed twice.
    const ByteRange tail{.start = std::max(last.start, last.end > fingerprintLength ? last.end - fingerprintLength : 0),
                         .end = last.end};
    return mergeRanges({head, tail});
}

} // namespace tessary

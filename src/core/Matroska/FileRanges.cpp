/*
 * Tidies lists of byte ranges and hashes the bytes they cover with SHA-256, in list order and a
 * bounded piece at a time. sha256 gets a new buffer from its reader for each piece, while
 * sha256Filling reuses one; handleSHA256 drives the latter from an open handle, and fileSHA256
 * opens the path for it. The borders of the ranges are not hashed, so 0..<20 and 0..<10 with
 * 10..<20 give the same digest.
 */
#include "Matroska/FileRanges.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/SHA256.hpp"

#include <algorithm>
#include <limits>
#include <memory>

namespace tessary::FileRanges {
using CheckedArithmetic::saturatingAdd;

std::vector<ByteRange> merged(std::vector<ByteRange> ranges) {
    // Left in, an empty range that touches no other would end up in the result.
    std::erase_if(ranges, [](const ByteRange& range) { return range.isEmpty(); });
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::vector<ByteRange> result;
    for (const ByteRange& range : ranges) {
        // With the starts sorted, a range can only meet the last one kept. The larger end wins
        // because ranges may nest: 0..<20 followed by 5..<10 must still end at 20.
        if (!result.empty() && result.back().end >= range.start) {
            result.back().end = std::max(result.back().end, range.end);
        } else {
            result.push_back(range);
        }
    }
    return result;
}

std::string sha256(const std::vector<ByteRange>& ranges, const HashProgress& onProgress, const RangeReader& read) {
    std::uint64_t total = 0;
    if (onProgress) {
        for (const ByteRange& range : ranges) total = saturatingAdd(total, range.length());
    }
    SHA256::Hasher hasher;
    std::uint64_t done = 0;
    for (const ByteRange& range : ranges) {
        std::uint64_t position = range.start;
        while (position < range.end) {
            const auto count =
                static_cast<std::int64_t>(std::min<std::uint64_t>(range.end - position, hashReadSize));
            // The position moves on by count, not by the size returned, so the reader must deliver
            // exactly count bytes. A range of 10 MiB takes reads of 4, 4 and 2 MiB.
            const Bytes bytes = read(position, count);
            hasher.update(bytes);
            position += static_cast<std::uint64_t>(count);
            done = saturatingAdd(done, static_cast<std::uint64_t>(count));
            if (onProgress) onProgress(done, total);
        }
    }
    return SHA256::hex(hasher.finish());
}

std::string sha256Filling(const std::vector<ByteRange>& ranges, const HashProgress& onProgress,
                         const RangeFiller& fill) {
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    for (const ByteRange& range : ranges) {
        total = saturatingAdd(total, range.length());
        largest = std::max(largest, range.length());
    }
    // The largest range, capped at hashReadSize, sizes the buffer: ranges of 100 and 300 bytes
    // need just 300. Capacity is 0 only if every range is empty, and then the loop below, which
    // could not advance by 0 bytes, is never entered.
    const auto capacity = static_cast<std::size_t>(std::min<std::uint64_t>(largest, hashReadSize));
    // Filled by each read before it is hashed: clearing it first would only cost time.
    const std::unique_ptr<std::uint8_t[]> buffer(capacity > 0 ? new std::uint8_t[capacity] : nullptr);
    SHA256::Hasher hasher;
    std::uint64_t done = 0;
    for (const ByteRange& range : ranges) {
        std::uint64_t position = range.start;
        while (position < range.end) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(range.end - position, capacity));
            const std::span<std::uint8_t> piece(buffer.get(), count);
            fill(position, piece);
            hasher.update(piece);
            position += count;
            done = saturatingAdd(done, count);
            if (onProgress) onProgress(done, total);
        }
    }
    return SHA256::hex(hasher.finish());
}

std::string handleSHA256(FileHandle& handle, const std::vector<ByteRange>& ranges, const HashProgress& onProgress) {
    // The filler borrows the handle by reference, which is enough because it is used only during
    // this call.
    return sha256Filling(ranges, onProgress, RangeFiller([&handle](std::uint64_t position, std::span<std::uint8_t> into) {
                      MatroskaParser::readInto(handle, position, into);
                  }));
}

std::string fileSHA256(const std::filesystem::path& path, const std::vector<ByteRange>& ranges,
                       const HashProgress& onProgress) {
    FileHandle handle = FileHandle::openForReading(path);
    return handleSHA256(handle, ranges, onProgress);
}

} // namespace tessary::FileRanges

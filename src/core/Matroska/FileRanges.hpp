#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tessary {
class FileHandle;
}

namespace tessary::FileRanges {

// The most bytes read and hashed at a time.
inline constexpr std::int64_t hashReadSize = 4 * 1024 * 1024;

// (bytes hashed so far over all ranges, bytes in all ranges).
using HashProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;
// Exactly count bytes at the position, or a throw.
using RangeReader = std::function<Bytes(std::uint64_t position, std::int64_t count)>;
// Fills the buffer exactly with the bytes at the position, or throws.
using RangeFiller = std::function<void(std::uint64_t position, std::span<std::uint8_t> into)>;

// The same bytes as a sorted list without empty, overlapping or touching
// ranges: 0..<10 and 10..<20 give 0..<20, 0..<10 and 11..<20 stay apart.
[[nodiscard]] std::vector<ByteRange> merged(std::vector<ByteRange> ranges);

// The SHA-256 of the ranges' bytes, in list order, as 64 lower-case
// hexadecimal digits; read in pieces of at most 4 MiB, one at a time.
[[nodiscard]] std::string sha256(const std::vector<ByteRange>& ranges, const HashProgress& onProgress,
                                 const RangeReader& read);
// The same, read into one buffer of 4 MiB that is reused and never cleared.
[[nodiscard]] std::string sha256Filling(const std::vector<ByteRange>& ranges, const HashProgress& onProgress,
                                        const RangeFiller& fill);
// The same over a handle, read with MatroskaParser::readInto.
[[nodiscard]] std::string handleSHA256(FileHandle& handle, const std::vector<ByteRange>& ranges,
                                       const HashProgress& onProgress = {});
// The same over a file read through the page cache. Opening throws FileError;
// a short read MatroskaError::corruptedStructure, a failing one ioError.
[[nodiscard]] std::string fileSHA256(const std::filesystem::path& path, const std::vector<ByteRange>& ranges,
                                     const HashProgress& onProgress = {});

} // namespace tessary::FileRanges

#pragma once

#include <cstdint>

namespace tessary {

class FileHandle;

// Asks the kernel to start reading ranges of a file into the page cache without
// waiting for them, so that a walk that will read many scattered small ranges
// does not wait for each in turn.
namespace ReadAhead {

// A hint only: a range past the end, a descriptor that cannot take the hint or a
// failure of the call changes nothing, and the reads that follow report their own errors.
void willNeed(const FileHandle& handle, std::uint64_t offset, std::uint64_t length) noexcept;

} // namespace ReadAhead

} // namespace tessary

#pragma once

#include "Platform/Executor.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessary {

class FileHandle;

// Asks the kernel to start reading ranges of a file into the page cache without
// waiting for them, so that a walk that will read many scattered small ranges
// does not wait for each in turn.
namespace ReadAhead {

// A hint only: a range past the end, a descriptor that cannot take the hint or a
// failure of the call changes nothing, and the reads that follow report their own errors.
void willNeed(const FileHandle& handle, std::uint64_t offset, std::uint64_t length) noexcept;

// The same hint for many ranges of one length, given in the order of the
// offsets by one job of the helpers' executor: each hint costs the kernel the
// start of a read, so a walk that reads the ranges in that order starts at once
// and finds more and more of them on their way instead of waiting for all the
// hints. With no helpers, or when the job cannot be made, the hints are given
// before the constructor returns; a job its executor refuses or drops, or one
// that starts after this has gone, gives none: they are only hints. Going away
// skips the hints still to come and waits for the one under way; the handle
// must outlive it. A few ranges are hinted at once, without a job.
class InBackground {
public:
    InBackground(const FileHandle& handle, std::vector<std::uint64_t> offsets, std::uint64_t length,
                 Helpers helpers = {}) noexcept;
    InBackground(const InBackground&) = delete;
    InBackground& operator=(const InBackground&) = delete;

private:
    // Read by the job; it goes after the job has ended.
    std::vector<std::uint64_t> offsets_;
    std::optional<SideJobs> hinter_; // last: ends first
};

} // namespace ReadAhead

} // namespace tessary

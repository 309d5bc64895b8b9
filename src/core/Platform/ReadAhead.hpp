#pragma once

#include "Platform/Executor.hpp"

#include <atomic>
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
// offsets by a few jobs of the helpers' executor, each taking the next offset
// in turn: each hint costs the kernel the start of a read, so a walk that
// reads the ranges in that order starts at once and finds more and more of
// them on their way instead of waiting for all the hints. With no helpers, or
// when no job can be posted, the hints are given before the constructor
// returns. Going away skips the hints still to come, those of jobs that have
// not started too, and waits for those under way; the handle must outlive it.
// A few ranges are hinted at once, without a job.
class InBackground {
public:
    InBackground(const FileHandle& handle, std::vector<std::uint64_t> offsets, std::uint64_t length,
                 Helpers helpers = {}) noexcept;
    InBackground(const InBackground&) = delete;
    InBackground& operator=(const InBackground&) = delete;

private:
    // Read by the jobs; it goes after they have ended.
    std::vector<std::uint64_t> offsets_;
    std::atomic<std::size_t> next_{0};
    std::optional<SideJobs> hinters_; // last: ends first
};

} // namespace ReadAhead

} // namespace tessary

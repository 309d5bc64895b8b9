#pragma once

#include "EBML/EBMLElementHeader.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Executor.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class FileHandle;

// The element header the bytes at the position begin, its end cut at the limit;
// none when they hold no whole identifier and size.
[[nodiscard]] std::optional<EBMLElementHeader> decodeElementHeader(ByteView bytes, std::uint64_t position,
                                                                   std::uint64_t limit);

// Reads the headers at many known positions of a file (the Clusters its Cues
// list) in a few jobs of the helpers' executor (with none the walk reads every
// one itself), in file order, so that a walk over
// thousands of Clusters does not make one read after another: warm, each read
// costs a system call; cold, a wait for the disk. The walk takes each header as
// it reaches its position; when it is there first, it reads the next positions
// nobody has taken yet itself instead of sleeping.
//
// A header is read exactly as the walk reads one (up to headerLength bytes, fewer
// only at the limit) and decoded by the same function, so a taken header is what
// the walk would have found there. Whatever goes wrong (a failed or short read,
// bytes that hold no header, a position the walk reaches with another limit) is
// left to the walk, which reads the position itself and reports what it finds.
//
// Only for a handle whose reads may run on several threads at once
// (FileHandle::readsConcurrently); the handle must outlive this. Going away
// stops the jobs and waits for the reads under way; a job that starts later
// reads nothing.
class ClusterHeaderReads {
public:
    // The positions sorted, each once; those too close to the limit for a header are left out.
    ClusterHeaderReads(FileHandle& handle, std::vector<std::uint64_t> positions, std::uint64_t limit,
                       std::uint64_t headerLength, Helpers helpers = {});
    ClusterHeaderReads(const ClusterHeaderReads&) = delete;
    ClusterHeaderReads& operator=(const ClusterHeaderReads&) = delete;

    // The header at the position read up to the limit, when it is one of the
    // positions and its read gave one; none otherwise. Asked in rising order of
    // positions, as a walk reaches them.
    [[nodiscard]] std::optional<EBMLElementHeader> take(std::uint64_t position, std::uint64_t limit);

private:
    enum Outcome : int { pending = 0, read = 1, leftToTheWalk = 2 };

    void readOne(std::size_t index) noexcept;

    FileHandle& handle_;
    std::vector<std::uint64_t> positions_;
    std::uint64_t limit_;
    std::uint64_t headerLength_;
    std::vector<EBMLElementHeader> headers_;
    std::unique_ptr<std::atomic<int>[]> outcomes_;
    // The next position nobody has taken to read.
    std::atomic<std::size_t> next_{0};
    std::size_t cursor_ = 0;
    // Last, so that they end before what they read and write goes.
    std::optional<SideJobs> readers_;
};

} // namespace tessary

#pragma once

#include "Platform/Cores.hpp"

#include <cstddef>
#include <cstdint>
#include <thread>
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
// offsets on a few threads of their own (at most `width`, Cores::ownChoice),
// each taking every few offsets in turn: each hint costs the kernel the start of
// a read, so a walk that reads the ranges in that order starts at once and finds
// more and more of them on their way instead of waiting for all the hints. With
// a width of 0, or when no thread can be started, the hints are given before the
// constructor returns. Going away skips the hints still to come and waits for
// those under way; the handle must outlive it. A few ranges are hinted at once,
// without a thread.
class InBackground {
public:
    InBackground(const FileHandle& handle, std::vector<std::uint64_t> offsets, std::uint64_t length,
                 std::size_t width = Cores::ownChoice) noexcept;
    ~InBackground();
    InBackground(const InBackground&) = delete;
    InBackground& operator=(const InBackground&) = delete;

private:
    // Read by the threads; it goes after they have ended.
    std::vector<std::uint64_t> offsets_;
    std::vector<std::jthread> threads_;
};

} // namespace ReadAhead

} // namespace tessary

#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>

namespace tessary::Cores {

// The cores the calling thread may run on (its affinity, which a thread it
// starts inherits; else the machine's count); at least 1.
[[nodiscard]] std::size_t usable() noexcept;

// How many threads of its own an operation starts when it would like `wanted`:
// fewer than the cores, so that the thread that starts them and the window keep
// a core beside them, and at least 1.
[[nodiscard]] constexpr std::size_t helperThreads(std::size_t wanted, std::size_t cores) noexcept {
    return std::max<std::size_t>(1, std::min(wanted, cores > 1 ? cores - 1 : 1));
}

// The width a caller hands an operation that runs work beside it (Helpers::jobs:
// a walk's read-ahead hints and Cluster header reads): how many jobs it may
// post at once, 0 meaning none, the work then done on the caller's thread.
// ownChoice leaves it to the operation: helperThreads of what it would like and
// the usable cores.
inline constexpr std::size_t ownChoice = std::numeric_limits<std::size_t>::max();

// The jobs an operation that would like `wanted` posts when handed `width`.
[[nodiscard]] inline std::size_t helpersFor(std::size_t width, std::size_t wanted) noexcept {
    return width == ownChoice ? helperThreads(wanted, usable()) : std::min(width, wanted);
}

} // namespace tessary::Cores

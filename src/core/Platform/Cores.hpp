#pragma once

#include <algorithm>
#include <cstddef>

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

} // namespace tessary::Cores

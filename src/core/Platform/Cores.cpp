/*
 * Counts the cores in the calling thread's affinity mask, or the machine's when that gives none.
 */
#include "Platform/Cores.hpp"

#include <sched.h>

#include <thread>

namespace tessary::Cores {

std::size_t usable() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

} // namespace tessary::Cores

#include "Platform/ReadAhead.hpp"

#include "Platform/Cores.hpp"
#include "Platform/FileHandle.hpp"

#include <fcntl.h>

#include <limits>
#include <exception>

namespace tessary::ReadAhead {
namespace {

constexpr std::size_t minimumInBackground = 64;
// Each hint costs the kernel the start of a read; several threads start them
// sooner, but never all the cores, which the walk and the window need too.
constexpr std::size_t wantedHinters = 4;

} // namespace

void willNeed(const FileHandle& handle, std::uint64_t offset, std::uint64_t length) noexcept {
    constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (length == 0 || offset > maxOffset || length > maxOffset - offset) return;
    (void)::posix_fadvise(handle.descriptor(), static_cast<off_t>(offset), static_cast<off_t>(length),
                          POSIX_FADV_WILLNEED);
}

InBackground::InBackground(const FileHandle& handle, std::vector<std::uint64_t> offsets, std::uint64_t length,
                           std::size_t width) noexcept
    : offsets_(std::move(offsets)) {
    // Hinter k of n gives the hints k, k + n, k + 2n, ...: all of them stay in
    // file order, so the walk behind them finds the next one on its way.
    const auto hint = [this, &handle, length](const std::stop_token& stop, std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < offsets_.size(); i += step) {
            if (stop.stop_requested()) return;
            willNeed(handle, offsets_[i], length);
        }
    };
    const std::size_t hinters = Cores::helpersFor(width, wantedHinters);
    // A thread is worth starting only for a long walk.
    if (offsets_.size() < minimumInBackground || hinters == 0) {
        hint(std::stop_token(), 0, 1);
        return;
    }
    try {
        threads_.reserve(hinters);
        for (std::size_t k = 0; k < hinters; ++k) threads_.emplace_back(hint, k, hinters);
    } catch (const std::exception&) {
        // Fewer threads than wanted: the hints the missing ones would give are given here.
        for (std::size_t k = threads_.size(); k < hinters; ++k) hint(std::stop_token(), k, hinters);
    }
}

InBackground::~InBackground() = default; // each jthread asks its loop to stop and joins it

} // namespace tessary::ReadAhead

#include "Platform/ReadAhead.hpp"

#include "Platform/FileHandle.hpp"

#include <fcntl.h>

#include <limits>
#include <exception>

namespace tessary::ReadAhead {
namespace {

constexpr std::size_t minimumInBackground = 64;
// Each hint costs the kernel the start of a read; several jobs start them
// sooner, but never on all the cores, which the walk and the window need too.
constexpr std::size_t wantedHinters = 4;

} // namespace

void willNeed(const FileHandle& handle, std::uint64_t offset, std::uint64_t length) noexcept {
    constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (length == 0 || offset > maxOffset || length > maxOffset - offset) return;
    (void)::posix_fadvise(handle.descriptor(), static_cast<off_t>(offset), static_cast<off_t>(length),
                          POSIX_FADV_WILLNEED);
}

InBackground::InBackground(const FileHandle& handle, std::vector<std::uint64_t> offsets, std::uint64_t length,
                           Helpers helpers) noexcept
    : offsets_(std::move(offsets)) {
    // Each hinter takes the next offset: the hints stay in file order, so the
    // walk behind them finds the next one on its way.
    const auto hint = [this, &handle, length](const std::stop_token& stop) {
        for (std::size_t i = next_++; i < offsets_.size(); i = next_++) {
            if (stop.stop_requested()) return;
            willNeed(handle, offsets_[i], length);
        }
    };
    // A job is worth posting only for a long walk.
    if (offsets_.size() >= minimumInBackground && helpers.jobsFor(wantedHinters) > 0) {
        try {
            hinters_.emplace(helpers, wantedHinters, hint);
            return;
        } catch (const std::exception&) {
            // None to be had: the hints are given here.
        }
    }
    hint(std::stop_token());
}

} // namespace tessary::ReadAhead

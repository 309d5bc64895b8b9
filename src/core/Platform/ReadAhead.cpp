#include "Platform/ReadAhead.hpp"

#include "Platform/FileHandle.hpp"

#include <fcntl.h>

#include <limits>
#include <exception>

namespace tessary::ReadAhead {
namespace {

constexpr std::size_t minimumInBackground = 64;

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
    // In file order, so the walk behind the hints finds the next one on its way.
    const auto hint = [this, &handle, length](const std::stop_token& stop) {
        for (const std::uint64_t offset : offsets_) {
            if (stop.stop_requested()) return;
            willNeed(handle, offset, length);
        }
    };
    // A job is worth posting only for a long walk.
    if (offsets_.size() >= minimumInBackground && helpers.jobsFor(1) > 0) {
        try {
            hinter_.emplace(helpers, 1, hint);
            return;
        } catch (const std::exception&) {
            // None to be had: the hints are given here.
        }
    }
    hint(std::stop_token());
}

} // namespace tessary::ReadAhead

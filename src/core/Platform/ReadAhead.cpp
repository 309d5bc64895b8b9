#include "Platform/ReadAhead.hpp"

#include "Platform/FileHandle.hpp"

#include <fcntl.h>

#include <limits>
#include <system_error>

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

InBackground::InBackground(const FileHandle& handle, std::vector<std::uint64_t> offsets, std::uint64_t length) noexcept
    : offsets_(std::move(offsets)) {
    const auto hint = [this, &handle, length](const std::stop_token& stop) {
        for (const std::uint64_t offset : offsets_) {
            if (stop.stop_requested()) return;
            willNeed(handle, offset, length);
        }
    };
    // A thread is worth starting only for a long walk.
    if (offsets_.size() < minimumInBackground) {
        hint(std::stop_token());
        return;
    }
    try {
        thread_ = std::jthread(hint);
    } catch (const std::system_error&) {
        // No thread to be had: the hints are still worth giving, here.
        hint(std::stop_token());
    }
}

InBackground::~InBackground() = default; // the jthread asks its loop to stop and joins it

} // namespace tessary::ReadAhead

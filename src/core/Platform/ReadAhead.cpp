#include "Platform/ReadAhead.hpp"

#include "Platform/FileHandle.hpp"

#include <fcntl.h>

#include <limits>

namespace tessary::ReadAhead {

void willNeed(const FileHandle& handle, std::uint64_t offset, std::uint64_t length) noexcept {
    constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (length == 0 || offset > maxOffset || length > maxOffset - offset) return;
    (void)::posix_fadvise(handle.descriptor(), static_cast<off_t>(offset), static_cast<off_t>(length),
                          POSIX_FADV_WILLNEED);
}

} // namespace tessary::ReadAhead

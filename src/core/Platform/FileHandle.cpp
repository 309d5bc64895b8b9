#include "Platform/FileHandle.hpp"
#include "Platform/FileError.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

namespace tessary {

FileHandle FileHandle::openForReading(const std::filesystem::path& path, int extraFlags) {
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        throw FileError::fromErrno("open", path, errno);
    }
    return FileHandle(descriptor);
}

FileHandle::~FileHandle() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

FileHandle::FileHandle(FileHandle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

std::size_t FileHandle::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (into.empty()) return 0;
    // No file reaches that far: like any position past the end, nothing to read.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
    for (;;) {
        const ssize_t got = ::pread(descriptor_, into.data(), into.size(), static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "pread");
    }
}

} // namespace tessary

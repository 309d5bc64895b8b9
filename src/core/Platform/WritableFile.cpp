/*
 * Carries out positioned file changes on one owned descriptor and turns failing system calls into
 * FileError. Writing, truncating and syncing look up their system call through calls(), which
 * prefers the set a ScopedCalls has installed on the current thread; opening, measuring and
 * closing go straight to the system. Lengths and offsets arrive as unsigned 64-bit values and are
 * checked against off_t before they are cast.
 */
#include "Platform/WritableFile.hpp"

#include "Platform/FileError.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace tessary {
namespace {

const WritableFile::Calls& systemCalls() {
    static const WritableFile::Calls calls{
        .pwrite = [](int descriptor, const void* bytes, std::size_t count,
                     off_t offset) { return ::pwrite(descriptor, bytes, count, offset); },
        .ftruncate = [](int descriptor, off_t length) { return ::ftruncate(descriptor, length); },
        .fsync = [](int descriptor) { return ::fsync(descriptor); },
    };
    return calls;
}

// Null means the real system calls. Otherwise it points into a living ScopedCalls on this thread.
thread_local const WritableFile::Calls* replacedCalls = nullptr;

const WritableFile::Calls& calls() { return replacedCalls != nullptr ? *replacedCalls : systemCalls(); }

constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

} // namespace

// The earlier pointer is saved before the body overwrites it, so scopes nest; they must end in
// reverse order for each to restore the right one.
WritableFile::ScopedCalls::ScopedCalls(Calls calls) : calls_(std::move(calls)), previous_(replacedCalls) {
    replacedCalls = &calls_;
}

WritableFile::ScopedCalls::~ScopedCalls() { replacedCalls = previous_; }

WritableFile WritableFile::openForUpdating(const std::filesystem::path& path) {
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) throw FileError::fromErrno("open", path, errno);
    return {descriptor, path};
}

WritableFile::WritableFile(int descriptor, std::filesystem::path path) noexcept
    : descriptor_(descriptor), path_(std::move(path)) {}

WritableFile::~WritableFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
WritableFile::WritableFile(WritableFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

void WritableFile::writeAll(std::uint64_t offset, ByteView bytes) {
    // Testing the offset first keeps the subtraction from wrapping. An oversized request is
    // refused before any byte is written.
    if (offset > maxOffset || bytes.size() > maxOffset - offset) throw FileError::fromErrno("write", path_, EFBIG);
    std::size_t written = 0;
    while (written < bytes.size()) {
        // Both the pointer and the offset advance by what was taken: if 100 bytes at 4096 come up
        // short at 60, the next call writes 40 at 4156.
        const ssize_t result = calls().pwrite(descriptor_, bytes.data() + written, bytes.size() - written,
                                              static_cast<off_t>(offset + written));
        if (result < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno("write", path_, errno);
        }
        // A regular file takes at least one byte or reports why not; nothing at
        // all would otherwise loop for ever.
        if (result == 0) throw FileError::fromErrno("write", path_, EIO);
        written += static_cast<std::size_t>(result);
    }
}

std::uint64_t WritableFile::size() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) throw FileError::fromErrno("read the size of", path_, errno);
    // A negative size would become a huge unsigned number, so it is raised to 0 before the cast.
    return static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
}

void WritableFile::truncate(std::uint64_t length) {
    if (length > maxOffset) throw FileError::fromErrno("truncate", path_, EFBIG);
    while (calls().ftruncate(descriptor_, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) throw FileError::fromErrno("truncate", path_, errno);
    }
}

void WritableFile::sync() {
    if (calls().fsync(descriptor_) != 0) throw FileError::fromErrno("sync", path_, errno);
}

} // namespace tessary

/*
 * Wraps one POSIX descriptor and turns failing calls into FileError. The open functions funnel
 * through openWith, which hands the descriptor to a handle that closes it when destroyed.
 * Positioned transfers (readAt, writeAll) carry their own offset, while readOn and writeOn move
 * the position kept with the open file, which duplicates share. Transfers are cut into pieces of
 * at most largestTransfer, and interrupted ones are repeated. A descriptor of -1 marks a handle
 * that owns nothing.
 */
#include "Platform/FileHandle.hpp"

#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/PosixStatus.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <typeinfo>
#include <utility>

namespace tessary {
namespace {

// Offsets arrive unsigned but the system takes a signed off_t. Comparing with this limit before
// each cast keeps a huge offset from turning negative.
constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

// The mode counts only when the flags hold O_CREAT. O_CLOEXEC is set in the open itself, so no
// program started by another thread can inherit the descriptor in between.
FileHandle openWith(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    int descriptor = -1;
    do {
        descriptor = FileSystemCalls::current().open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) throw FileError::fromErrno("open", path, errno);
    return {descriptor, path};
}

} // namespace

FileHandle FileHandle::openForReading(const std::filesystem::path& path, Reading reading) {
    switch (reading) {
    case Reading::ordinary: return openWith(path, O_RDONLY);
    case Reading::bypassingCache: return openWith(path, O_RDONLY | O_DIRECT);
    case Reading::withoutWaiting: {
        FileHandle handle = openWith(path, O_RDONLY | O_NONBLOCK);
        // Reads then block as usual. Regular files ignore the flag, so should
        // this fail, nothing changes for them.
        if (const int flags = ::fcntl(handle.descriptor_, F_GETFL); flags >= 0) {
            (void)::fcntl(handle.descriptor_, F_SETFL, flags & ~O_NONBLOCK);
        }
        return handle;
    }
    }
    return openWith(path, O_RDONLY); // unreachable: every case returns
}

FileHandle FileHandle::openForUpdating(const std::filesystem::path& path) { return openWith(path, O_RDWR); }

FileHandle FileHandle::openForWriting(const std::filesystem::path& path) { return openWith(path, O_WRONLY); }

FileHandle FileHandle::createReplacing(const std::filesystem::path& path, std::uint32_t permissions) {
    return openWith(path, O_WRONLY | O_CREAT | O_TRUNC, static_cast<mode_t>(permissions));
}

FileHandle FileHandle::createNew(const std::filesystem::path& path, std::uint32_t permissions) {
    // O_EXCL makes the check for an existing name and the creation one step, so of two callers
    // racing for a name only one succeeds.
    return openWith(path, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(permissions));
}

FileHandle::FileHandle(int descriptor, std::filesystem::path path) noexcept
    : descriptor_(descriptor), path_(std::move(path)) {}

FileHandle::~FileHandle() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before it is overwritten, else it would leak. The
        // self-assignment test above keeps a handle from closing its own file.
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

FileHandle FileHandle::duplicate() const {
    const int copy = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw FileError::fromErrno("open", path_, errno);
    return {copy, path_};
}

// Compares the exact dynamic type, so a subclass answers false unless it overrides this.
bool FileHandle::readsConcurrently() const noexcept { return typeid(*this) == typeid(FileHandle); }

std::size_t FileHandle::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    // Asking for 2.5 MiB takes calls of 1 MiB, 1 MiB and 0.5 MiB. Should the second bring only 300
    // bytes, the loop ends there and returns 1048876. An error after some pieces throws, and the
    // count read so far is lost.
    std::size_t done = 0;
    // No file reaches that far: like any position past the end, nothing to read.
    while (done < into.size() && offset <= maxOffset - done) {
        const std::size_t asked = std::min(into.size() - done, largestTransfer);
        const ssize_t got =
            FileSystemCalls::current().pread(descriptor_, into.data() + done, asked, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno("read", path_, errno);
        }
        done += static_cast<std::size_t>(got);
        // Fewer than asked: the end of the file, as one call for the whole would have stopped there.
        if (static_cast<std::size_t>(got) < asked) break;
    }
    return done;
}

std::size_t FileHandle::readOn(std::span<std::uint8_t> into) {
    for (;;) {
        // An empty span also gives 0, which a caller cannot tell from the end of the file.
        const ssize_t got = ::read(descriptor_, into.data(), std::min(into.size(), largestTransfer));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw FileError::fromErrno("read", path_, errno);
    }
}

void FileHandle::stopBypassingCache() {
    const int flags = ::fcntl(descriptor_, F_GETFL);
    // Status flags belong to the open file, not to the descriptor, so duplicates of this handle
    // stop bypassing the cache as well.
    if (flags < 0 || ::fcntl(descriptor_, F_SETFL, flags & ~O_DIRECT) != 0) {
        throw FileError::fromErrno("read", path_, errno);
    }
}

void FileHandle::writeAll(std::uint64_t offset, ByteView bytes) {
    // The whole range is checked before the first byte goes out, so a write that cannot fit
    // changes nothing. The offset is tested first because the subtraction would wrap for a larger
    // one: with room for 10 bytes, 11 are refused.
    if (offset > maxOffset || bytes.size() > maxOffset - offset) throw FileError::fromErrno("write", path_, EFBIG);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            FileSystemCalls::current().pwrite(descriptor_, bytes.data() + written,
                                              std::min(bytes.size() - written, largestTransfer),
                                              static_cast<off_t>(offset + written));
        if (result < 0) {
            if (errno == EINTR) continue;
            // Pieces already written stay in the file, and the error does not say how many there
            // were.
            throw FileError::fromErrno("write", path_, errno);
        }
        // A regular file takes at least one byte or reports why not; nothing at
        // all would otherwise loop for ever.
        if (result == 0) throw FileError::fromErrno("write", path_, EIO);
        written += static_cast<std::size_t>(result);
    }
}

// The position advances with each piece, so after a failure it stands behind the bytes that were
// taken, and a repeat with the same bytes would write those twice.
void FileHandle::writeOn(ByteView bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            ::write(descriptor_, bytes.data() + written, std::min(bytes.size() - written, largestTransfer));
        if (result < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno("write", path_, errno);
        }
        if (result == 0) throw FileError::fromErrno("write", path_, EIO);
        written += static_cast<std::size_t>(result);
    }
}

FileStatus FileHandle::status() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) throw FileError::fromErrno("read the size of", path_, errno);
    return PosixStatus::statusOf(status);
}

std::uint64_t FileHandle::size() const { return status().size; }

std::uint64_t FileHandle::seekableLength() {
    // Moves the shared position and leaves it at the start, so calling this between readOn or
    // writeOn calls makes them begin again from byte 0. Positioned transfers are not affected.
    const off_t end = ::lseek(descriptor_, 0, SEEK_END);
    if (end < 0 || ::lseek(descriptor_, 0, SEEK_SET) < 0) throw FileError::fromErrno("read the size of", path_, errno);
    return static_cast<std::uint64_t>(end);
}

void FileHandle::truncate(std::uint64_t length) {
    if (length > maxOffset) throw FileError::fromErrno("truncate", path_, EFBIG);
    // A length past the present end extends the file, and the added part reads as zeros.
    while (FileSystemCalls::current().ftruncate(descriptor_, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) throw FileError::fromErrno("truncate", path_, errno);
    }
}

void FileHandle::sync() {
    if (FileSystemCalls::current().fsync(descriptor_) != 0) throw FileError::fromErrno("sync", path_, errno);
}

void FileHandle::syncData() {
    if (::fdatasync(descriptor_) != 0) throw FileError::fromErrno("sync", path_, errno);
}

void FileHandle::dropCachedPages(std::uint64_t offset, std::uint64_t length) {
    // A length of 0 passes this test, and posix_fadvise takes it to mean everything from the
    // offset to the end of the file.
    if (offset > maxOffset || length > maxOffset - offset) throw FileError::fromErrno("read", path_, EOVERFLOW);
    const int advice =
        ::posix_fadvise(descriptor_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    // posix_fadvise returns its error number and leaves errno alone, so the result itself is
    // reported.
    if (advice != 0) throw FileError::fromErrno("read", path_, advice);
}

void FileHandle::setPermissions(std::uint32_t permissions) {
    // The mask drops the file type bits of a full st_mode: 0100644 becomes 0644. The setuid,
    // setgid and sticky bits are kept.
    if (::fchmod(descriptor_, static_cast<mode_t>(permissions & 07777)) != 0) {
        throw FileError::fromErrno("set the permissions of", path_, errno);
    }
}

void FileHandle::setTimes(const FileTime& accessed, const FileTime& modified) {
    // futimens expects the access time first and the modification time second.
    const timespec times[2] = {{.tv_sec = static_cast<time_t>(accessed.seconds), .tv_nsec = accessed.nanoseconds},
                               {.tv_sec = static_cast<time_t>(modified.seconds), .tv_nsec = modified.nanoseconds}};
    if (::futimens(descriptor_, times) != 0) throw FileError::fromErrno("set the dates of", path_, errno);
}

void FileHandle::close() {
    // The member is cleared before the call, so even when this throws the destructor does not
    // close the same number again, by then perhaps another file's. A second close() finds -1 and
    // does nothing. EINTR is not retried, since Linux has released the descriptor by then.
    const int descriptor = std::exchange(descriptor_, -1);
    if (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR) throw FileError::fromErrno("close", path_, errno);
}

} // namespace tessary

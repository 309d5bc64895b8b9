#include "Platform/FileLock.hpp"

#include "Platform/FileError.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tessary {
namespace {

// flock(LOCK_EX | LOCK_NB), repeated when a signal interrupts it; the errno of
// a failure, else 0.
int lockWithoutWaiting(int descriptor) {
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

} // namespace

FileLock FileLock::holding(int descriptor, const std::filesystem::path& path) {
    if (const int error = lockWithoutWaiting(descriptor); error != 0) {
        ::close(descriptor);
        throw FileError::fromErrno("lock", path, error);
    }
    return FileLock(descriptor);
}

std::optional<FileLock> FileLock::tryLocking(const std::filesystem::path& path) {
    // Writable where allowed: over NFS an exclusive lock needs a descriptor open for writing.
    int descriptor = -1;
    for (const int mode : {O_RDWR, O_RDONLY}) {
        do {
            descriptor = ::open(path.c_str(), mode | O_CLOEXEC);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) break;
    }
    if (descriptor < 0) throw FileError::fromErrno("open", path, errno);
    const int error = lockWithoutWaiting(descriptor);
    if (error == EWOULDBLOCK) {
        ::close(descriptor);
        return std::nullopt;
    }
    if (error != 0) {
        ::close(descriptor);
        throw FileError::fromErrno("lock", path, error);
    }
    return FileLock(descriptor);
}

FileLock::~FileLock() {
    // Closing the last descriptor of the open file releases the lock.
    if (descriptor_ >= 0) ::close(descriptor_);
}

FileLock::FileLock(FileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

bool FileLock::stillNames(const std::filesystem::path& path) const {
    struct stat locked {};
    struct stat named {};
    if (::fstat(descriptor_, &locked) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return locked.st_nlink > 0 && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

} // namespace tessary

/*
 * Takes exclusive flock locks without waiting and keeps each one by moving the open file into the
 * lock object. Both factories share one helper and differ on a lock held elsewhere: holding
 * throws, tryLocking returns nothing. stillNames later compares the locked descriptor with what
 * the path finds now.
 */
#include "Platform/FileLock.hpp"

#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"

#include <sys/file.h>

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

FileLock FileLock::holding(FileHandle file) {
    if (const int error = lockWithoutWaiting(file.descriptor()); error != 0) {
        throw FileError::fromErrno("lock", file.path(), error);
    }
    return FileLock(std::move(file));
}

std::optional<FileLock> FileLock::tryLocking(const std::filesystem::path& path) {
    // Writable where allowed: over NFS an exclusive lock needs a descriptor open for writing.
    std::optional<FileHandle> file;
    try {
        file.emplace(FileHandle::openForUpdating(path));
    } catch (const FileError& error) {
        const int code = error.code().value();
        // Only a refusal of write access leads to a second, read-only open; a missing file
        // (ENOENT) goes straight to the caller.
        if (code != EACCES && code != EROFS && code != EPERM) throw;
        file.emplace(FileHandle::openForReading(path));
    }
    const int error = lockWithoutWaiting(file->descriptor());
    if (error == EWOULDBLOCK) return std::nullopt;
    if (error != 0) throw FileError::fromErrno("lock", path, error);
    return FileLock(std::move(*file));
}

bool FileLock::stillNames(const std::filesystem::path& path) const {
    try {
        const FileStatus locked = file_.status();
        const auto named = FileSystemCalls::statusIfPresent(path);
        // An open descriptor keeps its inode after the last name is gone; a link count of 0 shows
        // that.
        return named && locked.linkCount > 0 && locked.sameFile(*named);
    } catch (const FileError&) {
        return false;
    }
}

} // namespace tessary

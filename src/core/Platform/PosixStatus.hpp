/*
 * Translates a stat record into a FileStatus without any system call of its own. Whether a link
 * shows as a link or as its target was therefore settled by the call that filled the record.
 */
#pragma once

#include "Platform/FileStatus.hpp"

#include <sys/stat.h>

#include <algorithm>

// For the platform layer's own files only: the system's record in our terms.
namespace tessary::PosixStatus {

[[nodiscard]] inline FileKind kindOf(mode_t mode) noexcept {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::folder;
    if (S_ISLNK(mode)) return FileKind::symbolicLink;
    return FileKind::other;
}

[[nodiscard]] inline FileTime timeOf(const timespec& time) noexcept {
    return {.seconds = time.tv_sec, .nanoseconds = time.tv_nsec};
}

[[nodiscard]] inline FileStatus statusOf(const struct stat& status) noexcept {
    // A negative size becomes 0, as the cast would turn -1 into an enormous number. The mask keeps
    // the permission, setuid, setgid and sticky bits and drops the file type, which kind carries:
    // 0100644 becomes 0644.
    return {.kind = kindOf(status.st_mode),
            .size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)),
            .device = static_cast<std::uint64_t>(status.st_dev),
            .inode = static_cast<std::uint64_t>(status.st_ino),
            .linkCount = static_cast<std::uint64_t>(status.st_nlink),
            .permissions = static_cast<std::uint32_t>(status.st_mode & 07777),
            .accessed = timeOf(status.st_atim),
            .modified = timeOf(status.st_mtim),
            .changed = timeOf(status.st_ctim)};
}

} // namespace tessary::PosixStatus

#pragma once

#include <chrono>
#include <cstdint>

namespace tessary {

enum class FileKind { regular, folder, symbolicLink, other, unknown };

// A time stamp of a file as the system keeps it, to the nanosecond.
struct FileTime {
    std::int64_t seconds = 0;     // since 1970, UTC
    std::int64_t nanoseconds = 0; // 0 to 999,999,999
    bool operator==(const FileTime&) const = default;

    [[nodiscard]] std::chrono::system_clock::time_point timePoint() const {
        const auto since1970 = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(since1970));
    }
};

// What stat(2) says of a file.
struct FileStatus {
    FileKind kind = FileKind::unknown;
    std::uint64_t size = 0; // a negative size from the system counts as 0
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 0;
    std::uint32_t permissions = 0; // the mode's bits 07777
    FileTime accessed;
    FileTime modified;
    // The last change of the file's content or of its record (mode, links, name).
    // No program can set it back, unlike the modification time.
    FileTime changed;
    bool operator==(const FileStatus&) const = default;

    // The same file: same device and inode.
    [[nodiscard]] bool sameFile(const FileStatus& other) const noexcept {
        return device == other.device && inode == other.inode;
    }
};

} // namespace tessary

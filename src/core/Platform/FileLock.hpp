#pragma once

#include "Platform/FileHandle.hpp"

#include <filesystem>
#include <optional>
#include <utility>

namespace tessary {

// An exclusive advisory lock (flock(2)) on a file, held through a descriptor of
// its own until the object goes. Processes that lock the same file exclude
// each other; the system releases the lock of a process that dies. Failures
// are FileErrors carrying the errno of the failing call.
class FileLock {
public:
    // Takes the open file and locks it without waiting. Throws when the lock
    // cannot be had (EWOULDBLOCK while another holds it); the file is closed then too.
    [[nodiscard]] static FileLock holding(FileHandle file);

    // Opens an existing file and locks it without waiting; absent while someone
    // else holds its lock. Throws when the file cannot be opened (ENOENT when it
    // is gone) or locked for another reason.
    [[nodiscard]] static std::optional<FileLock> tryLocking(const std::filesystem::path& path);

    // The locked file; closing its last descriptor releases the lock.
    [[nodiscard]] const FileHandle& file() const noexcept { return file_; }

    // Whether the path still names the locked file: false once it was removed or
    // replaced, when the lock no longer guards what is found under the name.
    [[nodiscard]] bool stillNames(const std::filesystem::path& path) const;

private:
    explicit FileLock(FileHandle file) noexcept : file_(std::move(file)) {}

    FileHandle file_;
};

} // namespace tessary

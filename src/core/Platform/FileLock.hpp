#pragma once

#include <filesystem>
#include <optional>

namespace tessary {

// An exclusive advisory lock (flock(2)) on a file, held through a descriptor of
// its own until the object goes. Processes that lock the same file exclude
// each other; the system releases the lock of a process that dies. Failures
// are FileErrors carrying the errno of the failing call.
class FileLock {
public:
    // Takes ownership of an open descriptor and locks its file without waiting.
    // Throws when the lock cannot be had (EWOULDBLOCK while another holds it);
    // the descriptor is closed then too.
    [[nodiscard]] static FileLock holding(int descriptor, const std::filesystem::path& path);

    // Opens an existing file and locks it without waiting; absent while someone
    // else holds its lock. Throws when the file cannot be opened (ENOENT when it
    // is gone) or locked for another reason.
    [[nodiscard]] static std::optional<FileLock> tryLocking(const std::filesystem::path& path);

    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    [[nodiscard]] int descriptor() const noexcept { return descriptor_; }

    // Whether the path still names the locked file: false once it was removed or
    // replaced, when the lock no longer guards what is found under the name.
    [[nodiscard]] bool stillNames(const std::filesystem::path& path) const;

private:
    explicit FileLock(int descriptor) noexcept : descriptor_(descriptor) {}

    int descriptor_ = -1;
};

} // namespace tessary

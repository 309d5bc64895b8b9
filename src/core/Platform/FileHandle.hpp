#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tessary {

// An open file descriptor, closed when the handle goes (an error while closing is
// ignored: nothing was written through it). Positioned reads are virtual so a
// caller can watch or replace them, as the direct-I/O reader and tests do.
class FileHandle {
public:
    // Opens the file read-only. Throws FileError carrying the errno of open(2).
    [[nodiscard]] static FileHandle openForReading(const std::filesystem::path& path, int extraFlags = 0);

    // Takes ownership of an open descriptor.
    explicit FileHandle(int descriptor) noexcept : descriptor_(descriptor) {}
    virtual ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&&) = delete;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    [[nodiscard]] int descriptor() const noexcept { return descriptor_; }

    // Reads up to into.size() bytes at the offset and returns how many came; 0
    // only at the end of the file. Fewer may come before the end, so callers loop.
    // Throws std::system_error with the errno of the failing call.
    virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into);

private:
    int descriptor_ = -1;
};

} // namespace tessary

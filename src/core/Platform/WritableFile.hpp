#pragma once

#include "Platform/Base64.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace tessary {

// A file opened for changing in place: positioned writes that either finish or
// throw, truncation and syncing. Every failure is a FileError carrying the errno
// of the failing call, so callers can word it as their own error. The descriptor
// is closed when the object goes; an error while closing is ignored, since
// whatever must reach the disk is synced explicitly before.
class WritableFile {
public:
    // The system calls the writes go through. Tests replace them on their thread
    // (ScopedCalls) to make writes come up short, be interrupted or fail.
    struct Calls {
        std::function<ssize_t(int descriptor, const void* bytes, std::size_t count, off_t offset)> pwrite;
        std::function<int(int descriptor, off_t length)> ftruncate;
        std::function<int(int descriptor)> fsync;
    };

    // Replaces the calls of this thread while it exists.
    class ScopedCalls {
    public:
        explicit ScopedCalls(Calls calls);
        ~ScopedCalls();
        ScopedCalls(const ScopedCalls&) = delete;
        ScopedCalls& operator=(const ScopedCalls&) = delete;

    private:
        Calls calls_;
        const Calls* previous_;
    };

    // Opens an existing file for reading and writing, neither creating nor truncating it.
    [[nodiscard]] static WritableFile openForUpdating(const std::filesystem::path& path);

    // Takes ownership of an open descriptor; the path only names the file in errors.
    WritableFile(int descriptor, std::filesystem::path path) noexcept;
    ~WritableFile();
    WritableFile(WritableFile&& other) noexcept;
    WritableFile& operator=(WritableFile&&) = delete;
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;

    [[nodiscard]] int descriptor() const noexcept { return descriptor_; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

    // Writes all the bytes at the offset, through the page cache, extending the file
    // when they reach past its end. Short writes continue, interrupted ones repeat.
    void writeAll(std::uint64_t offset, ByteView bytes);
    // The file's present length.
    [[nodiscard]] std::uint64_t size() const;
    void truncate(std::uint64_t length);
    // fsync(2): the file's data and metadata on the disk.
    void sync();

private:
    int descriptor_ = -1;
    std::filesystem::path path_;
};

} // namespace tessary

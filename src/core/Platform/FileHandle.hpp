#pragma once

#include "Platform/Base64.hpp"
#include "Platform/FileStatus.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tessary {

// An open file descriptor, the only owner of one in the core, closed when the
// handle goes (an error while closing is ignored: whatever must reach the disk
// is synced explicitly before; close() reports it where it matters). Every
// failure is a FileError with the handle's path and the errno of the failing
// call, so callers can word it as their own error. Opening, reading, writing,
// cutting and syncing go through FileSystemCalls, so that tests can make them fail.
// Positioned reads are virtual so a caller can watch or replace them, as the
// direct-I/O reader and tests do.
class FileHandle {
public:
    enum class Reading {
        ordinary,
        // O_DIRECT: past the page cache, in aligned blocks (see stopBypassingCache).
        bypassingCache,
        // A FIFO named like a file would block the open until something writes to
        // it; opened without waiting, its size cannot be found instead. Reads
        // then block as usual.
        withoutWaiting,
    };

    // Opens the file read-only.
    [[nodiscard]] static FileHandle openForReading(const std::filesystem::path& path,
                                                   Reading reading = Reading::ordinary);
    // Opens an existing file for reading and writing, neither creating nor truncating it.
    [[nodiscard]] static FileHandle openForUpdating(const std::filesystem::path& path);
    // Opens an existing file write-only, neither creating nor truncating it.
    [[nodiscard]] static FileHandle openForWriting(const std::filesystem::path& path);
    // Creates the file write-only, emptying one that exists, with the permissions
    // given (less the umask).
    [[nodiscard]] static FileHandle createReplacing(const std::filesystem::path& path, std::uint32_t permissions);
    // Creates the file write-only; fails with EEXIST when the name is taken.
    [[nodiscard]] static FileHandle createNew(const std::filesystem::path& path, std::uint32_t permissions);

    // Takes ownership of an open descriptor; the path only names the file in errors.
    FileHandle(int descriptor, std::filesystem::path path) noexcept;
    virtual ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    [[nodiscard]] int descriptor() const noexcept { return descriptor_; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

    // A second descriptor of the same open file (F_DUPFD_CLOEXEC), sharing its
    // position and its locks.
    [[nodiscard]] FileHandle duplicate() const;

    // The most bytes one read or write system call moves. A kernel built without
    // preemption does not give the core away inside a call, and a copy of many
    // megabytes held the core the window's thread was waiting for; a MiB is well
    // under a millisecond of copying.
    static constexpr std::size_t largestTransfer = std::size_t{1} << 20;

    // Reads up to into.size() bytes at the offset, largestTransfer at most per
    // system call, and returns how many came; 0 only at the end of the file.
    // Fewer may come before the end, so callers loop.
    virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into);
    // Whether readAt may run on several threads at once. Positioned reads on the
    // descriptor may; a subclass (which may keep state across its reads) says so
    // only by overriding this.
    [[nodiscard]] virtual bool readsConcurrently() const noexcept;
    // read(2) from the descriptor's position: up to into.size() bytes (and
    // largestTransfer), 0 at the end.
    [[nodiscard]] std::size_t readOn(std::span<std::uint8_t> into);
    // After the file system accepted O_DIRECT at open but refuses the reads:
    // ordinary reads from here on.
    void stopBypassingCache();

    // Writes all the bytes at the offset, through the page cache, extending the file
    // when they reach past its end, largestTransfer at most per system call.
    // Short writes continue, interrupted ones repeat.
    void writeAll(std::uint64_t offset, ByteView bytes);
    // write(2) of all the bytes from the descriptor's position.
    void writeOn(ByteView bytes);

    // fstat(2).
    [[nodiscard]] FileStatus status() const;
    // The file's present length.
    [[nodiscard]] std::uint64_t size() const;
    // The length found by seeking to the end, and back to the start: fails
    // (ESPIPE) for a pipe, where fstat would say 0.
    [[nodiscard]] std::uint64_t seekableLength();
    void truncate(std::uint64_t length);
    // fsync(2): the file's data and metadata on the disk.
    void sync();
    // fdatasync(2): the file's data on the disk.
    void syncData();
    // posix_fadvise(POSIX_FADV_DONTNEED): drops the clean cached pages of the range.
    void dropCachedPages(std::uint64_t offset, std::uint64_t length);
    // fchmod(2) with the mode's bits 07777.
    void setPermissions(std::uint32_t permissions);
    // futimens(2).
    void setTimes(const FileTime& accessed, const FileTime& modified);
    // Closes the descriptor now and reports a failure, which some file systems
    // use to tell of a write that did not reach the disk.
    void close();

private:
    int descriptor_ = -1;
    std::filesystem::path path_;
};

} // namespace tessary

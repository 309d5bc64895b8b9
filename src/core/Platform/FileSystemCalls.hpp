#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>

// Naming, removing and syncing folder entries, each failure a FileError with the
// errno of the failing call, and the kernel's file copy as a raw call. The calls
// go through a table that tests replace on their thread (ScopedCalls) to make a
// removal or a folder sync fail, or a copy slow.
namespace tessary::FileSystemCalls {

struct Calls {
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;
    // fsync(2) of an open folder.
    std::function<int(int descriptor)> fsyncFolder;
    // copy_file_range(2) from and to the descriptors' own positions.
    std::function<ssize_t(int from, int to, std::size_t count)> copyFileRange;
};

// Replaces the calls of this thread while it exists; an empty function keeps the system's call.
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

// rename(2): replaces the target atomically.
void rename(const std::filesystem::path& from, const std::filesystem::path& to);
// unlink(2) of a file.
void remove(const std::filesystem::path& path);
// Opens the folder, fsyncs it and closes it, so that names created, renamed or
// removed in it are on the disk. A file system that cannot sync a folder
// (EINVAL) counts as done.
void syncFolder(const std::filesystem::path& folder);
// copy_file_range(2) of at most count bytes from one open file's position to
// the other's, both moving on: the bytes copied, 0 at the source's end, or -1
// with errno set. A raw call, so that the caller decides on a fallback.
[[nodiscard]] ssize_t copyFileRange(int from, int to, std::size_t count);

} // namespace tessary::FileSystemCalls

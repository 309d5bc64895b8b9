#pragma once

#include "Platform/Base64.hpp"
#include "Platform/FileStatus.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The file system as the core sees it: naming, removing and syncing folder
// entries, folders made and listed, whole files read, each failure a FileError
// with the path and the errno of the failing call. The calls that change the
// disk, and positioned reads, go through one table that tests replace on their
// thread (ScopedCalls) to make an open, a read, a write, a removal or a sync
// fail, a process die there, or a copy slow down. Files themselves are read and
// written through FileHandle.
namespace tessary::FileSystemCalls {

struct Calls {
    // open(2); the mode counts only when a file is created.
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int descriptor, const void* bytes, std::size_t count, off_t offset)> pwrite;
    std::function<int(int descriptor, off_t length)> ftruncate;
    // fsync(2) of an open file.
    std::function<int(int descriptor)> fsync;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;
    // fsync(2) of an open folder.
    std::function<int(int descriptor)> fsyncFolder;
    // copy_file_range(2) from and to the descriptors' own positions.
    std::function<ssize_t(int from, int to, std::size_t count)> copyFileRange;
    // pread(2), through which FileHandle reads: a failing volume made in a test.
    std::function<ssize_t(int descriptor, void* into, std::size_t count, off_t offset)> pread;
};

// Replaces calls of this thread while it exists. An empty function keeps the
// call in force before (the system's, or that of an enclosing ScopedCalls), so
// that scopes replacing different calls nest.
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

// The calls in force on this thread, every one of them set. For the platform
// layer's own use (FileHandle goes through it).
[[nodiscard]] const Calls& current();

// rename(2): replaces the target atomically.
void rename(const std::filesystem::path& from, const std::filesystem::path& to);
// unlink(2) of a file.
void remove(const std::filesystem::path& path);
// Opens the folder, fsyncs it and closes it, so that names created, renamed or
// removed in it are on the disk. A file system that cannot sync a folder
// (EINVAL) counts as done.
void syncFolder(const std::filesystem::path& folder);
// mkdir -p, syncing the parent of each folder made, so that a file in it
// survives a crash as soon as it is reported written. Failures name the folder
// and the operation "create the folder".
void makeFolders(const std::filesystem::path& folder);
// copy_file_range(2) of at most count bytes from one open file's position to
// the other's, both moving on: the bytes copied, 0 at the source's end, or -1
// with errno set. A raw call, so that the caller decides on a fallback.
[[nodiscard]] ssize_t copyFileRange(int from, int to, std::size_t count);

// The user's home folder: $HOME when it is an absolute path, else the one the
// user database gives, else "/".
[[nodiscard]] std::filesystem::path homeFolder();

// The size of a memory page, the unit of the page cache.
[[nodiscard]] std::uint64_t pageSize() noexcept;

// stat(2), following links. Throws FileError (with the operation given) for
// any failure, a missing file included.
[[nodiscard]] FileStatus status(const std::filesystem::path& path, const std::string& operation = "read");
// The attributes that make a file or folder refuse changes whoever asks, root
// included (chattr +i, +a), as statx(2) tells them, links followed.
struct ChangeAttributes {
    bool immutable = false;
    bool appendOnly = false;

    bool operator==(const ChangeAttributes&) const = default;
};
// None where the file system tells none, or the path cannot be looked at.
[[nodiscard]] ChangeAttributes changeAttributes(const std::filesystem::path& path) noexcept;
// stat(2), absent when nothing is found under the name (ENOENT, ENOTDIR);
// throws FileError for other failures, which leave it unknown.
[[nodiscard]] std::optional<FileStatus> statusIfPresent(const std::filesystem::path& path);
// lstat(2): the entry itself, a link not followed. Throws FileError.
[[nodiscard]] FileStatus linkStatus(const std::filesystem::path& path, const std::string& operation = "read");

// The whole file; a folder is refused (EISDIR). Throws FileError ("read").
[[nodiscard]] Bytes readWholeFile(const std::filesystem::path& path);
// The whole file, or absent as soon as it proves longer than the limit (a file
// that grows while being read, or one that is no regular file, is counted as
// it is read).
[[nodiscard]] std::optional<Bytes> readWholeFile(const std::filesystem::path& path, std::uint64_t limit);

struct FolderEntry {
    std::string name;
    // As the listing tells it, without a further look; FileKind::unknown where
    // the file system does not say.
    FileKind kind;
};
// The folder's entries but "." and "..", in listing order; absent when the
// folder cannot be opened or read to its end.
[[nodiscard]] std::optional<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder);

} // namespace tessary::FileSystemCalls

/*
 * Wraps POSIX calls on paths and folders and turns their failures into FileErrors, absent results
 * or defaults. Renames, removals, folder syncs and range copies go through current(), which picks
 * the thread's replaced table or else the system's; stat, mkdir and folder listing call the system
 * directly. makeFolders relies on syncFolder to make each new name durable, and whole files are
 * read through FileHandle.
 */
#include "Platform/FileSystemCalls.hpp"

#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/PosixStatus.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

namespace tessary::FileSystemCalls {
namespace {

// Built once, on first use, and shared by all threads; it is const from then on, so reading it
// needs no lock.
const Calls& systemCalls() {
    static const Calls calls{
        .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        .pwrite = [](int descriptor, const void* bytes, std::size_t count,
                     off_t offset) { return ::pwrite(descriptor, bytes, count, offset); },
        .ftruncate = [](int descriptor, off_t length) { return ::ftruncate(descriptor, length); },
        .fsync = [](int descriptor) { return ::fsync(descriptor); },
        .rename = [](const char* from, const char* to) { return ::rename(from, to); },
        .unlink = [](const char* path) { return ::unlink(path); },
        .fsyncFolder = [](int descriptor) { return ::fsync(descriptor); },
        .copyFileRange = [](int from, int to,
                            std::size_t count) { return ::copy_file_range(from, nullptr, to, nullptr, count, 0); },
        .pread = [](int descriptor, void* into, std::size_t count,
                    off_t offset) { return ::pread(descriptor, into, count, offset); },
    };
    return calls;
}

// Points into the innermost living ScopedCalls of this thread and owns nothing. A thread started
// inside a scope begins with null and so uses the system's calls.
thread_local const Calls* replacedCalls = nullptr;

template <typename F>
void keepEarlier(F& replacement, const F& earlier) {
    if (!replacement) replacement = earlier;
}

// DT_UNKNOWN stays apart from the default: it means the file system did not say, while sockets,
// pipes and devices are known to be other.
FileKind kindOfEntry(unsigned char type) noexcept {
    switch (type) {
    case DT_REG: return FileKind::regular;
    case DT_DIR: return FileKind::folder;
    case DT_LNK: return FileKind::symbolicLink;
    case DT_UNKNOWN: return FileKind::unknown;
    default: return FileKind::other;
    }
}

} // namespace

ScopedCalls::ScopedCalls(Calls calls) : calls_(std::move(calls)), previous_(replacedCalls) {
    // Still the table in force before, as replacedCalls changes only at the end. Its functions are
    // copied: if an outer scope replaces fsync and this one only unlink, this table holds the
    // outer fsync beside its own unlink.
    const Calls& earlier = current();
    keepEarlier(calls_.open, earlier.open);
    keepEarlier(calls_.pwrite, earlier.pwrite);
    keepEarlier(calls_.ftruncate, earlier.ftruncate);
    keepEarlier(calls_.fsync, earlier.fsync);
    keepEarlier(calls_.rename, earlier.rename);
    keepEarlier(calls_.unlink, earlier.unlink);
    keepEarlier(calls_.fsyncFolder, earlier.fsyncFolder);
    keepEarlier(calls_.copyFileRange, earlier.copyFileRange);
    keepEarlier(calls_.pread, earlier.pread);
    // Published last, once every slot is filled. The address is that of a member, so the object
    // must stay where it is.
    replacedCalls = &calls_;
}

// Scopes have to end in reverse order on the thread that made them, or the pointer put back could
// name a table already gone.
ScopedCalls::~ScopedCalls() { replacedCalls = previous_; }

const Calls& current() { return replacedCalls != nullptr ? *replacedCalls : systemCalls(); }

void rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The error names the source path, even when the target is the cause.
    if (current().rename(from.c_str(), to.c_str()) != 0) throw FileError::fromErrno("rename", from, errno);
}

void remove(const std::filesystem::path& path) {
    while (current().unlink(path.c_str()) != 0) {
        // Only an interrupted call is repeated; a file that is already gone is a failure (ENOENT).
        if (errno != EINTR) throw FileError::fromErrno("remove", path, errno);
    }
}

void syncFolder(const std::filesystem::path& folder) {
    int descriptor = -1;
    do {
        // O_DIRECTORY makes the open fail with ENOTDIR on anything but a folder.
        descriptor = current().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) throw FileError::fromErrno("open", folder, errno);
    const FileHandle handle(descriptor, folder);
    if (current().fsyncFolder(descriptor) != 0 && errno != EINVAL) throw FileError::fromErrno("sync", folder, errno);
}

void makeFolders(const std::filesystem::path& folder) {
    constexpr const char* operation = "create the folder";
    struct stat status {};
    // stat follows links, so a link to a folder counts as the folder.
    if (::stat(folder.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return;
        throw FileError::fromErrno(operation, folder, ENOTDIR);
    }
    if (errno != ENOENT) throw FileError::fromErrno(operation, folder, errno);
    // A bare relative name such as "a" has no parent path; its entry lives in the current folder.
    const std::filesystem::path parent = folder.has_parent_path() ? folder.parent_path() : std::filesystem::path(".");
    // The root is its own parent, which would recurse without end. For "a/b/c" with only "a"
    // there, the inner call makes "a/b" and syncs "a"; then "a/b/c" is made and "a/b" synced.
    if (parent != folder) makeFolders(parent);
    if (::mkdir(folder.c_str(), 0777) != 0) {
        // Saved because the stat below may overwrite errno.
        const int error = errno;
        // Someone else may have made the folder since the first stat. A trailing slash leads here
        // too: "a/b/" has the parent "a/b", which the recursion has just made.
        if (error == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
        throw FileError::fromErrno(operation, folder, error);
    }
    syncFolder(parent);
}

ssize_t copyFileRange(int from, int to, std::size_t count) { return current().copyFileRange(from, to, count); }

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    // Holds the strings that entry points to, so it must live until pw_dir is copied into the
    // returned path. A record too large for it makes the lookup fail, and "/" is returned.
    std::string buffer(16'384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A user without a record gives 0 with found left null, so both are checked.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "/";
}

std::uint64_t pageSize() noexcept {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

FileStatus status(const std::filesystem::path& path, const std::string& operation) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw FileError::fromErrno(operation, path, errno);
    return PosixStatus::statusOf(status);
}

ChangeAttributes changeAttributes(const std::filesystem::path& path) noexcept {
    struct statx result {};
    // The request mask is 0 because the attributes have no bit in it; the kernel fills them in
    // regardless.
    if (::statx(AT_FDCWD, path.c_str(), 0, 0, &result) != 0) return {};
    // The mask says which attributes the file system can tell at all.
    const auto told = [&](std::uint64_t attribute) {
        return (result.stx_attributes_mask & attribute) != 0 && (result.stx_attributes & attribute) != 0;
    };
    return {.immutable = told(STATX_ATTR_IMMUTABLE), .appendOnly = told(STATX_ATTR_APPEND)};
}

std::optional<FileStatus> statusIfPresent(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return PosixStatus::statusOf(status);
    // ENOTDIR comes when a parent in the path is a plain file, so nothing can exist below it.
    // Other errors, such as EACCES, do not prove absence.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw FileError::fromErrno("read", path, errno);
}

FileStatus linkStatus(const std::filesystem::path& path, const std::string& operation) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) throw FileError::fromErrno(operation, path, errno);
    return PosixStatus::statusOf(status);
}

namespace {

std::optional<Bytes> readUpTo(const std::filesystem::path& path, std::uint64_t limit) {
    FileHandle file = FileHandle::openForReading(path);
    const FileStatus status = file.status();
    if (status.kind == FileKind::folder) throw FileError::fromErrno("read", path, EISDIR);
    // A size equal to the limit passes: with a limit of 100, a file of 101 bytes is refused here
    // unread, one of 100 is read.
    if (status.kind == FileKind::regular && status.size > limit) return std::nullopt;
    // The size is looked at again while reading: the file may grow, or not be a regular file.
    Bytes data;
    if (status.kind == FileKind::regular) data.reserve(static_cast<std::size_t>(status.size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const std::size_t got = file.readOn(buffer);
        // Only an empty read ends the file; a short one does not.
        if (got == 0) return data;
        data.insert(data.end(), buffer, buffer + got);
        // Checked after each piece, so data exceeds the limit by at most one buffer (65,536
        // bytes). With a limit of 100, a pipe giving 60 and 60 bytes stops at 120.
        if (data.size() > limit) return std::nullopt;
    }
}

} // namespace

std::optional<Bytes> readWholeFile(const std::filesystem::path& path, std::uint64_t limit) {
    try {
        return readUpTo(path, limit);
    } catch (const FileError& error) {
        // Opening and looking at the file are part of reading it, to the user.
        if (error.operation() == "read") throw;
        throw FileError("read", path, error.code());
    }
}

Bytes readWholeFile(const std::filesystem::path& path) {
    // No size exceeds the largest 64-bit value, so the optional is always filled here.
    return *readWholeFile(path, std::numeric_limits<std::uint64_t>::max());
}

std::optional<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) return std::nullopt;
    std::vector<FolderEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart;
        // it is cleared each round because other calls may have set it.
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            // Entries read so far are dropped, so a partial listing is not taken for a whole one.
            if (errno != 0) return std::nullopt;
            return entries;
        }
        // A view into the entry, which the next readdir may overwrite; the name is copied when it
        // is stored.
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        entries.push_back({.name = std::string(name), .kind = kindOfEntry(entry->d_type)});
    }
}

} // namespace tessary::FileSystemCalls

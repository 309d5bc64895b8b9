#include "Model/LocalFileAccessGateway.hpp"

#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/Trash.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

namespace tessary {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* operation, const fs::path& path, int error) {
    throw FileError::fromErrno(operation, path, error);
}

class Descriptor {
public:
    Descriptor() noexcept = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
    void reset(int fd) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // close() reports delayed write errors on some file systems, so it is checked.
    void close(const char* operation, const fs::path& path) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR) fail(operation, path, errno);
    }

private:
    int fd_ = -1;
};

struct DirectoryEntry {
    std::string name;
    unsigned char type;
};

class Directory {
public:
    explicit Directory(const fs::path& folder) noexcept : dir_(::opendir(folder.c_str())) {}
    ~Directory() {
        if (dir_) ::closedir(dir_);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    [[nodiscard]] bool valid() const noexcept { return dir_ != nullptr; }
    [[nodiscard]] int fd() const noexcept { return ::dirfd(dir_); }

    // Every entry but "." and ".."; absent when reading the folder fails part-way.
    [[nodiscard]] std::optional<std::vector<DirectoryEntry>> entries() {
        std::vector<DirectoryEntry> result;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir_);
            if (!entry) {
                if (errno != 0) return std::nullopt;
                return result;
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            result.push_back(DirectoryEntry{std::string(name), entry->d_type});
        }
    }

private:
    DIR* dir_;
};

void writeAll(int fd, const std::uint8_t* data, std::size_t size, const char* operation, const fs::path& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(operation, path, errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// A rename is durable only once the folder holding the new name is synced.
void syncFolder(const fs::path& folder, const char* operation, const fs::path& item) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) fail(operation, item, errno);
    // Some file systems cannot sync a folder (EINVAL); there is nothing more to do on them.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) fail(operation, item, errno);
}

fs::path folderOf(const fs::path& item) {
    const fs::path parent = item.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// mkdir -p, syncing the parent of every folder it makes so that the chain is on
// disk as soon as a file in it is reported written.
void makeFolders(const fs::path& folder, const char* operation, const fs::path& item) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        fail(operation, item, ENOTDIR);
    }
    if (errno != ENOENT) fail(operation, item, errno);
    const fs::path parent = folderOf(folder);
    if (parent != folder) makeFolders(parent, operation, item);
    if (::mkdir(folder.c_str(), 0777) != 0) {
        const int error = errno;
        if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
        fail(operation, item, error);
    }
    syncFolder(parent, operation, item);
}

// A new file under a name of its own in the destination's folder, removed again
// unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& folder, const char* operation, const fs::path& item) {
        static std::atomic<std::uint64_t> counter{0};
        thread_local std::mt19937_64 random{std::random_device{}()};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::uint64_t token = random() ^ counter.fetch_add(1);
            char name[40];
            std::snprintf(name, sizeof name, ".tessary-%016llx.tmp", static_cast<unsigned long long>(token));
            path_ = folder / name;
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_.reset(fd);
                return;
            }
            if (errno != EEXIST) fail(operation, item, errno);
        }
        fail(operation, item, EEXIST);
    }
    ~TemporaryFile() {
        if (!committed_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] int fd() const noexcept { return fd_.get(); }

    // Syncs and closes the file, renames it over the target and syncs the folder.
    void replace(const fs::path& target, const char* operation) {
        if (::fsync(fd_.get()) != 0) fail(operation, target, errno);
        fd_.close(operation, target);
        if (::rename(path_.c_str(), target.c_str()) != 0) fail(operation, target, errno);
        committed_ = true;
        syncFolder(folderOf(target), operation, target);
    }

private:
    fs::path path_;
    Descriptor fd_;
    bool committed_ = false;
};

// Copies the rest of the source into the destination, in the kernel where it
// can, in pieces of at most copyPieceSize bytes, telling onCopied the bytes
// written so far after each piece.
void copyContents(int from, int to, const fs::path& source, const char* operation,
                  const FileAccessGateway::CopyProgress& onCopied) {
    constexpr std::size_t pieceSize = LocalFileAccessGateway::copyPieceSize;
    std::uint64_t copied = 0;
    const auto advance = [&](std::size_t count) {
        copied += count;
        if (onCopied) onCopied(copied);
    };
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t count = FileSystemCalls::copyFileRange(from, to, pieceSize);
            if (count > 0) {
                advance(static_cast<std::size_t>(count));
                continue;
            }
            if (count == 0) return;
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) {
                kernelCopy = false;
                continue;
            }
            fail(operation, source, errno);
        }
        std::uint8_t buffer[1 << 16];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(operation, source, errno);
        }
        if (got == 0) return;
        writeAll(to, buffer, static_cast<std::size_t>(got), operation, source);
        advance(static_cast<std::size_t>(got));
    }
}

} // namespace

bool LocalFileAccessGateway::fileExists(const fs::path& at) const {
    struct stat st {};
    return ::stat(at.c_str(), &st) == 0;
}

Bytes LocalFileAccessGateway::readData(const fs::path& at) const {
    constexpr const char* operation = "read";
    Descriptor fd(::open(at.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) fail(operation, at, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail(operation, at, errno);
    if (S_ISDIR(st.st_mode)) fail(operation, at, EISDIR);
    Bytes data;
    if (S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(operation, at, errno);
        }
        if (got == 0) return data;
        data.insert(data.end(), buffer, buffer + got);
    }
}

void LocalFileAccessGateway::writeDataAtomically(ByteView data, const fs::path& to) const {
    constexpr const char* operation = "save";
    if (!to.has_filename()) fail(operation, to, EISDIR);
    const fs::path folder = folderOf(to);
    makeFolders(folder, operation, to);

    struct stat existing {};
    const bool replacing = ::stat(to.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) fail(operation, to, EISDIR);

    TemporaryFile temporary(folder, operation, to);
    writeAll(temporary.fd(), data.data(), data.size(), operation, to);
    // A replaced file keeps its permissions; a new one gets the usual ones.
    if (replacing && S_ISREG(existing.st_mode) && ::fchmod(temporary.fd(), existing.st_mode & 07777) != 0) {
        fail(operation, to, errno);
    }
    temporary.replace(to, operation);
}

void LocalFileAccessGateway::copyFile(const fs::path& from, const fs::path& to) const {
    copyFileCounting(from, to, {});
}

void LocalFileAccessGateway::copyFileCounting(const fs::path& from, const fs::path& to,
                                              const CopyProgress& onCopied) const {
    constexpr const char* operation = "copy";
    Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid()) fail(operation, from, errno);
    struct stat sourceStat {};
    if (::fstat(source.get(), &sourceStat) != 0) fail(operation, from, errno);
    if (S_ISDIR(sourceStat.st_mode)) fail(operation, from, EISDIR);
    if (!S_ISREG(sourceStat.st_mode)) fail(operation, from, EINVAL);

    if (!to.has_filename()) fail(operation, to, EISDIR);
    const fs::path folder = folderOf(to);
    makeFolders(folder, operation, to);

    // Replacing the source with a copy of itself would lose it; a folder is never
    // replaced by a file. Links are followed for both tests.
    struct stat destination {};
    if (::stat(to.c_str(), &destination) == 0) {
        if (destination.st_dev == sourceStat.st_dev && destination.st_ino == sourceStat.st_ino) {
            throw FileError(operation, to, std::make_error_code(std::errc::invalid_argument),
                            "the destination is the source file itself");
        }
        if (S_ISDIR(destination.st_mode)) fail(operation, to, EISDIR);
    }

    TemporaryFile temporary(folder, operation, to);
    copyContents(source.get(), temporary.fd(), from, operation, onCopied);
    // The copy is the user's own new file, made to be written: it keeps the
    // source's permissions, but its owner may always write it.
    if (::fchmod(temporary.fd(), (sourceStat.st_mode & 0777) | S_IWUSR) != 0) fail(operation, to, errno);
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (::futimens(temporary.fd(), times) != 0) fail(operation, to, errno);
    temporary.replace(to, operation);
}

std::vector<fs::path> LocalFileAccessGateway::subfolders(const fs::path& of) const {
    Directory directory(of);
    if (!directory.valid()) return {};
    const auto entries = directory.entries();
    if (!entries) return {};
    std::vector<fs::path> result;
    for (const auto& entry : *entries) {
        if (entry.name.starts_with('.')) continue;
        bool isFolder = entry.type == DT_DIR;
        if (entry.type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(directory.fd(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isFolder) result.push_back(of / entry.name);
    }
    return result;
}

void LocalFileAccessGateway::trashFile(const fs::path& at) const { Trash::moveToTrash(at); }

bool LocalFileAccessGateway::hasTrash(const fs::path& item) const { return Trash::canTrash(item); }

void LocalFileAccessGateway::deleteFile(const fs::path& at) const {
    constexpr const char* operation = "delete";
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) fail(operation, at, errno);
    if (S_ISDIR(st.st_mode)) {
        std::error_code error;
        fs::remove_all(at, error);
        if (error) throw FileError(operation, at, error);
        return;
    }
    if (::unlink(at.c_str()) != 0) fail(operation, at, errno);
}

std::optional<std::vector<std::string>> LocalFileAccessGateway::names(const fs::path& in) const {
    Directory directory(in);
    if (!directory.valid()) return std::nullopt;
    auto entries = directory.entries();
    if (!entries) return std::nullopt;
    std::vector<std::string> result;
    result.reserve(entries->size());
    for (auto& entry : *entries) result.push_back(std::move(entry.name));
    return result;
}

std::optional<std::map<std::string, std::uint64_t>> LocalFileAccessGateway::fileSizes(const fs::path& in) const {
    Directory directory(in);
    if (!directory.valid()) return std::nullopt;
    auto entries = directory.entries();
    if (!entries) return std::nullopt;
    // Names that differ only in case share a key; sorting makes the one that wins
    // the same on every run.
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::map<std::string, std::uint64_t> sizes;
    for (const auto& entry : *entries) {
        if (entry.type != DT_REG && entry.type != DT_UNKNOWN) continue;
        struct stat st {};
        if (::fstatat(directory.fd(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        sizes[FileAccessGateway::foldedName(entry.name)] = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    }
    return sizes;
}

} // namespace tessary

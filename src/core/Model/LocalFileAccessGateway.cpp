#include "Model/LocalFileAccessGateway.hpp"

#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/Trash.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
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

// Runs a step of an operation on an item, reporting its failure as the
// operation's on that item.
template <typename Step>
auto asPartOf(const char* operation, const fs::path& item, Step&& step) {
    try {
        return step();
    } catch (const FileError& error) {
        throw FileError(operation, item, error.code());
    }
}

fs::path folderOf(const fs::path& item) {
    const fs::path parent = item.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// A new file under a name of its own in the destination's folder, removed again
// unless it was renamed into place. Each name is handed to beforeMaking before
// a file is made under it; what that throws ends the making.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& folder, const char* operation, const fs::path& item,
                  const std::function<void(const fs::path&)>& beforeMaking = {}) {
        static std::atomic<std::uint64_t> counter{0};
        thread_local std::mt19937_64 random{std::random_device{}()};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::uint64_t token = random() ^ counter.fetch_add(1);
            char name[40];
            std::snprintf(name, sizeof name, ".tessary-%016llx.tmp", static_cast<unsigned long long>(token));
            path_ = folder / name;
            if (beforeMaking) beforeMaking(path_);
            try {
                file_.emplace(FileHandle::createNew(path_, 0666));
                return;
            } catch (const FileError& error) {
                if (error.code() != std::errc::file_exists) fail(operation, item, error.code().value());
            }
        }
        fail(operation, item, EEXIST);
    }
    ~TemporaryFile() {
        if (committed_) return;
        try {
            FileSystemCalls::remove(path_);
        } catch (const FileError&) {
            // The operation's own failure is what the caller hears of; a hidden leftover does no harm.
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] FileHandle& file() noexcept { return *file_; }
    [[nodiscard]] const fs::path& path() const noexcept { return path_; }

    // Syncs and closes the file, renames it over the target and syncs the folder.
    void replace(const fs::path& target, const char* operation) {
        asPartOf(operation, target, [&] {
            file_->sync();
            // close() reports delayed write errors on some file systems, so it is checked.
            file_->close();
            FileSystemCalls::rename(path_, target);
            committed_ = true;
            // A rename is durable only once the folder holding the new name is synced.
            FileSystemCalls::syncFolder(folderOf(target));
        });
    }

private:
    fs::path path_;
    std::optional<FileHandle> file_;
    bool committed_ = false;
};

// Copies the rest of the source into the destination, in the kernel where it
// can, in pieces of at most copyPieceSize bytes, telling onCopied the bytes
// written so far after each piece.
void copyContents(FileHandle& from, FileHandle& to, const fs::path& source, const char* operation,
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
            const ssize_t count = FileSystemCalls::copyFileRange(from.descriptor(), to.descriptor(), pieceSize);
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
        const std::size_t got = asPartOf(operation, source, [&] { return from.readOn(buffer); });
        if (got == 0) return;
        asPartOf(operation, source, [&] { to.writeOn(ByteView(buffer, got)); });
        advance(got);
    }
}

// The entry's own status, a link not followed; absent when it cannot be read.
std::optional<FileStatus> entryStatus(const fs::path& folder, const std::string& name) {
    try {
        return FileSystemCalls::linkStatus(folder / name);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

} // namespace

bool LocalFileAccessGateway::fileExists(const fs::path& at) const {
    try {
        return FileSystemCalls::statusIfPresent(at).has_value();
    } catch (const FileError&) {
        return false;
    }
}

bool LocalFileAccessGateway::isFolder(const fs::path& at) const {
    try {
        const auto status = FileSystemCalls::statusIfPresent(at);
        return status && status->kind == FileKind::folder;
    } catch (const FileError&) {
        return false;
    }
}

Bytes LocalFileAccessGateway::readData(const fs::path& at) const { return FileSystemCalls::readWholeFile(at); }

std::optional<Bytes> LocalFileAccessGateway::readDataLimited(const fs::path& at, std::uint64_t limit) const {
    return FileSystemCalls::readWholeFile(at, limit);
}

void LocalFileAccessGateway::writeDataAtomically(ByteView data, const fs::path& to) const {
    constexpr const char* operation = "save";
    if (!to.has_filename()) fail(operation, to, EISDIR);
    const fs::path folder = folderOf(to);
    asPartOf(operation, to, [&] { FileSystemCalls::makeFolders(folder); });

    const auto existing = [&]() -> std::optional<FileStatus> {
        try {
            return FileSystemCalls::statusIfPresent(to);
        } catch (const FileError&) {
            return std::nullopt;
        }
    }();
    if (existing && existing->kind == FileKind::folder) fail(operation, to, EISDIR);

    TemporaryFile temporary(folder, operation, to);
    asPartOf(operation, to, [&] {
        temporary.file().writeOn(data);
        // A replaced file keeps its permissions; a new one gets the usual ones.
        if (existing && existing->kind == FileKind::regular) temporary.file().setPermissions(existing->permissions);
    });
    temporary.replace(to, operation);
}

void LocalFileAccessGateway::copyFile(const fs::path& from, const fs::path& to) const {
    copyFileCounting(from, to, {});
}

void LocalFileAccessGateway::copyFileCounting(const fs::path& from, const fs::path& to,
                                              const CopyProgress& onCopied) const {
    copyFileObserved(from, to, {.onCopied = onCopied});
}

void LocalFileAccessGateway::copyFileObserved(const fs::path& from, const fs::path& to,
                                              const CopyObserver& observer) const {
    constexpr const char* operation = "copy";
    FileHandle source = asPartOf(operation, from, [&] { return FileHandle::openForReading(from); });
    const FileStatus sourceStatus = asPartOf(operation, from, [&] { return source.status(); });
    if (sourceStatus.kind == FileKind::folder) fail(operation, from, EISDIR);
    if (sourceStatus.kind != FileKind::regular) fail(operation, from, EINVAL);

    if (!to.has_filename()) fail(operation, to, EISDIR);
    const fs::path folder = folderOf(to);
    asPartOf(operation, to, [&] { FileSystemCalls::makeFolders(folder); });

    // Replacing the source with a copy of itself would lose it; a folder is never
    // replaced by a file. Links are followed for both tests.
    const auto destination = [&]() -> std::optional<FileStatus> {
        try {
            return FileSystemCalls::statusIfPresent(to);
        } catch (const FileError&) {
            return std::nullopt;
        }
    }();
    if (destination) {
        if (destination->sameFile(sourceStatus)) {
            throw FileError(operation, to, std::make_error_code(std::errc::invalid_argument),
                            "the destination is the source file itself");
        }
        if (destination->kind == FileKind::folder) fail(operation, to, EISDIR);
    }

    std::function<void(const fs::path&)> beforeMaking;
    if (observer.onStagingNamed) {
        beforeMaking = [&](const fs::path& staging) {
            observer.onStagingNamed({.path = staging, .file = std::nullopt, .source = sourceStatus});
        };
    }
    TemporaryFile temporary(folder, operation, to, beforeMaking);
    if (observer.onStaging) {
        const FileStatus staged = asPartOf(operation, to, [&] { return temporary.file().status(); });
        observer.onStaging({.path = temporary.path(), .file = staged, .source = sourceStatus});
    }
    copyContents(source, temporary.file(), from, operation, observer.onCopied);
    asPartOf(operation, to, [&] {
        // The copy is the user's own new file, made to be written: it keeps the
        // source's permissions, but its owner may always write it.
        temporary.file().setPermissions((sourceStatus.permissions & 0777) | 0200);
        temporary.file().setTimes(sourceStatus.accessed, sourceStatus.modified);
    });
    temporary.replace(to, operation);
}

std::vector<fs::path> LocalFileAccessGateway::subfolders(const fs::path& of) const {
    const auto entries = FileSystemCalls::listFolder(of);
    if (!entries) return {};
    std::vector<fs::path> result;
    for (const auto& entry : *entries) {
        if (entry.name.starts_with('.')) continue;
        bool isFolder = entry.kind == FileKind::folder;
        if (entry.kind == FileKind::unknown) {
            const auto status = entryStatus(of, entry.name);
            if (!status) continue;
            isFolder = status->kind == FileKind::folder;
        }
        if (isFolder) result.push_back(of / entry.name);
    }
    return result;
}

void LocalFileAccessGateway::trashFile(const fs::path& at) const { Trash::moveToTrash(at); }

bool LocalFileAccessGateway::hasTrash(const fs::path& item) const { return Trash::canTrash(item); }

void LocalFileAccessGateway::deleteFile(const fs::path& at) const {
    constexpr const char* operation = "delete";
    const FileStatus status = FileSystemCalls::linkStatus(at, operation);
    if (status.kind == FileKind::folder) {
        std::error_code error;
        fs::remove_all(at, error);
        if (error) throw FileError(operation, at, error);
        return;
    }
    asPartOf(operation, at, [&] { FileSystemCalls::remove(at); });
}

std::optional<std::vector<std::string>> LocalFileAccessGateway::names(const fs::path& in) const {
    auto entries = FileSystemCalls::listFolder(in);
    if (!entries) return std::nullopt;
    std::vector<std::string> result;
    result.reserve(entries->size());
    for (auto& entry : *entries) result.push_back(std::move(entry.name));
    return result;
}

std::optional<std::map<std::string, std::uint64_t>> LocalFileAccessGateway::fileSizes(const fs::path& in) const {
    auto entries = FileSystemCalls::listFolder(in);
    if (!entries) return std::nullopt;
    // Names that differ only in case share a key; sorting makes the one that wins
    // the same on every run.
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::map<std::string, std::uint64_t> sizes;
    for (const auto& entry : *entries) {
        if (entry.kind != FileKind::regular && entry.kind != FileKind::unknown) continue;
        const auto status = entryStatus(in, entry.name);
        if (!status || status->kind != FileKind::regular) continue;
        sizes[FileAccessGateway::foldedName(entry.name)] = status->size;
    }
    return sizes;
}

} // namespace tessary

#include "Platform/FileSystemCalls.hpp"

#include "Platform/FileError.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace tessary::FileSystemCalls {
namespace {

thread_local const Calls* replacedCalls = nullptr;

int callRename(const char* from, const char* to) {
    if (replacedCalls != nullptr && replacedCalls->rename) return replacedCalls->rename(from, to);
    return ::rename(from, to);
}

int callUnlink(const char* path) {
    if (replacedCalls != nullptr && replacedCalls->unlink) return replacedCalls->unlink(path);
    return ::unlink(path);
}

int callFsyncFolder(int descriptor) {
    if (replacedCalls != nullptr && replacedCalls->fsyncFolder) return replacedCalls->fsyncFolder(descriptor);
    return ::fsync(descriptor);
}

ssize_t callCopyFileRange(int from, int to, std::size_t count) {
    if (replacedCalls != nullptr && replacedCalls->copyFileRange) return replacedCalls->copyFileRange(from, to, count);
    return ::copy_file_range(from, nullptr, to, nullptr, count, 0);
}

} // namespace

ScopedCalls::ScopedCalls(Calls calls) : calls_(std::move(calls)), previous_(replacedCalls) { replacedCalls = &calls_; }

ScopedCalls::~ScopedCalls() { replacedCalls = previous_; }

void rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (callRename(from.c_str(), to.c_str()) != 0) throw FileError::fromErrno("rename", from, errno);
}

void remove(const std::filesystem::path& path) {
    while (callUnlink(path.c_str()) != 0) {
        if (errno != EINTR) throw FileError::fromErrno("remove", path, errno);
    }
}

void syncFolder(const std::filesystem::path& folder) {
    int descriptor = -1;
    do {
        descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) throw FileError::fromErrno("open", folder, errno);
    const int result = callFsyncFolder(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (result != 0 && error != EINVAL) throw FileError::fromErrno("sync", folder, error);
}

ssize_t copyFileRange(int from, int to, std::size_t count) { return callCopyFileRange(from, to, count); }

} // namespace tessary::FileSystemCalls

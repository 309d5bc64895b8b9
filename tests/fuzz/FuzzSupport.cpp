/*
 * Backs each harness file with kernel memory refilled in place, so its path stays the same across
 * inputs; failed system calls throw, while a broken promise aborts.
 */
#include "FuzzSupport.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tessary::Fuzz {

MemoryFile::MemoryFile(const char* name) {
    descriptor_ = ::memfd_create(name, MFD_CLOEXEC);
    if (descriptor_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
    // Opening this path starts at byte 0 with its own offset, and works only while the descriptor
    // stays open.
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

MemoryFile::~MemoryFile() { ::close(descriptor_); }

void MemoryFile::replace(ByteView bytes) {
    // Without this, a 3-byte input after a 10-byte one would keep 7 old bytes.
    if (::ftruncate(descriptor_, 0) != 0) throw std::system_error(errno, std::generic_category(), "ftruncate");
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may be short: after 4 of 10 bytes, the next pass writes 6 at offset 4.
        const ssize_t wrote = ::pwrite(descriptor_, bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(done));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "pwrite");
        }
        done += static_cast<std::size_t>(wrote);
    }
}

std::filesystem::path testData(std::string_view name) {
    return std::filesystem::path(TESSARY_TEST_DATA_DIR) / name;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void fail(std::string_view promise, const char* file, int line) {
    // The view need not end in a null byte, so the precision bounds it.
    std::fprintf(stderr, "\nBroken promise at %s:%d: %.*s\n", file, line, static_cast<int>(promise.size()),
                 promise.data());
    std::abort();
}

} // namespace tessary::Fuzz

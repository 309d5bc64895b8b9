#include "support/ScratchFolder.hpp"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tessary::testing {

namespace {

// /dev/shm when it is a writable memory-backed folder with room for a large
// test's files (a container's may hold only 64 MB), else the temporary folder.
std::filesystem::path parentFor(ScratchFolder::Backing backing) {
    if (backing == ScratchFolder::Backing::memory) {
        const char* const shared = "/dev/shm";
        constexpr std::uint64_t roomNeeded = 2ULL << 30;
        struct statfs volume {};
        if (::statfs(shared, &volume) == 0 && volume.f_type == TMPFS_MAGIC &&
            static_cast<std::uint64_t>(volume.f_bavail) * static_cast<std::uint64_t>(volume.f_bsize) >= roomNeeded &&
            ::access(shared, W_OK | X_OK) == 0) {
            return shared;
        }
    }
    return std::filesystem::temp_directory_path();
}

} // namespace

ScratchFolder::ScratchFolder(Backing backing) {
    std::string pattern = (parentFor(backing) / "tessary-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::filesystem::path& relative, std::string_view contents) const {
    return write(relative, ByteView(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
}

std::filesystem::path ScratchFolder::write(const std::filesystem::path& relative, ByteView bytes) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, bytes);
    return file;
}

std::filesystem::path ScratchFolder::folder(const std::filesystem::path& relative) const {
    const auto made = path_ / relative;
    std::filesystem::create_directories(made);
    return made;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, ByteView bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace tessary::testing

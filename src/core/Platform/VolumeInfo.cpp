#include "Platform/VolumeInfo.hpp"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

namespace tessary {
namespace {

// File-system magic numbers of network file systems, as statfs(2) reports them.
constexpr std::array<std::uint64_t, 8> networkMagics{
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x5346414F, // AFS (OpenAFS)
    0x6B414653, // AFS (kernel client)
};

constexpr std::uint64_t fuseMagic = 0x65735546;

// FUSE subtypes of clients that reach their files over a network.
constexpr std::array<std::string_view, 15> networkFuseSubtypes{
    "sshfs", "rclone",    "s3fs",     "gcsfuse",  "goofys",    "curlftpfs", "davfs",      "glusterfs",
    "ceph",  "ceph-fuse", "smbnetfs", "blobfuse", "blobfuse2", "juicefs",   "gvfsd-fuse",
};

// The type field of the mount holding the device, or empty when none matches.
std::string mountTypeOf(dev_t device) {
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(mounts, line)) {
        // "36 35 98:0 /root /mount options [optional fields] - type source super-options"
        const auto first = line.find(' ');
        if (first == std::string::npos) continue;
        const auto second = line.find(' ', first + 1);
        if (second == std::string::npos) continue;
        const auto third = line.find(' ', second + 1);
        if (third == std::string::npos || line.compare(second + 1, third - second - 1, wanted) != 0) continue;
        const auto separator = line.find(" - ", third);
        if (separator == std::string::npos) continue;
        const auto typeStart = separator + 3;
        const auto typeEnd = line.find(' ', typeStart);
        return line.substr(typeStart, typeEnd == std::string::npos ? std::string::npos : typeEnd - typeStart);
    }
    return {};
}

class SystemVolumeInfo final : public VolumeInfo {
public:
    std::optional<bool> isLocal(const std::filesystem::path& path) const override {
        struct statfs fileSystem {};
        if (::statfs(path.c_str(), &fileSystem) != 0) return std::nullopt;
        const auto magic = static_cast<std::uint64_t>(static_cast<std::uint32_t>(fileSystem.f_type));
        std::string mountType;
        if (magic == fuseMagic) {
            struct stat status {};
            if (::stat(path.c_str(), &status) == 0) mountType = mountTypeOf(status.st_dev);
        }
        return isLocalFileSystem(magic, mountType);
    }
};

} // namespace

const VolumeInfo& VolumeInfo::system() {
    // Never destroyed: a reader thread may still ask while the process exits.
    static const SystemVolumeInfo* const instance = new SystemVolumeInfo();
    return *instance;
}

bool VolumeInfo::isLocalFileSystem(std::uint64_t magic, std::string_view mountType) {
    if (std::find(networkMagics.begin(), networkMagics.end(), magic) != networkMagics.end()) return false;
    if (magic != fuseMagic) return true;
    // "fuse.sshfs" or "fuseblk.x": the part after the dot is the client's name.
    const auto dot = mountType.find('.');
    if (dot == std::string_view::npos) return true;
    const std::string_view subtype = mountType.substr(dot + 1);
    return std::find(networkFuseSubtypes.begin(), networkFuseSubtypes.end(), subtype) == networkFuseSubtypes.end();
}

} // namespace tessary

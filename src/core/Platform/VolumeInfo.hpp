#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tessary {

// Whether a file lies on a volume of this computer or on one reached over a
// network. An interface so that tests can play a network volume.
class VolumeInfo {
public:
    virtual ~VolumeInfo() = default;

    // true for a local volume, false for a network one, absent when the file
    // system cannot be asked (the file is gone, say).
    [[nodiscard]] virtual std::optional<bool> isLocal(const std::filesystem::path& path) const = 0;

    // The answer of this computer: statfs(2), and for FUSE mounts the mount's
    // type from /proc/self/mountinfo.
    [[nodiscard]] static const VolumeInfo& system();

    // The rule alone: NFS, SMB/CIFS, 9P, Ceph and AFS are network file systems; a
    // FUSE mount is one when its type ("fuse.sshfs") names a network client; any
    // other or unknown file system counts as local.
    [[nodiscard]] static bool isLocalFileSystem(std::uint64_t magic, std::string_view mountType);
};

} // namespace tessary

/*
 * Checks how file systems are sorted into local and network ones, first from given magic numbers
 * and mount types, then for real paths on this computer. The answer for a path has three states:
 * local, not local, or unknown.
 */
#include "Platform/VolumeInfo.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessary {
namespace {

TEST(VolumeInfo, TellsNetworkFileSystemsByTheirMagic) {
    const struct {
        std::uint64_t magic;
        const char* mountType;
        bool local;
    } cases[] = {
        {0xEF53, "ext4", true},
        {0x9123683E, "btrfs", true},
        {0x01021994, "tmpfs", true},
        {0x12345678, "", true}, // unknown counts as local
        {0x6969, "nfs4", false},
        {0xFF534D42, "cifs", false},
        {0xFE534D42, "smb3", false},
        {0x517B, "smbfs", false},
        {0x01021997, "9p", false},
        {0x00C36400, "ceph", false},
        {0x5346414F, "afs", false},
        {0x6B414653, "afs", false},
        {0x65735546, "fuse.sshfs", false},
        {0x65735546, "fuse.rclone", false},
        {0x65735546, "fuseblk", true},
        {0x65735546, "fuse.gocryptfs", true},
        {0x65735546, "fuse", true},
        {0x65735546, "", true},
    };
    // The rows with 0x65735546 show why the mount type is needed: the same magic is remote as
    // fuse.sshfs and local as fuseblk.
    for (const auto& c : cases) {
        EXPECT_EQ(VolumeInfo::isLocalFileSystem(c.magic, c.mountType), c.local)
            << std::hex << c.magic << " " << c.mountType;
    }
}

TEST(VolumeInfo, AnswersForThisComputer) {
    const VolumeInfo& volumes = VolumeInfo::system();
    // Comparing with true also fails on nullopt, so an unknown answer does not pass as local.
    EXPECT_EQ(volumes.isLocal(std::filesystem::temp_directory_path()), true);
    EXPECT_EQ(volumes.isLocal("/proc/self/status"), true);
    EXPECT_EQ(volumes.isLocal("/no/such/folder/f.mkv"), std::nullopt);
}

} // namespace
} // namespace tessary

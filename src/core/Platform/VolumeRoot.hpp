#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessary {

// The root folder of the mounted volume that holds a file, and where a removable
// drive's folder would be when it is not mounted. An interface so that tests can
// plug and unplug a drive.
class VolumeRoot {
public:
    virtual ~VolumeRoot() = default;

    // The root of the mounted volume holding the existing item, in canonical form
    // (links resolved, no "." or ".."); absent when the item does not exist or
    // the file system cannot be asked.
    [[nodiscard]] virtual std::optional<std::filesystem::path> volumeOf(const std::filesystem::path& item) const = 0;

    // Whether the folder exists and is the root of a mounted volume. "/" always is;
    // an ordinary folder left at a mount point is not.
    [[nodiscard]] bool isMountRoot(const std::filesystem::path& folder) const;

    // This computer's answer: statx(2) with STATX_ATTR_MOUNT_ROOT, and where the
    // kernel does not report that attribute, a change of device between a folder
    // and its parent.
    [[nodiscard]] static const VolumeRoot& system();

    // Where a drive would be mounted for a file at this path, by the usual Linux
    // mount folders: "/media/<user>/<label>" (or "/media/<label>" for a file right
    // inside it), "/run/media/<user>/<label>" and "/mnt/<name>"; "/" for any other
    // path. The folder always lies above the file.
    [[nodiscard]] static std::filesystem::path conventionalMountFolder(std::string_view path);

    // The folders whose entries are mounted drives and shares, by the same usual
    // Linux mount folders: "/media/<user>", "/run/media/<user>" (the user of this
    // process, left out when the user database does not name it) and "/mnt".
    // Whether they exist is not looked at.
    [[nodiscard]] static std::vector<std::filesystem::path> mountFolders();

    // The path with "." and ".." resolved lexically and no trailing separator.
    [[nodiscard]] static std::filesystem::path standardized(const std::filesystem::path& path);
};

} // namespace tessary

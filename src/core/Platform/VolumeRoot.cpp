/*
 * Finds the root of a mounted volume by climbing from an item's canonical path towards "/", asking
 * the system about each folder on the way. The conventional mount folders are instead worked out
 * from path text or the user's name, without looking at the disk.
 */
#include "Platform/VolumeRoot.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

namespace tessary {
namespace {

// mountRoot means something only when mountRootKnown is set; otherwise the device numbers have to
// decide.
struct Status {
    bool mountRootKnown = false;
    bool mountRoot = false;
    std::uint32_t deviceMajor = 0;
    std::uint32_t deviceMinor = 0;
};

std::optional<Status> statusOf(const std::filesystem::path& path) {
    struct statx result {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &result) != 0) return std::nullopt;
    return Status{.mountRootKnown = (result.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0,
                  .mountRoot = (result.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0,
                  .deviceMajor = result.stx_dev_major,
                  .deviceMinor = result.stx_dev_minor};
}

class SystemVolumeRoot final : public VolumeRoot {
public:
    std::optional<std::filesystem::path> volumeOf(const std::filesystem::path& item) const override {
        std::error_code error;
        // Links are resolved first, so that each parent_path below is the folder that really holds
        // the item.
        std::filesystem::path current = std::filesystem::canonical(item, error);
        if (error) return std::nullopt;
        auto here = statusOf(current);
        if (!here) return std::nullopt;
        for (;;) {
            const std::filesystem::path parent = current.parent_path();
            // "/" has nothing above it, so it is the answer when no mount root was met below it,
            // and it ends the loop.
            if (parent == current || current == current.root_path()) return current;
            // The attribute also tells a bind mount of the same device, where comparing device
            // numbers would show no change.
            if (here->mountRootKnown) {
                if (here->mountRoot) return current;
            }
            const auto above = statusOf(parent);
            if (!above) return std::nullopt;
            if (!here->mountRootKnown &&
                (above->deviceMajor != here->deviceMajor || above->deviceMinor != here->deviceMinor)) {
                return current;
            }
            // The parent's status is carried along, so each folder is asked about once.
            current = parent;
            here = above;
        }
    }
};

// Empty parts are dropped, so repeated and trailing slashes do not count: "//media/ann/" gives
// "media" and "ann".
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

} // namespace

// Both sides are standardized so that "/mnt/usb/" equals "/mnt/usb". An ordinary folder gets the
// root of the volume above it, which differs from it.
bool VolumeRoot::isMountRoot(const std::filesystem::path& folder) const {
    const std::filesystem::path wanted = standardized(folder);
    const auto volume = volumeOf(wanted);
    return volume.has_value() && standardized(*volume) == wanted;
}

const VolumeRoot& VolumeRoot::system() {
    static const SystemVolumeRoot instance;
    return instance;
}

std::filesystem::path VolumeRoot::conventionalMountFolder(std::string_view path) {
    const std::vector<std::string> parts = components(path);
    // The folder must hold the file, so it is never the path itself. A drive may
    // also be mounted straight under /media, by its label alone.
    if (parts.size() >= 4 && parts[0] == "media") return std::filesystem::path("/media") / parts[1] / parts[2];
    // "/media/USB/a.jpg" has three parts and gives "/media/USB", while "/media/ann/USB/a.jpg" has
    // four and gave "/media/ann/USB" above.
    if (parts.size() == 3 && parts[0] == "media") return std::filesystem::path("/media") / parts[1];
    if (parts.size() >= 5 && parts[0] == "run" && parts[1] == "media") {
        return std::filesystem::path("/run/media") / parts[2] / parts[3];
    }
    if (parts.size() >= 3 && parts[0] == "mnt") return std::filesystem::path("/mnt") / parts[1];
    return "/";
}

std::vector<std::filesystem::path> VolumeRoot::mountFolders() {
    std::vector<std::filesystem::path> folders;
    // getpwuid_r puts the entry's strings in this buffer, so it must outlive the view of the name
    // taken below.
    std::string buffer(16'384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    const bool named = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
                       found != nullptr && found->pw_name != nullptr;
    const std::string_view user = named ? std::string_view(found->pw_name) : std::string_view();
    // A slash in the name would add a folder level to the paths.
    if (!user.empty() && user.find('/') == std::string_view::npos) {
        folders.push_back(std::filesystem::path("/media") / user);
        folders.push_back(std::filesystem::path("/run/media") / user);
    }
    folders.emplace_back("/mnt");
    return folders;
}

std::filesystem::path VolumeRoot::standardized(const std::filesystem::path& path) {
    // Normalizing keeps a trailing slash ("/mnt/a/." becomes "/mnt/a/"), so it is stripped
    // afterwards, though "/" itself stays.
    std::filesystem::path normal = path.lexically_normal();
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

} // namespace tessary

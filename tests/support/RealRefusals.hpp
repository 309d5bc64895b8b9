#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

// Files, folders and volumes that really refuse a write, made the way a user
// meets them: a read-only file or folder, an immutable or append-only file or
// folder, a read-only or full volume. Some need privileges the machine may not
// give; each says why it cannot be had, for the test to skip with.
namespace tessary::RealRefusals {

// Whether this process runs as root, to whom file modes refuse nothing.
inline bool asRoot() { return ::geteuid() == 0; }

// On this thread only, file modes count as they do for an ordinary user: as
// root the file-system user becomes nobody, which drops the capabilities that
// pass over them until the object goes. Nothing changes for an ordinary user.
class ModesCount {
public:
    ModesCount() {
        if (asRoot()) ::setfsuid(nobody);
    }
    ~ModesCount() {
        if (asRoot()) ::setfsuid(0);
    }
    ModesCount(const ModesCount&) = delete;
    ModesCount& operator=(const ModesCount&) = delete;

    static constexpr uid_t nobody = 65534;
};

// Opens the path to everyone who would pass through it (root's own scratch
// folders are private), so that a refusal comes from the item tested alone.
inline void openToAll(const std::filesystem::path& folder) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
}

// An attribute that makes a file or folder refuse changes whoever asks, root
// included: immutable (chattr +i) or append-only (chattr +a). Cleared again
// when the object goes, so that the scratch folder can be removed.
class Attribute {
public:
    // Absent, with the reason in why, where the system refuses: without the
    // capability (root's), or on a file system without the attribute.
    static std::optional<Attribute> immutable(const std::filesystem::path& item, std::string& why) {
        return make(item, FS_IMMUTABLE_FL, "immutable", why);
    }
    static std::optional<Attribute> appendOnly(const std::filesystem::path& item, std::string& why) {
        return make(item, FS_APPEND_FL, "append-only", why);
    }
    Attribute(Attribute&& other) noexcept : item_(std::move(other.item_)), flag_(other.flag_) { other.item_.clear(); }
    Attribute& operator=(Attribute&& other) noexcept {
        std::swap(item_, other.item_);
        std::swap(flag_, other.flag_);
        return *this;
    }
    ~Attribute() {
        if (!item_.empty()) (void)set(item_, flag_, false);
    }

private:
    Attribute(std::filesystem::path item, int flag) : item_(std::move(item)), flag_(flag) {}

    static std::optional<Attribute> make(const std::filesystem::path& item, int flag, const std::string& name,
                                         std::string& why) {
        if (!set(item, flag, true)) {
            why = "the " + name + " attribute cannot be set here (" + std::string(std::strerror(errno)) + ")";
            return std::nullopt;
        }
        return Attribute(item, flag);
    }

    static bool set(const std::filesystem::path& item, int flag, bool on) {
        const int descriptor = ::open(item.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return false;
        int flags = 0;
        bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | flag) : (flags & ~flag);
            done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return done;
    }

    std::filesystem::path item_;
    int flag_;
};

// A small memory-backed volume mounted over a folder, unmounted when the
// object goes (before the scratch folder holding it is removed).
class Volume {
public:
    // Absent, with the reason in why, where mounting is not allowed (it needs
    // root's capability to administer the system, which containers may withhold).
    static std::optional<Volume> make(const std::filesystem::path& folder, std::uint64_t bytes, std::string& why) {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tessary-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why = "a volume cannot be mounted here (" + std::string(std::strerror(errno)) + ")";
            return std::nullopt;
        }
        return Volume(folder);
    }
    Volume(Volume&& other) noexcept : folder_(std::move(other.folder_)) { other.folder_.clear(); }
    Volume& operator=(Volume&& other) noexcept {
        std::swap(folder_, other.folder_);
        return *this;
    }
    ~Volume() {
        if (!folder_.empty()) (void)::umount2(folder_.c_str(), MNT_DETACH);
    }

    // From now on the volume refuses every write.
    [[nodiscard]] bool makeReadOnly() const {
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    explicit Volume(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::filesystem::path folder_;
};

} // namespace tessary::RealRefusals

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tessary {

// What the system says about this computer, for the feedback mail. Each fact is
// absent when it cannot be read; reading never fails.
struct MachineFacts {
    std::optional<std::string> productName;   // /sys/class/dmi/id/product_name
    std::optional<std::string> cpuModel;      // the first "model name" of /proc/cpuinfo
    std::optional<std::uint64_t> memoryBytes; // physical pages × page size
    std::optional<std::string> osPrettyName;  // PRETTY_NAME of /etc/os-release, else /usr/lib/os-release
    std::optional<std::string> kernelRelease; // /proc/sys/kernel/osrelease

    // Reads the facts from the files under `root` ("/" for the running system; tests
    // give a folder of their own). Memory comes from sysconf only for the real root.
    [[nodiscard]] static MachineFacts read(const std::filesystem::path& root = "/");

    bool operator==(const MachineFacts&) const = default;
};

} // namespace tessary

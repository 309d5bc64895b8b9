#pragma once

#include "Platform/Base64.hpp"
#include "Platform/VolumeRoot.hpp"
#include "SafeWrite/RecoveredJournalSummary.hpp"
#include "SafeWrite/RollbackJournal.hpp"
#include "support/Printers.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

// Helpers of the journal, recovery and write driver tests: files with bytes that
// differ at every position, a journal folder of the test's own, and volumes that
// the test mounts and unmounts.
namespace tessary::JournalTestSupport {

using testing::readFile;
using testing::writeFile;

inline std::string readText(const std::filesystem::path& path) {
    const Bytes bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Bytes that differ from position to position, so a misplaced byte shows.
inline Bytes patterned(std::size_t length, std::uint8_t seed) {
    Bytes bytes(length);
    std::uint32_t state = seed * 2654435761u + 7;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>((state >> 16) | 1); // never 0, so a zeroed byte shows too
    }
    return bytes;
}

// The names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Volumes that the test plugs and unplugs: a folder added here is the root of a
// mounted volume while it exists; every other file lies on "/".
class TestVolumes final : public VolumeRoot {
public:
    void mount(const std::filesystem::path& root) {
        const std::lock_guard guard(lock_);
        roots_.insert(root);
    }
    void unmount(const std::filesystem::path& root) {
        const std::lock_guard guard(lock_);
        roots_.erase(root);
    }

    std::optional<std::filesystem::path> volumeOf(const std::filesystem::path& item) const override {
        std::error_code error;
        if (!std::filesystem::exists(item, error)) return std::nullopt;
        const std::lock_guard guard(lock_);
        for (const auto& root : roots_) {
            const auto relative = VolumeRoot::standardized(item).lexically_relative(root);
            if (!relative.empty() && *relative.begin() != "..") return root;
        }
        return std::filesystem::path("/");
    }

private:
    mutable std::mutex lock_;
    std::set<std::filesystem::path> roots_;
};

} // namespace tessary::JournalTestSupport

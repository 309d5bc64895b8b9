#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// What writing a sidecar plan did, each list in plan order.
struct SidecarWriteReport {
    std::vector<std::filesystem::path> writtenURLs;         // created or replaced
    std::vector<std::filesystem::path> skippedExistingURLs; // someone else's files, left alone
    std::vector<std::filesystem::path> unchangedURLs;       // already held the planned bytes
    std::vector<std::filesystem::path> removedURLs;         // moved to the Trash or deleted
    std::vector<std::filesystem::path> notRemovedURLs;      // the removal failed

    // "2 sidecar files saved; 1 existing file left as it was"; absent when
    // nothing was saved and nothing skipped. Negative counts count as 0.
    [[nodiscard]] static std::optional<std::string> outcomeSummary(std::int64_t written, std::int64_t skipped);
    [[nodiscard]] std::optional<std::string> outcomeSummary() const;

    bool operator==(const SidecarWriteReport&) const = default;
};

} // namespace tessary

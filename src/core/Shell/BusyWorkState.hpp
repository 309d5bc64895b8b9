#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// What is running that must not be cut short, read by the close and quit guard.
struct BusyWorkState {
    bool isSaving = false;
    // The file being written now, when the batch has one.
    std::optional<std::string> currentFileName = std::nullopt;
    // Files of the batch still waiting after the current one; 0 once a stop is asked.
    // A negative count reads as 0 everywhere.
    std::int64_t waitingFileCount = 0;
    // Pictures queued or in flight to Plex, or a Send-to-Plex window sending.
    bool isSendingToPlex = false;

    [[nodiscard]] bool isBusy() const noexcept { return isSaving || isSendingToPlex; }

    bool operator==(const BusyWorkState&) const = default;
};

} // namespace tessary

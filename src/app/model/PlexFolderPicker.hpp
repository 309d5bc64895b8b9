#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tessary {

// What the folder picker of a Plex library's folder on this computer shows.
struct PlexFolderPickerRequest {
    // The confirm button's text.
    std::string prompt;
    std::string message;
    // Where the picker opens; absent: wherever it likes.
    std::optional<std::filesystem::path> startFolder = std::nullopt;

    bool operator==(const PlexFolderPickerRequest&) const = default;
};

// Shows a modal picker of one folder (no files) on the main thread and gives the
// chosen folder, or absent when the user cancelled.
using PlexFolderPicker = std::function<std::optional<std::filesystem::path>(const PlexFolderPickerRequest&)>;

} // namespace tessary

#pragma once

#include "Platform/Base64.hpp"
#include "Sidecars/SidecarKind.hpp"
#include "Tagging/SidecarFileAction.hpp"

#include <filesystem>
#include <string>

namespace tessary {

// One entry of a sidecar plan: where the file lies, what it is, the role the
// preview shows beside it, what writing the plan does to it, and the complete
// bytes to write, ownership mark included. Entries that skip or leave a file
// as it is still hold the bytes that would have been written; removals hold none.
struct PlannedSidecarFile {
    std::filesystem::path url;
    SidecarKind kind;
    std::string roleDescription; // e.g. "Film NFO", "Cast photo (Kodi)"
    SidecarFileAction action;
    Bytes data;

    // The path as text: the entry's identity in lists.
    [[nodiscard]] std::string id() const { return url.native(); }
    [[nodiscard]] std::string fileName() const;
    // The holding folder's name, "/", the file name: "Season 01/Season01.jpg".
    [[nodiscard]] std::string relativeLabel() const;

    bool operator==(const PlannedSidecarFile&) const = default;
};

} // namespace tessary

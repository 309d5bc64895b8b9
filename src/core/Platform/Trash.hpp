#pragma once

#include <filesystem>

// The desktop Trash (the freedesktop.org Trash, through GIO): the home
// Trash for items on the home file system, a ".Trash-<uid>" folder at the top of
// other volumes.
namespace tessary::Trash {

// Moves the item (a folder with its contents) to the Trash of its volume.
// Throws FileError with GIO's reason when it cannot.
void moveToTrash(const std::filesystem::path& item);

// Whether the item could be moved to a Trash: it exists, its folder is writable
// and its volume has (or may get) a Trash. Never throws.
[[nodiscard]] bool canTrash(const std::filesystem::path& item) noexcept;

} // namespace tessary::Trash

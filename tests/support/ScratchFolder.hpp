#pragma once

#include "Platform/Base64.hpp"

#include <filesystem>
#include <string_view>

namespace tessary::testing {

// A new empty folder of its own under the system's temporary folder, removed
// with everything in it when the object goes. The one temporary folder of the
// tests.
class ScratchFolder {
public:
    // Where the folder lives. Tests that write large files ask for memory: on a
    // memory-backed file system (/dev/shm) their writes and syncs cost no disk
    // time; where there is none, the temporary folder serves.
    enum class Backing { temporaryFolder, memory };

    explicit ScratchFolder(Backing backing = Backing::temporaryFolder);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

    // Creates the file (and its folders) holding the text or the bytes; returns its path.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view contents = {}) const;
    std::filesystem::path write(const std::filesystem::path& relative, ByteView bytes) const;
    // Creates the folder chain; returns its path.
    std::filesystem::path folder(const std::filesystem::path& relative) const;

private:
    std::filesystem::path path_;
};

// The bytes of a file; empty when it cannot be read.
[[nodiscard]] Bytes readFile(const std::filesystem::path& path);
// Replaces the file's contents with the bytes; throws when they cannot be written.
void writeFile(const std::filesystem::path& path, ByteView bytes);

} // namespace tessary::testing

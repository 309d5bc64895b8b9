#pragma once

#include "Platform/FileStatus.hpp"
#include "Platform/UUID.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// What the write of a new copy keeps in the journal folder while it runs: the
// hidden file the copy is made in, known by its device and inode, and the
// source it is made from. Recovery takes away that hidden file when the write
// was cut short before it was renamed, and tells of a copy that got its name
// but never its tags. Paths are the file system's bytes, which need not be
// UTF-8; the file then carries them in Base64 beside a readable form.
struct CopyRecord {
    UUID id;
    std::string sourcePath;
    std::string copyPath;    // the name the copy takes once complete
    std::string stagingPath; // the hidden file it is made in
    std::uint64_t stagingDevice = 0;
    std::uint64_t stagingInode = 0;
    // The source as the copy began: a copy left as it was made has its length
    // and modification time.
    std::uint64_t sourceSize = 0;
    FileTime sourceModified;
    // The root of the copy's volume, when it was found.
    std::optional<std::string> volumePath;

    // One JSON object, absent fields left out.
    [[nodiscard]] std::string encoded() const;
    // Reads a record strictly: a missing key, a value of the wrong type, bad
    // Base64 or a bad UUID throw MatroskaError::ioError.
    [[nodiscard]] static CopyRecord decoded(std::string_view text);

    bool operator==(const CopyRecord&) const = default;
};

} // namespace tessary

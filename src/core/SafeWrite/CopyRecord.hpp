#pragma once

#include "Platform/FileStatus.hpp"
#include "Platform/UUID.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// What the write of a new copy keeps in the journal folder while it runs: the
// hidden file the copy is made in, named before it is made and known by its
// device and inode once it is, and the source it is made from. Recovery takes
// away that hidden file when the write was cut short before it was renamed,
// and tells of a copy that got its name but never its tags. Paths are the file
// system's bytes, which need not be UTF-8; the file then carries them in Base64
// beside a readable form.
struct CopyRecord {
    // The hidden file as the system knows it.
    struct StagingFile {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const StagingFile&) const = default;
    };

    UUID id;
    std::string sourcePath;
    std::string copyPath;    // the name the copy takes once complete
    std::string stagingPath; // the hidden file it is made in
    // Absent while the hidden file is only named: the record is on the disk
    // before the file is, so that no moment leaves a file no record tells of.
    // Nothing is copied into the file before its identity is recorded.
    std::optional<StagingFile> stagingFile;
    // The source as the copy began: a copy left as it was made has its length
    // and modification time.
    std::uint64_t sourceSize = 0;
    FileTime sourceModified;
    // The root of the copy's volume, when it was found.
    std::optional<std::string> volumePath;

    // One JSON object, absent fields left out.
    [[nodiscard]] std::string encoded() const;
    // Reads a record strictly: a missing key, a value of the wrong type, bad
    // Base64, a bad UUID, or a device without an inode (or the other way
    // round) throw MatroskaError::ioError.
    [[nodiscard]] static CopyRecord decoded(std::string_view text);

    bool operator==(const CopyRecord&) const = default;
};

} // namespace tessary

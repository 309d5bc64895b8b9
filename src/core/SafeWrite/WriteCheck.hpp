#pragma once

#include "Model/RawValue.hpp"

#include <array>
#include <filesystem>
#include <string_view>

namespace tessary {

class VolumeInfo;

// How a write is proved after the fact.
enum class WriteCheck {
    // wholeFile on a local volume, writtenParts on one that says it is not local.
    automatic,
    // All audio and video data is hashed before the write and again from the disk after it.
    wholeFile,
    // Every written byte is read back from the disk, and up to 1 MiB on both sides
    // of each write is hashed before and after it; the rest is not read.
    writtenParts,
};

[[nodiscard]] std::string_view rawValue(WriteCheck check) noexcept;

template <>
struct CaseList<WriteCheck> {
    static constexpr std::array cases{WriteCheck::automatic, WriteCheck::wholeFile, WriteCheck::writtenParts};
};

// wholeFile or writtenParts. automatic asks the file's volume: only a volume that
// says it is not local gives writtenParts; local or unknown gives wholeFile.
[[nodiscard]] WriteCheck resolved(WriteCheck check, const std::filesystem::path& path);
[[nodiscard]] WriteCheck resolved(WriteCheck check, const std::filesystem::path& path, const VolumeInfo& volumes);

} // namespace tessary

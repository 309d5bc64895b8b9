/*
 * Names the check modes and turns a requested mode into the one a write uses, asking the volume
 * only for automatic.
 */
#include "SafeWrite/WriteCheck.hpp"

#include "Platform/VolumeInfo.hpp"

namespace tessary {

std::string_view rawValue(WriteCheck check) noexcept {
    switch (check) {
    case WriteCheck::automatic: return "automatic";
    case WriteCheck::wholeFile: return "wholeFile";
    case WriteCheck::writtenParts: return "writtenParts";
    }
    return {};
}

WriteCheck resolved(WriteCheck check, const std::filesystem::path& path) {
    return resolved(check, path, VolumeInfo::system());
}

WriteCheck resolved(WriteCheck check, const std::filesystem::path& path, const VolumeInfo& volumes) {
    switch (check) {
    case WriteCheck::wholeFile:
    case WriteCheck::writtenParts: return check;
    // Comparing with false, not negating, keeps an unknown answer apart from a plain no.
    case WriteCheck::automatic: return volumes.isLocal(path) == false ? WriteCheck::writtenParts : WriteCheck::wholeFile;
    }
    // Reached only by a value outside the enumerators, which then gets the whole-file check.
    return WriteCheck::wholeFile;
}

} // namespace tessary

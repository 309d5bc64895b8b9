#pragma once

#include "Model/FileAccessGateway.hpp"
#include "Platform/Base64.hpp"
#include "Plex/PlexSendItem.hpp"
#include "Plex/PlexServerConfig.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The video files of one show's or film's folder on this computer, as the rows
// of a folder send, and the picture each one sends.
namespace tessary::PlexSendList {

// Compared with a file's extension lowercased.
inline constexpr std::array<std::string_view, 5> videoExtensions{"mkv", "mp4", "m4v", "mov", "avi"};

// Every episode and extra below the folder (each sub-folder walked, hidden
// names skipped) that the link maps to the server, with the first picture of
// pictureNames found beside it. Names given a prefix must start with it
// exactly; films are left out. Episodes come first, then extras, each sorted
// by server path the way a file manager orders names, in the locale given as a
// language tag (the root locale when empty). Never fails: a folder that cannot
// be listed gives no rows. Blocks on the gateway's listings.
[[nodiscard]] std::vector<PlexSendItem> items(const std::filesystem::path& in, const PlexFolderLink& link,
                                              const std::optional<std::string>& onlyNamesStartingWith,
                                              const FileAccessGateway& fileManager, std::string_view localeTag = {});

// The picture names to look for beside a video whose name without extension
// is given, in order of preference.
[[nodiscard]] std::vector<std::string> pictureNames(std::string_view stem, PlexSendItem::Kind kind);

// The row's picture rendered as JPEG (quality 0.9) of at most 1920 × 1080, an
// episode's cut to 16:9 only when within 1 % of it; none when there is no
// picture or it cannot be read or rendered. Reads and decodes a file: keep it
// off the GUI thread.
[[nodiscard]] std::optional<Bytes> jpeg(const PlexSendItem& item);

} // namespace tessary::PlexSendList

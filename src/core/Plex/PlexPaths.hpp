#pragma once

#include "Model/FileAccessGateway.hpp"
#include "Platform/FileIdentity.hpp"
#include "Plex/PlexServerConfig.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How paths on this computer map to a Plex Media Server's paths, and the file
// identity every layer shares, under the names the Plex side uses for it.
//
// Paths are compared as text, never through the file system: case-sensitively,
// after cleaning (so canonically equivalent text is equal), and a path lies
// inside a folder only when it begins with the folder followed by "/". A path
// made for this computer keeps the bytes of the linked folder on it.
namespace tessary::PlexPaths {

using FileIdentity::deduplicatingByLexicalPath;
using FileIdentity::lexicalPath;

// The path in NFC with trailing "/" removed while at least two characters
// remain: "/" stays "/", "" stays "". A piece between "/" that is not UTF-8 keeps
// its bytes. Nothing else changes ("." and ".." pieces, doubled "/" inside, spaces).
[[nodiscard]] std::string clean(std::string_view path);

// A file on this computer found inside one of a server's library folders.
struct ServerLocation {
    // The first link, in the server's order, whose folder on this computer holds the file.
    PlexFolderLink link;
    // The file's path on the server.
    std::string path;
    bool operator==(const ServerLocation&) const = default;
};

// The file's path on the server through the first of the server's links that
// holds it; absent when none does.
[[nodiscard]] std::optional<ServerLocation> serverPath(const std::filesystem::path& file, const PlexServerConfig& in);

// The file's path on the server through this link: the link's server folder
// followed by what follows the link's folder on this computer in the file's
// lexical path. Absent when the link has no folder on this computer or the file
// is not inside it (the folder itself is not inside it).
[[nodiscard]] std::optional<std::string> serverPath(const std::filesystem::path& forLocal, const PlexFolderLink& in);

// The same path on this computer: the link's folder on this computer as its
// bytes stand (without trailing "/"), followed by what follows the link's server
// folder in the cleaned path ("." and ".." are kept as they are). Absent when the
// link has no folder on this computer or the path is not inside its server folder.
[[nodiscard]] std::optional<std::string> localPath(std::string_view onServer, const PlexFolderLink& in);

// The folder directly inside the link's server folder that holds the path
// (a show's or a film's folder), as a path on the server. Absent when the path
// is not inside the server folder or lies directly in it.
[[nodiscard]] std::optional<std::string> ownerFolder(std::string_view of, const PlexFolderLink& in);

// A folder name without its brace tags ("{tmdb-348}") and four-digit years in
// parentheses, trimmed of spaces and tabs: "Alien (1979) {tmdb-348}" gives "Alien".
[[nodiscard]] std::string folderTitle(std::string_view name);

// Where a library folder of a server may be on this computer: the cleaned
// folder itself when it is a folder here; otherwise the first folder found by
// putting the last three, two, then one pieces of it under each volume, the
// volumes being the entries of the given roots (the application passes
// VolumeRoot::mountFolders()), pooled and ordered by the code points of their
// paths in NFC. A longer tail on any volume wins over a shorter one. Absent when
// nothing is found; a root that cannot be listed has no volumes. Blocks on the
// gateway's file-system queries.
[[nodiscard]] std::optional<std::string> guessLocalFolder(std::string_view serverFolder,
                                                          const std::vector<std::filesystem::path>& volumesRoots,
                                                          const FileAccessGateway& gateway);

} // namespace tessary::PlexPaths

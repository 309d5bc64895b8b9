#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

// How the whole system decides that two files are the same file.
namespace tessary::FileIdentity {

// The identity key of a file location: its path with empty, "." and ".." pieces
// resolved by text alone (no file system, no symbolic links; ".." at the root
// stays at the root), behind a single leading "/". A relative location is taken
// from the current folder. Letter case counts, and each piece is put in NFC so
// that a precomposed and a decomposed accent compare equal; when two such
// spellings reach two different files, kinship tells them apart. Because of
// that NFC step the key is only for comparing and keying, never for opening a
// file. A piece that is not valid UTF-8 is kept byte for byte, so distinct such
// names stay distinct.
[[nodiscard]] std::string lexicalPath(const std::filesystem::path& path);

// lexicalPath without the NFC step: the location as the file system looks it
// up. Two paths spelled alike name one entry of one folder.
[[nodiscard]] std::string spelledPath(const std::filesystem::path& path);

// Whether the text is an absolute path without an empty, "." or ".." piece: it
// names its folder and item as it stands.
[[nodiscard]] bool isPlainAbsolute(std::string_view text);

// A file as its file system knows it: its device and inode (st_dev, st_ino),
// symbolic links followed. Paths that reach one file through links or bind
// mounts have different lexical paths but the same node. Only as true as the
// moment it was taken: a file replaced since has a new node, and a file
// deleted since may have left its number to a new file (ext4 gives it out
// again at once).
struct FileNode {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileNode&) const = default;
};

// The node a stat(2) or fstatat(2) answer tells.
[[nodiscard]] FileNode nodeOf(const struct stat& status) noexcept;

// The node the path reaches now, links followed (one stat); absent when it
// reaches none or cannot be looked up.
[[nodiscard]] std::optional<FileNode> nodeNow(const std::filesystem::path& path);

// A path with what is known of it: its lexicalPath and its node, absent when unknown.
struct PathFacts {
    const std::filesystem::path& url;
    std::string_view lexicalPath;
    std::optional<FileNode> node;
};

// Whether a known path's node was read just now or is remembered from earlier.
enum class NodeAge { current, remembered };

enum class Kinship {
    different,
    same,
    // Only the node the known path reaches now can tell (then ask again with it, current).
    askNodeNow,
};

// How a path found just now (its node read then) stands to a known path: the
// one rule of when two paths are the same file. Paths spelled alike are. Else
// nodes decide where both are known: a node shared is one file (a link, a bind
// mount), two nodes are two files (two names that differ only in Unicode form
// are two files on most Linux file systems, one on a file system that
// normalises names); where either node is unknown, the lexical paths decide. A
// remembered node is only as true as the moment it was read: the file may have
// been deleted since and its node number given to a new file, or replaced under
// its name; so a match of node or lexical path against it is confirmed by the
// node the known path reaches now (askNodeNow), and so is a path spelled alike
// whose found node is not the remembered one: the caller that holds the known
// file then learns whether that file is still the one at its path (with the
// known path's own text, the found node is what it reaches now: no need to
// look again).
[[nodiscard]] Kinship kinship(const PathFacts& found, const PathFacts& known, NodeAge knownNode);

// The first location of each distinct lexical path, in the given order.
[[nodiscard]] std::vector<std::filesystem::path> deduplicatingByLexicalPath(std::vector<std::filesystem::path> urls);

} // namespace tessary::FileIdentity

#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// How the whole system decides that two files are the same file.
namespace tessary::FileIdentity {

// The identity key of a file location: its path with empty, "." and ".." pieces
// resolved by text alone (no file system, no symbolic links; ".." at the root
// stays at the root), behind a single leading "/". A relative location is taken
// from the current folder. Two locations whose keys are equal are the same file
// (so are two that reach one FileNode): letter case counts, and each piece is
// put in NFC so that a precomposed and a decomposed accent compare equal.
// Because of that NFC step the key is only for comparing and keying, never for
// opening a file. A piece that is not valid UTF-8 is kept byte for byte, so
// distinct such names stay distinct.
[[nodiscard]] std::string lexicalPath(const std::filesystem::path& path);

// Whether the text is an absolute path without an empty, "." or ".." piece: it
// names its folder and item as it stands.
[[nodiscard]] bool isPlainAbsolute(std::string_view text);

// A file as its file system knows it: its device and inode (st_dev, st_ino),
// symbolic links followed. Paths that reach one file through links or bind
// mounts have different lexical paths but the same node. Only as true as the
// moment it was taken: a file replaced since has a new node.
struct FileNode {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileNode&) const = default;
};

// The first location of each distinct lexical path, in the given order.
[[nodiscard]] std::vector<std::filesystem::path> deduplicatingByLexicalPath(std::vector<std::filesystem::path> urls);

} // namespace tessary::FileIdentity

#pragma once

#include "Platform/FileIdentity.hpp"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Which MKV files a set of dropped or chosen files and folders holds.
namespace tessary::MKVFileDiscovery {

// Folders are walked recursively; files whose extension is "mkv" in any letter
// case are kept, hidden ones (a name starting with ".") are not, nor anything in
// a hidden folder. Duplicates (the same lexical path, unless the nodes tell two
// files apart: FileIdentity::kinship) are dropped and the result
// is sorted by lexical path the way a file manager orders names, in the locale
// given as a language tag (the root locale when empty). Looks at names and
// directory listings, and further only at links, entries of no listed type and
// the MKV files kept; never fails: what cannot be used is left out.
[[nodiscard]] std::vector<std::filesystem::path> discoverMKVFiles(const std::vector<std::filesystem::path>& urls,
                                                                  std::string_view localeTag = {});

// A file found, with its lexical path (FileIdentity::lexicalPath), which finding
// it worked out, and its node, looked up as it was found (absent when that failed).
struct FoundMKVFile {
    std::filesystem::path url;
    std::string lexicalPath;
    std::optional<FileIdentity::FileNode> node;
};

// discoverMKVFiles, each file with its lexical path and node, for a caller that
// compares them (a file reached by two paths is found under both). A stop ends
// the walk, and what it found is dropped: a stopped discovery finds nothing.
[[nodiscard]] std::vector<FoundMKVFile> discoverMKVFilesWithLexicalPaths(
    const std::vector<std::filesystem::path>& urls, std::string_view localeTag = {}, std::stop_token stop = {});

} // namespace tessary::MKVFileDiscovery

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Which MKV files a set of dropped or chosen files and folders holds.
namespace tessary::MKVFileDiscovery {

// Folders are walked recursively; files whose extension is "mkv" in any letter
// case are kept, hidden ones (a name starting with ".") are not, nor anything in
// a hidden folder. Duplicates (the same lexical path) are dropped and the result
// is sorted by lexical path the way a file manager orders names, in the locale
// given as a language tag (the root locale when empty). Looks only at names and
// directory listings; never fails: what cannot be used is left out.
[[nodiscard]] std::vector<std::filesystem::path> discoverMKVFiles(const std::vector<std::filesystem::path>& urls,
                                                                  std::string_view localeTag = {});

// A file found, with its lexical path (FileIdentity::lexicalPath), which finding it worked out.
struct FoundMKVFile {
    std::filesystem::path url;
    std::string lexicalPath;
};

// discoverMKVFiles, each file with its lexical path, for a caller that compares them.
[[nodiscard]] std::vector<FoundMKVFile> discoverMKVFilesWithLexicalPaths(
    const std::vector<std::filesystem::path>& urls, std::string_view localeTag = {});

} // namespace tessary::MKVFileDiscovery

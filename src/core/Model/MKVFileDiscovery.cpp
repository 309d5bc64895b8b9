#include "Model/MKVFileDiscovery.hpp"

#include "Platform/FileIdentity.hpp"
#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tessary::MKVFileDiscovery {
namespace {

namespace fs = std::filesystem;

// Full Unicode lower case: the Kelvin sign lower-cases to "k".
bool isMKVExtension(std::string_view extension) {
    // ASCII lower-cases to the same letters either way, without the Unicode tables.
    if (std::ranges::all_of(extension, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return extension.size() == 4 && extension[0] == '.' && (extension[1] | 0x20) == 'm' &&
               (extension[2] | 0x20) == 'k' && (extension[3] | 0x20) == 'v';
    }
    return Text::lowercased(extension) == ".mkv";
}

// A name listed in a folder, already known not to be hidden: its extension runs
// from its last dot, as a path's would.
bool listedNamePasses(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && isMKVExtension(name.substr(dot));
}

// A dropped or chosen location, which may be any path.
bool passesNameTest(const fs::path& path) {
    const std::string name = path.filename().string();
    if (!name.empty() && name.front() == '.') return false;
    return isMKVExtension(path.extension().string());
}

// A path listed, with its node when it could be looked up.
struct ListedFile {
    std::string path;
    std::optional<FileIdentity::FileNode> node;
};

// Depth first, each folder's entries in listing order; hidden items are neither
// listed nor entered, symbolic links to folders are not followed, and a folder
// that cannot be read is passed over (what it listed before failing is kept).
// Listed straight from the directory stream: most entries say their type, so an
// entry costs no further look, and a file kept costs one (its node, beside the
// listing) and a path. A stop ends it at the next entry.
void walk(const std::string& folder, std::vector<ListedFile>& found, const std::stop_token& stop) {
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) return;
    const int folderDescriptor = ::dirfd(directory.get());
    std::string prefix = folder;
    if (!prefix.ends_with('/')) prefix += '/';
    for (;;) {
        if (stop.stop_requested()) return;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) return; // the end, or a failure to read on
        const std::string_view name(entry->d_name);
        // Also passes over "." and "..".
        if (name.empty() || name.front() == '.') continue;
        // What the entry leads to, links followed, once looked up.
        struct stat target {};
        std::optional<bool> looked;
        const auto lookUp = [&] {
            if (!looked) looked = ::fstatat(folderDescriptor, entry->d_name, &target, 0) == 0;
            return *looked;
        };
        switch (entry->d_type) {
        case DT_DIR: walk(prefix + entry->d_name, found, stop); continue;
        case DT_LNK:
            // A folder reached through a link is neither entered nor listed as a file.
            if (lookUp() && S_ISDIR(target.st_mode)) continue;
            break;
        case DT_UNKNOWN:
            if (lookUp() && S_ISDIR(target.st_mode)) {
                struct stat own {};
                const bool link = ::fstatat(folderDescriptor, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                                  S_ISLNK(own.st_mode);
                if (!link) walk(prefix + entry->d_name, found, stop);
                continue;
            }
            break;
        default: break;
        }
        if (!listedNamePasses(name)) continue;
        const bool known = lookUp();
        found.push_back({.path = prefix + entry->d_name,
                         .node = known ? std::optional(FileIdentity::nodeOf(target)) : std::nullopt});
    }
}

} // namespace

std::vector<FoundMKVFile> discoverMKVFilesWithLexicalPaths(const std::vector<fs::path>& urls,
                                                           std::string_view localeTag, std::stop_token stop) {
    std::vector<ListedFile> listed;
    // By spelling: two names that differ only in Unicode form may be two files.
    std::unordered_set<std::string> walked;
    for (const fs::path& url : urls) {
        if (!walked.insert(FileIdentity::spelledPath(url)).second) continue;
        struct stat status {};
        if (::stat(url.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            walk(url.native(), listed, stop);
        } else if (passesNameTest(url)) {
            listed.push_back({.path = url.native(), .node = FileIdentity::nodeOf(status)});
        }
    }
    if (stop.stop_requested()) return {};

    // Each file once, in the collator's order of the lexical paths: a lexical
    // path found again is the same file unless the nodes tell the two apart.
    std::vector<FoundMKVFile> kept;
    kept.reserve(listed.size());
    {
        std::unordered_multimap<std::string_view, std::size_t> seen;
        seen.reserve(listed.size());
        for (ListedFile& entry : listed) {
            FoundMKVFile file{.url = fs::path(std::move(entry.path)), .lexicalPath = {}, .node = entry.node};
            file.lexicalPath = FileIdentity::lexicalPath(file.url);
            const auto [first, last] = seen.equal_range(file.lexicalPath);
            const bool again = std::any_of(first, last, [&](const auto& earlier) {
                const FoundMKVFile& known = kept[earlier.second];
                return FileIdentity::kinship({file.url, file.lexicalPath, file.node},
                                             {known.url, known.lexicalPath, known.node},
                                             FileIdentity::NodeAge::current) == FileIdentity::Kinship::same;
            });
            if (again) continue;
            kept.push_back(std::move(file));
            // A view into kept, reserved in full, so that its strings stay where they are.
            seen.emplace(kept.back().lexicalPath, kept.size() - 1);
        }
    }
    std::vector<std::string_view> paths;
    paths.reserve(kept.size());
    for (const FoundMKVFile& file : kept) paths.emplace_back(file.lexicalPath);

    std::vector<FoundMKVFile> sorted;
    sorted.reserve(kept.size());
    for (const std::size_t position : Locale::StandardCollator(localeTag).stableOrder(paths)) {
        sorted.push_back(std::move(kept[position]));
    }
    return sorted;
}

std::vector<fs::path> discoverMKVFiles(const std::vector<fs::path>& urls, std::string_view localeTag) {
    std::vector<FoundMKVFile> found = discoverMKVFilesWithLexicalPaths(urls, localeTag);
    std::vector<fs::path> paths;
    paths.reserve(found.size());
    for (FoundMKVFile& file : found) paths.push_back(std::move(file.url));
    return paths;
}

} // namespace tessary::MKVFileDiscovery

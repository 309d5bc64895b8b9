#include "Model/MKVFileDiscovery.hpp"

#include "Platform/FileIdentity.hpp"
#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace tessary::MKVFileDiscovery {
namespace {

namespace fs = std::filesystem;

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// Full Unicode lower case: the Kelvin sign lower-cases to "k".
bool passesNameTest(const fs::path& path) {
    if (isHidden(path)) return false;
    const std::string extension = path.extension().string();
    // ASCII lower-cases to the same letters either way, without the Unicode tables.
    if (std::ranges::all_of(extension, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return extension.size() == 4 && extension[0] == '.' && (extension[1] | 0x20) == 'm' &&
               (extension[2] | 0x20) == 'k' && (extension[3] | 0x20) == 'v';
    }
    return Text::lowercased(extension) == ".mkv";
}

// Depth first, each folder's entries in listing order; hidden items are neither
// listed nor entered, symbolic links to folders are not followed, and a folder
// that cannot be read is passed over.
void walk(const fs::path& folder, std::vector<fs::path>& found) {
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) return;
        const fs::directory_entry& entry = *entries;
        if (isHidden(entry.path())) continue;
        std::error_code typeError;
        const bool isFolder = entry.is_directory(typeError) && !entry.is_symlink(typeError);
        if (isFolder) {
            walk(entry.path(), found);
            continue;
        }
        // A folder reached through a link is not listed as a file either.
        if (entry.is_directory(typeError)) continue;
        if (passesNameTest(entry.path())) found.push_back(entry.path());
    }
}

} // namespace

std::vector<fs::path> discoverMKVFiles(const std::vector<fs::path>& urls, std::string_view localeTag) {
    std::vector<fs::path> found;
    for (const fs::path& url : FileIdentity::deduplicatingByLexicalPath(urls)) {
        std::error_code error;
        const fs::file_status status = fs::status(url, error);
        if (error || !fs::exists(status)) continue;
        if (fs::is_directory(status)) {
            walk(url, found);
        } else if (passesNameTest(url)) {
            found.push_back(url);
        }
    }

    // Each file once, by its lexical path, in the collator's order of those paths.
    std::unordered_set<std::string> seen;
    std::vector<std::string_view> paths; // into seen, whose elements stay put
    std::vector<std::size_t> kept;       // where each of them is in found
    paths.reserve(found.size());
    kept.reserve(found.size());
    for (std::size_t index = 0; index < found.size(); ++index) {
        const auto [path, inserted] = seen.insert(FileIdentity::lexicalPath(found[index]));
        if (!inserted) continue;
        paths.emplace_back(*path);
        kept.push_back(index);
    }

    std::vector<fs::path> sorted;
    sorted.reserve(kept.size());
    for (const std::size_t position : Locale::StandardCollator(localeTag).stableOrder(paths)) {
        sorted.push_back(std::move(found[kept[position]]));
    }
    return sorted;
}

} // namespace tessary::MKVFileDiscovery

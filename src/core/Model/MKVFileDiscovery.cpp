#include "Model/MKVFileDiscovery.hpp"

#include "Platform/FileIdentity.hpp"
#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <string>
#include <system_error>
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
    return Text::lowercased(path.extension().string()) == ".mkv";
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

    found = FileIdentity::deduplicatingByLexicalPath(std::move(found));
    std::vector<std::pair<std::string, fs::path>> keyed;
    keyed.reserve(found.size());
    for (auto& url : found) keyed.emplace_back(FileIdentity::lexicalPath(url), std::move(url));
    const Locale::StandardCollator collator(localeTag);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });

    std::vector<fs::path> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
    return sorted;
}

} // namespace tessary::MKVFileDiscovery

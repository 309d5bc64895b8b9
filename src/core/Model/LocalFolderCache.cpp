#include "Model/LocalFolderCache.hpp"

#include "Platform/FileIdentity.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>

namespace tessary {

namespace fs = std::filesystem;

// An item as the cache sees it: the folder to list (resolved by text alone, as
// the key is, but with the names as given so that the folder can be opened), the
// folder's key and the item's own name. The folder is kept as text: a path is
// made of it only when the folder is listed or an item in it handed out.
struct LocalFolderCache::Place {
    std::string folder;
    std::string key;
    std::string name;

    [[nodiscard]] fs::path inFolder(const std::string& listed) const {
        std::string item = folder;
        if (!item.ends_with('/')) item += '/';
        item += listed;
        return fs::path(std::move(item));
    }
};

namespace {

// Exactly the same name: letter case counts, normalisation form does not.
bool sameName(const std::string& listed, const std::string& asked) {
    if (listed == asked) return true;
    return Text::isValidUTF8(listed) && Text::isValidUTF8(asked) && Text::canonicallyEqual(listed, asked);
}

// ASCII is NFC as it stands, so a plain absolute ASCII folder is its own key.
bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

LocalFolderCache::LocalFolderCache(std::shared_ptr<const FileAccessGateway> fileGateway)
    : fileGateway_(std::move(fileGateway)) {}

std::optional<LocalFolderCache::Place> LocalFolderCache::place(const fs::path& path) const {
    std::optional<fs::path> absolute;
    if (path.is_relative()) {
        std::error_code error;
        auto made = fs::absolute(path, error);
        if (!error) absolute = std::move(made);
    }
    // Taken apart as text: every file of a batch passes through here.
    const std::string& text = absolute ? absolute->native() : path.native();
    if (FileIdentity::isPlainAbsolute(text)) {
        // Nothing to resolve: the folder and the name are either side of the last separator.
        const std::size_t slash = text.rfind('/');
        Place result;
        result.name = text.substr(slash + 1);
        result.folder = slash == 0 ? std::string("/") : text.substr(0, slash);
        result.key = isASCII(result.folder) ? result.folder : FileIdentity::lexicalPath(result.folder);
        return result;
    }
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece(text.data() + start, end - start);
        start = end + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!pieces.empty()) pieces.pop_back();
            continue;
        }
        pieces.push_back(piece);
    }
    if (pieces.empty()) return std::nullopt;
    Place result;
    result.name = std::string(pieces.back());
    pieces.pop_back();
    std::string folder;
    for (const auto piece : pieces) {
        folder += '/';
        folder += piece;
    }
    if (folder.empty()) folder = "/";
    result.key = FileIdentity::lexicalPath(folder);
    result.folder = std::move(folder);
    return result;
}

std::shared_ptr<const LocalFolderCache::Listing> LocalFolderCache::listing(const Place& place) {
    {
        const std::lock_guard guard(lock_);
        if (const auto found = listings_.find(place.key); found != listings_.end()) return found->second;
    }
    std::shared_ptr<const Listing> made;
    if (auto names = fileGateway_->names(fs::path(place.folder))) {
        std::sort(names->begin(), names->end());
        auto listing = std::make_shared<Listing>();
        for (auto& name : *names) (*listing)[FileAccessGateway::foldedName(name)].push_back(std::move(name));
        made = std::move(listing);
    }
    const std::lock_guard guard(lock_);
    listings_[place.key] = made;
    return made;
}

bool LocalFolderCache::exists(const fs::path& path) {
    const auto item = place(path);
    if (!item) return fileGateway_->fileExists(path);
    const auto names = listing(*item);
    // A folder that could not be listed is asked about each file directly.
    if (!names) return fileGateway_->fileExists(path);
    return names->contains(FileAccessGateway::foldedName(item->name));
}

std::vector<fs::path> LocalFolderCache::matchingItems(const fs::path& path) {
    const auto item = place(path);
    if (!item) return fileGateway_->fileExists(path) ? std::vector<fs::path>{path} : std::vector<fs::path>{};
    const auto names = listing(*item);
    if (!names) return fileGateway_->fileExists(path) ? std::vector<fs::path>{path} : std::vector<fs::path>{};
    const auto found = names->find(FileAccessGateway::foldedName(item->name));
    if (found == names->end()) return {};
    if (found->second.size() == 1) return {item->inFolder(found->second.front())};

    std::vector<std::string> ordered = found->second;
    std::stable_partition(ordered.begin(), ordered.end(),
                          [&](const std::string& listed) { return sameName(listed, item->name); });
    std::vector<fs::path> result;
    result.reserve(ordered.size());
    for (const auto& listed : ordered) result.push_back(item->inFolder(listed));
    return result;
}

std::optional<fs::path> LocalFolderCache::listedItem(const fs::path& path) {
    auto matches = matchingItems(path);
    if (matches.empty()) return std::nullopt;
    if (matches.size() == 1) return std::move(matches.front());
    const auto item = place(path);
    if (item && sameName(matches.front().filename().native(), item->name)) return std::move(matches.front());
    return std::nullopt;
}

std::shared_ptr<const void> LocalFolderCache::storedValue(const std::string& key, std::type_index type) {
    const std::lock_guard guard(lock_);
    const auto found = values_.find(key);
    if (found == values_.end() || found->second.type != type) return nullptr;
    return found->second.value;
}

void LocalFolderCache::storeValue(const std::string& key, std::type_index type, std::shared_ptr<const void> value) {
    const std::lock_guard guard(lock_);
    values_.insert_or_assign(key, StoredValue{type, std::move(value)});
}

} // namespace tessary

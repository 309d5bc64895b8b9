#pragma once

#include "Model/FileAccessGateway.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tessary {

// Folder listings and memoised answers shared by the work on one batch of files,
// so that each folder is listed once and each question asked of it answered once.
// Entries are never refreshed: the cache lives as long as its batch. It may be
// used from several threads; its lock is held only around the dictionaries, never
// while a folder is listed or a value computed, so two threads may do the same
// work and the later result is kept.
class LocalFolderCache final {
public:
    explicit LocalFolderCache(std::shared_ptr<const FileAccessGateway> fileGateway);
    LocalFolderCache(const LocalFolderCache&) = delete;
    LocalFolderCache& operator=(const LocalFolderCache&) = delete;

    [[nodiscard]] const FileAccessGateway& fileGateway() const noexcept { return *fileGateway_; }

    // Whether an item of the URL's name is in its folder, regardless of case.
    [[nodiscard]] bool exists(const std::filesystem::path& path);

    // The items in the URL's folder whose names equal the URL's name regardless
    // of case, under the names the folder actually holds: the one of exactly the
    // asked name first, then the others in byte order. Names that differ only in
    // case are different files, so there may be several.
    [[nodiscard]] std::vector<std::filesystem::path> matchingItems(const std::filesystem::path& path);
    // The one item to read, replace or remove for the URL: the item of exactly
    // that name, else the only one matching regardless of case; absent when there
    // is none, or when several match and none exactly.
    [[nodiscard]] std::optional<std::filesystem::path> listedItem(const std::filesystem::path& path);

    // The value memoised under the key, computing and storing it on first use. A
    // stored value of another type counts as missing and is replaced.
    template <typename T>
    [[nodiscard]] T value(const std::string& key, const std::function<T()>& compute) {
        if (auto stored = storedValue(key, typeid(T))) return *static_cast<const T*>(stored.get());
        auto made = std::make_shared<const T>(compute());
        storeValue(key, typeid(T), made);
        return *made;
    }

private:
    // Folded name → the names the folder holds that fold to it, in byte order.
    using Listing = std::unordered_map<std::string, std::vector<std::string>>;
    struct StoredValue {
        std::type_index type;
        std::shared_ptr<const void> value;
    };
    struct Place;

    [[nodiscard]] std::optional<Place> place(const std::filesystem::path& path) const;
    // The folder's listing, listing it on first use; absent when it cannot be listed.
    [[nodiscard]] std::shared_ptr<const Listing> listing(const Place& place);
    [[nodiscard]] std::shared_ptr<const void> storedValue(const std::string& key, std::type_index type);
    void storeValue(const std::string& key, std::type_index type, std::shared_ptr<const void> value);

    const std::shared_ptr<const FileAccessGateway> fileGateway_;
    std::mutex lock_;
    // An entry holding no listing records a folder that could not be listed.
    std::unordered_map<std::string, std::shared_ptr<const Listing>> listings_;
    std::unordered_map<std::string, StoredValue> values_;
};

} // namespace tessary

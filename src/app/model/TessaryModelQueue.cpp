// The queue as the windows show it, and taking files out of it.
#include "model/TessaryModel.hpp"

#include "model/FileIntake.hpp"
#include "model/SharedMatroskaFile.hpp"
#include "model/SystemLocale.hpp"

#include "Platform/Locale.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace tessary {

std::optional<QueuedFileItem> TessaryModel::selectedItem() const {
    if (selectedID_) {
        if (const QueuedFileItem* found = queue_->find(*selectedID_)) {
            return *found;
        }
    }
    if (items_.empty()) {
        return std::nullopt;
    }
    return items_.front();
}

std::vector<QueuedFileItem> TessaryModel::readyItems() const {
    std::vector<QueuedFileItem> ready;
    std::ranges::copy_if(items_, std::back_inserter(ready),
                         [](const QueuedFileItem& item) { return item.status == QueuedFileStatus::ready; });
    return ready;
}

std::vector<FileGroup> TessaryModel::groupedItems() const {
    // Keys compare by code point (the UTF-8 bytes of NFC text); a group's title
    // comes from the first item met with its key.
    struct Group {
        std::string title;
        std::vector<std::size_t> members;
    };
    std::map<std::string, Group> groups;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        auto [entry, inserted] = groups.try_emplace(items_[index].groupKey());
        if (inserted) {
            entry->second.title = items_[index].groupDisplayTitle();
        }
        entry->second.members.push_back(index);
    }
    std::vector<int> ranks(items_.size());
    std::vector<std::string> names(items_.size());
    for (std::size_t index = 0; index < items_.size(); ++index) {
        ranks[index] = items_[index].kindRank();
        names[index] = items_[index].url.filename().string();
    }
    std::vector<FileGroup> result;
    result.reserve(groups.size());
    for (auto& [key, group] : groups) {
        std::ranges::stable_sort(group.members, [&](std::size_t a, std::size_t b) {
            if (ranks[a] != ranks[b]) {
                return ranks[a] < ranks[b];
            }
            // A file manager's order of names in the user's locale: numbers by
            // value, letter case only breaking ties. Made when two names are first
            // compared: an empty or one-file queue (the first window) needs none.
            return SystemLocale::fileNameCollator().compare(names[a], names[b]) < 0;
        });
        FileGroup sorted{.id = key, .title = std::move(group.title), .items = {}};
        sorted.items.reserve(group.members.size());
        for (const std::size_t index : group.members) {
            sorted.items.push_back(&items_[index]);
        }
        result.push_back(std::move(sorted));
    }
    return result;
}

void TessaryModel::removeItem(UUID id) {
    if (const QueuedFileItem* found = queue_->find(id)) {
        intake_->leaveOut(*found);
    }
    // Work under way for the file finds no item when it ends and is dropped.
    queue_->remove(id);
    forgetPreviews({id});
    if (selectedID_ == id) {
        setSelectedID(items_.empty() ? std::nullopt : std::optional(items_.front().id));
    }
}

void TessaryModel::replaceItems(std::vector<std::pair<UUID, QueuedFileItem>> files) {
    std::optional<UUID> selected;
    for (const auto& [id, file] : files) {
        if (selectedID_ == id) selected = file.id;
    }
    std::vector<QueuedFileItem> left = queue_->replace(std::move(files));
    if (left.empty()) return;
    std::vector<UUID> gone;
    gone.reserve(left.size());
    for (const QueuedFileItem& old : left) gone.push_back(old.id);
    forgetPreviews(gone);
    // The structures read and the pictures of the files that left are the workers' to free.
    freeOffMainThread(std::move(left));
    if (selected && queue_->find(*selected) != nullptr) setSelectedID(*selected);
}

void TessaryModel::forgetPreviews(const std::vector<UUID>& ids) {
    bool forgot = false;
    for (const UUID& id : ids) {
        if (const auto preview = previews_.find(id); preview != previews_.end()) {
            freeOffMainThread(std::move(preview->second));
            previews_.erase(preview);
            forgot = true;
        }
    }
    if (forgot) emit previewsChanged();
}

void TessaryModel::clearQueue() {
    if (isWritingBatch_) {
        return;
    }
    // A cleared list stays empty: files of drops still joining it, or still
    // being found, do not arrive later.
    intake_->clear();
    setItems({});
    if (!previews_.empty()) {
        freeOffMainThread(std::exchange(previews_, {}));
        emit previewsChanged();
    }
    setSelectedID(std::nullopt);
    setLookupProblem(std::nullopt);
}

void TessaryModel::clearFinished() { setFinished({}); }

} // namespace tessary

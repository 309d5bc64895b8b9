#include "presenters/main/FileListState.hpp"


#include "model/SystemLocale.hpp"
#include "model/TessarySettings.hpp"

#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <string_view>

namespace tessary {

using design::Token;

StatusVisuals statusVisuals(QueuedFileStatus status, const MatchStatus& match) {
    switch (status) {
    case QueuedFileStatus::reading:
        return {{Token::text4}, "Reading…", {Token::text3}, {Token::track}};
    case QueuedFileStatus::writing:
        return {{Token::accentText}, "Saving…", {Token::blueChipFg}, {Token::blueChipBg}};
    case QueuedFileStatus::finished:
        return {{Token::ok}, "Saved", {Token::ok}, {Token::okBg}};
    case QueuedFileStatus::failed:
        return {{Token::bad}, "Stopped", {Token::bad}, {Token::delBg}};
    case QueuedFileStatus::ready:
        break;
    }
    if (match.isMatched()) return {{Token::okDot}, "Matched", {Token::ok}, {Token::okBg}};
    if (match.isCheckMatch()) return {{Token::warnDot}, "Check match", {Token::warnText}, {Token::warnBg}};
    if (match.isNeedsMatch()) return {{Token::bad}, "Needs match", {Token::bad}, {Token::delBg}};
    if (match.isExtra()) return {{Token::tag}, "Extra", {Token::tag}, {Token::tagBg}};
    if (match.isLookingUp()) return {{Token::accentText}, "Looking up…", {Token::blueChipFg}, {Token::blueChipBg}};
    return {{Token::text4}, "Not looked up", {Token::text3}, {Token::track}};
}

RowColours rowColours(bool selected, QueuedFileStatus status, const MatchStatus& match) {
    if (selected) return {{Token::navOn}, {Token::line}};
    if (status == QueuedFileStatus::failed) return {{Token::delBg, 0.35}, {Token::badLine}};
    if (match.isCheckMatch()) return {{Token::warnRow}, {Token::warnLine}};
    return {{Token::window, 0.55}, {Token::rowLine}};
}

ColourRef summaryColour(QueuedFileStatus status, const MatchStatus& match) {
    switch (status) {
    case QueuedFileStatus::writing:
        return {Token::text3};
    case QueuedFileStatus::finished:
        return {Token::ok};
    case QueuedFileStatus::failed:
        return {Token::bad};
    case QueuedFileStatus::reading:
    case QueuedFileStatus::ready:
        break;
    }
    if (match.isNeedsMatch()) return {Token::bad};
    if (match.isCheckMatch()) return {Token::warnText};
    return {Token::text3};
}

FileRowState fileRowState(const QueuedFileItem& item, bool selected, const TagWriteOptions& options,
                          std::string sectionID) {
    // Names whose bytes are not UTF-8 still show, with the odd bytes replaced.
    std::string name = Text::nfc(item.url.filename().string());
    const bool writing = item.status == QueuedFileStatus::writing;
    return {.id = item.id,
            .name = name,
            .summary = item.oneLineSummary(options),
            .selected = selected,
            .status = statusVisuals(item.status, item.matchStatus),
            .colours = rowColours(selected, item.status, item.matchStatus),
            .summaryColour = summaryColour(item.status, item.matchStatus),
            .progress = writing ? std::optional(item.writeProgress) : std::nullopt,
            .removable = !writing,
            .removeAccessibleName = "Remove " + name + " from list",
            .sectionID = std::move(sectionID),
            .kindRank = item.kindRank()};
}

const QueuedFileItem* shownFile(const std::vector<QueuedFileItem>& items, const std::optional<UUID>& selectedID) {
    if (selectedID) {
        if (const auto found = std::ranges::find(items, *selectedID, &QueuedFileItem::id); found != items.end()) {
            return &*found;
        }
    }
    return items.empty() ? nullptr : &items.front();
}

std::vector<FileSectionState> fileSections(const std::vector<FileGroup>& groups, const std::optional<UUID>& selectedID,
                                           const TagWriteOptions& options) {
    std::vector<FileSectionState> sections;
    sections.reserve(groups.size());
    for (const auto& group : groups) {
        FileSectionState& section = sections.emplace_back(FileSectionState{.id = group.id, .title = group.title});
        section.rows.reserve(group.items.size());
        for (const QueuedFileItem* item : group.items) {
            section.rows.push_back(fileRowState(*item, selectedID == item->id, options, group.id));
        }
    }
    return sections;
}

FileListRows::Entry& FileListRows::entryFor(const QueuedFileItem& item, bool selected, bool* moved) {
    auto [found, inserted] = entries_.try_emplace(item.id);
    Entry& entry = found->second;
    // Revision 0 is a file no model has told of: it is never taken as seen.
    if (!inserted && item.revision != 0 && entry.revision == item.revision && entry.selected == selected) {
        return entry;
    }
    FileRowState row = fileRowState(item, selected, *options_, item.groupKey());
    std::string title = item.groupDisplayTitle();
    std::string fileName = item.url.filename().string();
    *moved = inserted || entry.row.sectionID != row.sectionID || entry.row.kindRank != row.kindRank ||
             entry.sectionTitle != title || entry.fileName != fileName;
    if (inserted || entry.fileName != fileName) {
        entry.sortKey = SystemLocale::fileNameCollator().sortKey(fileName);
        entry.fileName = std::move(fileName);
    }
    entry.revision = item.revision;
    entry.selected = selected;
    entry.row = std::move(row);
    entry.sectionTitle = std::move(title);
    rebuilt_.push_back(item.id);
    return entry;
}

const std::vector<FileSectionState>& FileListRows::update(const std::vector<QueuedFileItem>& items,
                                                          const std::optional<UUID>& selectedID,
                                                          const TagWriteOptions& options) {
    // After an updateOne that could not place its row, this update finishes that change.
    if (!std::exchange(finishing_, false)) rebuilt_.clear();
    if (options_ != options) {
        // The options reach every summary.
        entries_.clear();
        options_ = options;
        regroupPending_ = true;
    }
    ++generation_;
    bool regroup = std::exchange(regroupPending_, false) || items.size() != order_.size();
    std::vector<Entry*> queue;
    queue.reserve(items.size());
    std::vector<const Entry*> changed;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const QueuedFileItem& item = items[index];
        const std::size_t before = rebuilt_.size();
        bool moved = false;
        Entry& entry = entryFor(item, selectedID == item.id, &moved);
        entry.seen = generation_;
        queue.push_back(&entry);
        regroup = regroup || moved || order_[index] != item.id;
        if (rebuilt_.size() != before) changed.push_back(&entry);
    }
    if (!regroup) {
        // Every file where it was: the changed rows are put in their places.
        for (const Entry* entry : changed) sections_[entry->section].rows[entry->place] = entry->row;
        return sections_;
    }
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.seen != generation_; });
    order_.clear();
    order_.reserve(items.size());
    for (const auto& item : items) order_.push_back(item.id);

    // As groupedItems(): sections by key in byte order, each titled by its first
    // file in the queue, files by rank and then name, in queue order when alike.
    struct Group {
        std::string_view title;
        std::vector<Entry*> members;
    };
    std::map<std::string_view, Group> groups;
    for (Entry* entry : queue) {
        auto [group, inserted] = groups.try_emplace(entry->row.sectionID);
        if (inserted) group->second.title = entry->sectionTitle;
        group->second.members.push_back(entry);
    }
    sections_.clear();
    sections_.reserve(groups.size());
    for (auto& [key, group] : groups) {
        std::ranges::stable_sort(group.members, [](const Entry* a, const Entry* b) {
            if (a->row.kindRank != b->row.kindRank) return a->row.kindRank < b->row.kindRank;
            return a->sortKey < b->sortKey;
        });
        FileSectionState& section =
            sections_.emplace_back(FileSectionState{.id = std::string(key), .title = std::string(group.title)});
        section.rows.reserve(group.members.size());
        for (Entry* entry : group.members) {
            entry->section = sections_.size() - 1;
            entry->place = section.rows.size();
            section.rows.push_back(entry->row);
        }
    }
    return sections_;
}

const FileRowState* FileListRows::updateOne(const QueuedFileItem& item, bool selected, const TagWriteOptions& options) {
    rebuilt_.clear();
    finishing_ = false;
    const auto found = entries_.find(item.id);
    if (found == entries_.end() || options_ != options || regroupPending_) return nullptr;
    bool moved = false;
    Entry& entry = entryFor(item, selected, &moved);
    if (moved) {
        // Kept, but only update() can place it.
        regroupPending_ = true;
        finishing_ = true;
        return nullptr;
    }
    if (!rebuilt_.empty()) sections_[entry.section].rows[entry.place] = entry.row;
    return &entry.row;
}

QueueHeaderState queueHeaderState(std::int64_t itemCount, bool isWritingBatch,
                                  const design::GroupedFormatter& counts) {
    return {.countText = counts.countText(itemCount), .clearShown = !isWritingBatch};
}

std::optional<BatchCardState> batchCardState(bool isWritingBatch, const std::string& statusText,
                                             const std::string& detailText, double progress) {
    if (!isWritingBatch) return std::nullopt;
    return BatchCardState{.headline = statusText,
                          .detail = detailText.empty() ? std::nullopt : std::optional(detailText),
                          .progress = progress};
}

std::vector<FinishedRowState> finishedRows(std::span<const FinishedTagRecord> finished,
                                           std::optional<std::size_t> limit) {
    std::vector<FinishedRowState> rows;
    for (const auto& record : finished) {
        if (limit && rows.size() >= *limit) break;
        std::string name = Text::nfc(record.fileName);
        rows.push_back({.id = record.id,
                        .fileName = name,
                        .summary = record.summary,
                        .outputURL = record.outputURL,
                        .revealAccessibleName = "Show " + name + " in file manager"});
    }
    return rows;
}

std::vector<SettingSummaryRow> settingSummaryRows(const TessarySettings& settings) {
    return {{"Writing", settings.writingSummary()},
            {"Saving", settings.saveMode() == SaveMode::newCopy ? "Save as a new copy" : "Safe in-place update"},
            {"Sidecars", settings.overwriteExistingSidecars() ? "Replace existing sidecars"
                                                              : "Leave existing sidecars untouched"}};
}

} // namespace tessary

#include "presenters/main/FileListState.hpp"

#include "presenters/main/CountText.hpp"

#include "model/TessarySettings.hpp"

#include "Platform/Text.hpp"

namespace tessary {

StatusVisuals statusVisuals(QueuedFileStatus status, const MatchStatus& match) {
    switch (status) {
    case QueuedFileStatus::reading:
        return {{"text4"}, "Reading…", {"text3"}, {"track"}};
    case QueuedFileStatus::writing:
        return {{"accentText"}, "Saving…", {"blueChipFg"}, {"blueChipBg"}};
    case QueuedFileStatus::finished:
        return {{"ok"}, "Saved", {"ok"}, {"okBg"}};
    case QueuedFileStatus::failed:
        return {{"bad"}, "Stopped", {"bad"}, {"delBg"}};
    case QueuedFileStatus::ready:
        break;
    }
    if (match.isMatched()) return {{"okDot"}, "Matched", {"ok"}, {"okBg"}};
    if (match.isCheckMatch()) return {{"warnDot"}, "Check match", {"warnText"}, {"warnBg"}};
    if (match.isNeedsMatch()) return {{"bad"}, "Needs match", {"bad"}, {"delBg"}};
    if (match.isExtra()) return {{"tag"}, "Extra", {"tag"}, {"tagBg"}};
    if (match.isLookingUp()) return {{"accentText"}, "Looking up…", {"blueChipFg"}, {"blueChipBg"}};
    return {{"text4"}, "Not looked up", {"text3"}, {"track"}};
}

RowColours rowColours(bool selected, QueuedFileStatus status, const MatchStatus& match) {
    if (selected) return {{"navOn"}, {"line"}};
    if (status == QueuedFileStatus::failed) return {{"delBg", 0.35}, {"badLine"}};
    if (match.isCheckMatch()) return {{"warnRow"}, {"warnLine"}};
    return {{"window", 0.55}, {"rowLine"}};
}

ColourRef summaryColour(QueuedFileStatus status, const MatchStatus& match) {
    switch (status) {
    case QueuedFileStatus::writing:
        return {"text3"};
    case QueuedFileStatus::finished:
        return {"ok"};
    case QueuedFileStatus::failed:
        return {"bad"};
    case QueuedFileStatus::reading:
    case QueuedFileStatus::ready:
        break;
    }
    if (match.isNeedsMatch()) return {"bad"};
    if (match.isCheckMatch()) return {"warnText"};
    return {"text3"};
}

FileRowState fileRowState(const QueuedFileItem& item, bool selected, const TagWriteOptions& options) {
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
            .removeAccessibleName = "Remove " + name + " from list"};
}

std::vector<FileSectionState> fileSections(const std::vector<FileGroup>& groups, const std::optional<UUID>& selectedID,
                                           const TagWriteOptions& options) {
    std::vector<FileSectionState> sections;
    sections.reserve(groups.size());
    for (const auto& group : groups) {
        FileSectionState& section = sections.emplace_back(FileSectionState{.id = group.id, .title = group.title});
        section.rows.reserve(group.items.size());
        for (const QueuedFileItem* item : group.items) {
            section.rows.push_back(fileRowState(*item, selectedID == item->id, options));
        }
    }
    return sections;
}

QueueHeaderState queueHeaderState(std::int64_t itemCount, bool isWritingBatch) {
    return {.countText = countText(itemCount), .clearShown = !isWritingBatch};
}

std::optional<BatchCardState> batchCardState(bool isWritingBatch, const std::string& statusText,
                                             const std::string& detailText, double progress) {
    if (!isWritingBatch) return std::nullopt;
    return BatchCardState{.headline = statusText,
                          .detail = detailText.empty() ? std::nullopt : std::optional(detailText),
                          .progress = progress};
}

std::vector<FinishedRowState> finishedRows(const std::vector<FinishedTagRecord>& finished,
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

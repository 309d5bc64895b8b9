/*
 * Maps queued files, finished records, batch progress and settings to plain comparable values for
 * the main window. fileSections walks the groups and has fileRowState build each row, which in
 * turn asks statusVisuals, rowColours and summaryColour with the same status and match. Those
 * three rank their inputs differently, so a change to one does not carry over to the others.
 * Colours are palette tokens, and no function keeps state.
 */
#include "presenters/main/FileListState.hpp"


#include "model/TessarySettings.hpp"

#include "Platform/Text.hpp"

#include <algorithm>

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
        // Only a ready file goes on to the match tests; each other status has already returned.
        // The first test that holds wins, and the last return covers a match that passes none of
        // them.
        break;
    }
    if (match.isMatched()) return {{Token::okDot}, "Matched", {Token::ok}, {Token::okBg}};
    if (match.isCheckMatch()) return {{Token::warnDot}, "Check match", {Token::warnText}, {Token::warnBg}};
    if (match.isNeedsMatch()) return {{Token::bad}, "Needs match", {Token::bad}, {Token::delBg}};
    if (match.isExtra()) return {{Token::tag}, "Extra", {Token::tag}, {Token::tagBg}};
    if (match.isLookingUp()) return {{Token::accentText}, "Looking up…", {Token::blueChipFg}, {Token::blueChipBg}};
    return {{Token::text4}, "Not looked up", {Token::text3}, {Token::track}};
}

// Selection outranks failure, and failure outranks a doubtful match. A selected failed row
// therefore has the selection fill, and its pill still says "Stopped". The match is tested without
// regard to the status, so a file being written keeps the warning fill if its match needs
// checking.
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
    // Reading falls through to the match tests here, unlike in statusVisuals, so a file still
    // being read can already have a warning or error colour on its summary.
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
    // One flag decides both fields, so a row has either a progress bar or a remove button, never
    // both.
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

// The result points into items and is valid only as long as that element stays in place. An ID
// that is no longer queued is treated like no selection and gives the first file.
const QueuedFileItem* shownFile(const QueuedFiles& items, const std::optional<UUID>& selectedID) {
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
        // The reference is used only until the next section is added, and the reserve above keeps
        // the sections from moving while the list grows.
        FileSectionState& section = sections.emplace_back(FileSectionState{.id = group.id, .title = group.title});
        section.rows.reserve(group.items.size());
        for (const QueuedFileItem* item : group.items) {
            // An absent selectedID equals no item's ID, so no row is marked, although shownFile
            // would still give the first file.
            section.rows.push_back(fileRowState(*item, selectedID == item->id, options, group.id));
        }
    }
    return sections;
}

QueueHeaderState queueHeaderState(std::int64_t itemCount, bool isWritingBatch,
                                  const design::GroupedFormatter& counts) {
    return {.countText = counts.countText(itemCount), .clearShown = !isWritingBatch};
}

std::optional<BatchCardState> batchCardState(bool isWritingBatch, const std::string& statusText,
                                             const std::string& detailText, double progress) {
    // Leftover status text or progress from an earlier batch is ignored once no batch is writing.
    if (!isWritingBatch) return std::nullopt;
    return BatchCardState{.headline = statusText,
                          .detail = detailText.empty() ? std::nullopt : std::optional(detailText),
                          .progress = progress};
}

std::vector<FinishedRowState> finishedRows(std::span<const FinishedTagRecord> finished,
                                           std::optional<std::size_t> limit) {
    std::vector<FinishedRowState> rows;
    for (const auto& record : finished) {
        // Tested before a record is added, so a limit of 0 gives no rows. Records keep the order
        // of the input, which means the caller must pass them newest first and the limit drops
        // those at the end.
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

// The rows appear in this order. Only newCopy is tested for the save mode, so any other mode reads
// as an in-place update.
std::vector<SettingSummaryRow> settingSummaryRows(const TessarySettings& settings) {
    return {{"Writing", settings.writingSummary()},
            {"Saving", settings.saveMode() == SaveMode::newCopy ? "Save as a new copy" : "Safe in-place update"},
            {"Sidecars", settings.overwriteExistingSidecars() ? "Replace existing sidecars"
                                                              : "Leave existing sidecars untouched"}};
}

} // namespace tessary

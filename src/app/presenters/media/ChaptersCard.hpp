#pragma once

#include "model/ChapterList.hpp"
#include "model/EditableChapterRow.hpp"
#include "model/QueuedFileItem.hpp"

#include "Chapters/ChapterImporter.hpp"
#include "Model/ChapterImport.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
class TessaryModel;
}

namespace tessary::ChaptersCard {

inline constexpr const char* cardTitle = "Chapters";
inline constexpr const char* nestedProblem =
    "This file has nested chapters (chapters inside chapters), so Tessary leaves its chapters alone.";
inline constexpr const char* clearImportText = "Don't use this chapter file";
inline constexpr const char* importTooltip = "Import a chapter file\u2026";
inline constexpr const char* importAccessibleName = "Import a chapter file";
inline constexpr const char* tidyAccessibleName = "Tidy generic chapter names";
inline constexpr const char* replaceLabel = "Replace the file's chapters with these";
inline constexpr const char* skipBadgeTooltip = "Flagged for players to offer a skip";
inline constexpr const char* skipBadgeAccessibleName = "Skippable chapter";
// The list of chapters as one control, and the key that puts the current row's name back.
inline constexpr const char* listAccessibleName = "Chapters";
inline constexpr const char* revertKeyText = "Ctrl+Z";
// What a row's two actions do, as assistive technology describes them.
inline constexpr const char* renameActionDescription = "Opens the chapter's name for typing";
inline constexpr const char* currentActionDescription = "Makes this the current chapter";

// The extensions, lower case, of chapter files the card takes by drop.
[[nodiscard]] bool isChapterFileExtension(const std::string& extensionWithoutDot);

[[nodiscard]] std::string trailingNote(std::int64_t fileChapterCount, std::size_t rowCount, bool readOnly,
                                       std::int64_t editedCount);
// pendingName/pendingCount: the pending chapter file, when there is one.
[[nodiscard]] std::string statusText(bool readOnly, const std::optional<ChapterImport>& pending,
                                     std::int64_t editedCount, std::int64_t fileChapterCount);
[[nodiscard]] std::string tidyTooltip(std::size_t tidyCount);

// "1.2": one decimal, whatever the locale.
[[nodiscard]] std::string secondsText(std::int64_t milliseconds);

// The fit section of a pending chapter file.
struct FitView {
    std::vector<std::string> notes;
    bool replaceShown = false;
    bool replaceChecked = false;
    std::vector<std::string> warnings;
    bool operator==(const FitView&) const = default;
};
[[nodiscard]] FitView fitView(const ChapterImportReport& report, const ChapterImport& pending);

// One chapter row, made when the list shows it.
struct RowView {
    std::int64_t id;
    std::string accessibleName; // "Chapter <number> name": the name field's
    std::string clock;
    std::string readOnlyName;
    std::string fieldText;
    std::string placeholder;
    bool handEdited;
    bool accentBorder; // hand-edited or changed by the chapter file
    bool skipBadge;
    std::string changeMarkTooltip;
    std::string changeMarkAccessibleName;
    std::string revertTooltip;
    std::string revertAccessibleName;
    bool operator==(const RowView&) const = default;
};
[[nodiscard]] RowView rowView(const EditableChapterRow& row);
// What a screen reader says of a row besides "Chapter <number> name": the name
// shown (the placeholder for an empty field), the start time, the change mark and
// how to put the name back, the skip badge; " · " between.
[[nodiscard]] std::string rowAccessibleDescription(const RowView& row, bool readOnly);

// The whole card.
struct CardView {
    std::string trailingNote;
    std::string statusText;
    bool readOnly;
    bool busy; // no edits: the file is being read, or its read failed (takesEdits)
    bool tidyShown;
    std::string tidyTooltip;
    bool clearImportShown;
    bool importShown;
    std::optional<std::string> problem;
    std::optional<FitView> fit;
    bool anyEdited; // every row has change-mark and revert slots
    // The rows, made one at a time (rowView of chapters->row(index, the file's
    // typed names)), so a change costs the rows shown, not the chapters held.
    std::shared_ptr<const ChapterList> chapters;
    std::size_t rowCount;
    bool acceptsDrops;
    bool operator==(const CardView&) const = default;
};
[[nodiscard]] CardView cardView(const TessaryModel& model, const QueuedFileItem& item);

} // namespace tessary::ChaptersCard

#pragma once

#include "presenters/main/ColourRef.hpp"

#include "presenters/design/Formatting.hpp"

#include "model/QueuedFileItem.hpp"

#include "Model/TagWriteOptions.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessary {

class TessarySettings;

// The status dot and pill of one queued file.
struct StatusVisuals {
    ColourRef dot;
    std::string pillText;
    ColourRef pillFg;
    ColourRef pillBg;

    bool operator==(const StatusVisuals&) const = default;
};

// Decided by the status first; the match state counts only for a ready file.
[[nodiscard]] StatusVisuals statusVisuals(QueuedFileStatus status, const MatchStatus& match);

struct RowColours {
    ColourRef fill;
    ColourRef line;

    bool operator==(const RowColours&) const = default;
};

[[nodiscard]] RowColours rowColours(bool selected, QueuedFileStatus status, const MatchStatus& match);
[[nodiscard]] ColourRef summaryColour(QueuedFileStatus status, const MatchStatus& match);

// One row of the file list.
struct FileRowState {
    UUID id;
    std::string name; // the file's name as the user reads it
    std::string summary;
    bool selected = false;
    StatusVisuals status;
    RowColours colours;
    ColourRef summaryColour;
    // The write's own bar, only while the file is being written.
    std::optional<double> progress;
    // No remove button while the file is being written.
    bool removable = true;
    std::string removeAccessibleName;
    // Where the row stands: its section's key and its rank inside the section.
    std::string sectionID;
    int kindRank = 0;

    bool operator==(const FileRowState&) const = default;
};

[[nodiscard]] FileRowState fileRowState(const QueuedFileItem& item, bool selected, const TagWriteOptions& options,
                                        std::string sectionID);

// The file the inspector shows: the selected one, else the first queued; none
// for an empty queue. Copies nothing.
[[nodiscard]] const QueuedFileItem* shownFile(const QueuedFiles& items,
                                              const std::optional<UUID>& selectedID);

// One section of the list: a film or a TV season.
struct FileSectionState {
    std::string id;
    std::string title;
    std::vector<FileRowState> rows;

    bool operator==(const FileSectionState&) const = default;
};

[[nodiscard]] std::vector<FileSectionState> fileSections(const std::vector<FileGroup>& groups,
                                                         const std::optional<UUID>& selectedID,
                                                         const TagWriteOptions& options);

// The queue header: "Files to save", the count and, unless a batch writes, "Clear".
struct QueueHeaderState {
    std::string countText;
    bool clearShown = true;

    bool operator==(const QueueHeaderState&) const = default;
};

[[nodiscard]] QueueHeaderState queueHeaderState(std::int64_t itemCount, bool isWritingBatch,
                                               const design::GroupedFormatter& counts = design::groupedFormatter());

// The batch card, shown while a batch writes.
struct BatchCardState {
    std::string headline;
    // Absent, not empty, when the batch has no current step to tell.
    std::optional<std::string> detail;
    double progress = 0;

    bool operator==(const BatchCardState&) const = default;
};

[[nodiscard]] std::optional<BatchCardState> batchCardState(bool isWritingBatch, const std::string& statusText,
                                                           const std::string& detailText, double progress);

// One record of the recently saved list.
struct FinishedRowState {
    UUID id;
    std::string fileName;
    std::string summary;
    std::filesystem::path outputURL;
    std::string revealAccessibleName;

    bool operator==(const FinishedRowState&) const = default;
};

// The records shown, newest first; all of them when limit is absent.
[[nodiscard]] std::vector<FinishedRowState> finishedRows(std::span<const FinishedTagRecord> finished,
                                                         std::optional<std::size_t> limit);

// "Your settings": the label and value of each summary row.
struct SettingSummaryRow {
    std::string label;
    std::string value;

    bool operator==(const SettingSummaryRow&) const = default;
};

[[nodiscard]] std::vector<SettingSummaryRow> settingSummaryRows(const TessarySettings& settings);

} // namespace tessary

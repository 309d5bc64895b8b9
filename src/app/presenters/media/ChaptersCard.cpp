/*
 * Turns a file's chapters, the user's typed names and a pending chapter file into the texts and
 * flags the chapters card shows. cardView gathers the counts once from the model's chapter list
 * and passes them to trailingNote, statusText and tidyTooltip, then adds fitView's result when a
 * chapter file is pending and the model has a report on it. Rows are not built there: rowView
 * makes one from an editable row, and rowAccessibleDescription words that result for a screen
 * reader. Nested chapters make the card read-only, which overrides the edit, import and tidy
 * states throughout.
 */
#include "presenters/media/ChaptersCard.hpp"

#include "model/TessaryModel.hpp"
#include "model/UnreadFile.hpp"

#include "Skip/SkipChapterPlanner.hpp"

#include <algorithm>
#include <charconv>

namespace tessary::ChaptersCard {

namespace {
const char* const renamedTail = " \u2014 written to the file when you save.";
}

// The argument comes without its dot: "TXT" matches, ".txt" does not.
bool isChapterFileExtension(const std::string& extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower == "txt" || lower == "xml" || lower == "chapters";
}

// Both counts must be zero for "None in the file": with a pending list of five for a file without
// chapters, rowCount is 5 and the note starts "0 in the file". Twelve chapters with three edited
// read "12 in the file · 3 edited"; when read-only, the edited count is left out.
std::string trailingNote(std::int64_t fileChapterCount, std::size_t rowCount, bool readOnly,
                         std::int64_t editedCount) {
    if (fileChapterCount == 0 && rowCount == 0) {
        return "None in the file";
    }
    const std::string count = std::to_string(fileChapterCount) + " in the file";
    if (readOnly) {
        return count + " \u00B7 read-only";
    }
    if (editedCount == 0) {
        return count;
    }
    return count + " \u00B7 " + std::to_string(editedCount) + " edited";
}

// The order of the checks is the order of importance: read-only hides the rest, and a pending
// chapter file comes before the renamed count, which then moves to the end of its line. The last
// two texts are reached only with nothing pending and nothing edited.
std::string statusText(bool readOnly, const std::optional<ChapterImport>& pending, std::int64_t editedCount,
                       std::int64_t fileChapterCount) {
    if (readOnly) {
        return nestedProblem;
    }
    if (pending) {
        std::string text = "From " + pending->sourceFileName + ": " + std::to_string(pending->chapters.size()) +
                           " chapters";
        if (editedCount >= 1) {
            text += " \u00B7 " + std::to_string(editedCount) + " edited";
        }
        return text;
    }
    if (editedCount == 1) {
        return std::string("1 chapter renamed") + renamedTail;
    }
    if (editedCount >= 2) {
        return std::to_string(editedCount) + " chapters renamed" + renamedTail;
    }
    if (fileChapterCount > 0) {
        return "Edit chapter names below, or drop a chapter file here.";
    }
    return "This file has no chapters. Drop a chapter file here to add some.";
}

std::string tidyTooltip(std::size_t tidyCount) {
    const std::string names = tidyCount == 1 ? "1 generic name" : std::to_string(tidyCount) + " generic names";
    return "Tidy " + names + " (\u201CChapter 01\u201D, a time) to Chapter 1, Chapter 2\u2026; real titles stay";
}

std::string secondsText(std::int64_t milliseconds) {
    char text[64];
    // The largest 64-bit value gives 16 digits before the point, so 64 characters always hold the
    // text and the error code needs no check. 1234 gives "1.2".
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(milliseconds) / 1000.0,
                                      std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

// Each outcome of the report gets its own first note, and the report's warnings are passed on in
// all cases. The replace choice is offered only when chapters don't line up; otherwise
// replaceShown and replaceChecked keep their false defaults.
FitView fitView(const ChapterImportReport& report, const ChapterImport& pending) {
    FitView view;
    const auto importCount = static_cast<std::int64_t>(pending.chapters.size());
    using Fit = ChapterImportReport::Fit;
    if (const auto* matches = std::get_if<Fit::Matches>(&report.fit.value)) {
        view.notes.push_back("Lines up with the file's chapters (within " + secondsText(matches->maxDifferenceMs) +
                             " s): Save puts the names on, and the file's times stay.");
        // With 12 chapters in the file and 10 in the list, the note counts the 2 that are left
        // over. A list that covers the whole file gets no such note.
        if (matches->fileChapters > importCount) {
            view.notes.push_back(std::to_string(matches->fileChapters - importCount) +
                                 " of the file's chapters aren't in the list and keep their names.");
        }
    } else if (const auto* unmatched = std::get_if<Fit::DoesNotLineUp>(&report.fit.value)) {
        view.notes.push_back(std::to_string(unmatched->unmatched) + " of the " + std::to_string(importCount) +
                             " don't line up with the file's chapters (more than 2 s apart), so their names "
                             "can't simply go on.");
        view.replaceShown = true;
        // The check mark reflects the mode stored with the pending import, so it survives each
        // rebuild of the view.
        view.replaceChecked = pending.mode == ChapterImportMode::replace;
    } else {
        view.notes.push_back("The file has no chapters, so Save adds these with their own times.");
    }
    view.warnings = report.warnings;
    return view;
}

// An empty baseline name means the chapter had no name to show: the read-only text becomes
// "Chapter 3", and the revert tooltip leaves out the quoted old name. fieldText stays empty in an
// empty field, where the placeholder shows instead. The border marks typed and imported changes
// alike, while handEdited stands for typed ones alone.
RowView rowView(const EditableChapterRow& row) {
    const std::string number = std::to_string(row.number);
    return RowView{
        .id = row.id,
        .accessibleName = "Chapter " + number + " name",
        .clock = SkipChapterPlanner::clock(row.startNs),
        .readOnlyName = row.baselineName.empty() ? "Chapter " + number : row.baselineName,
        .fieldText = row.currentText,
        .placeholder = "Chapter " + number,
        .handEdited = row.isHandEdited,
        .accentBorder = row.isHandEdited || row.isImportedChange,
        .skipBadge = row.skipType.has_value(),
        .changeMarkTooltip = "Changed \u2014 will be saved as \u201C" + row.effectiveName + "\u201D",
        .changeMarkAccessibleName = "Chapter " + number + " name changed",
        .revertTooltip = row.baselineName.empty()
                             ? "Put chapter " + number + " name back"
                             : "Put chapter " + number + " name back to \u201C" + row.baselineName + "\u201D",
        .revertAccessibleName = "Revert chapter " + number + " name",
    };
}

std::string rowAccessibleDescription(const RowView& row, bool readOnly) {
    // All three choices are fields of row, so the reference binds to one of them and no copy is
    // made. An empty field is read out as its placeholder, for example "Chapter 3".
    const std::string& name = readOnly ? row.readOnlyName : row.fieldText.empty() ? row.placeholder : row.fieldText;
    std::string text = name + " \u00B7 " + row.clock;
    // A name changed by the chapter file alone gets no change mark or revert hint here, as
    // handEdited is false for it.
    if (!readOnly && row.handEdited) {
        text += " \u00B7 " + row.changeMarkAccessibleName + " \u00B7 " + row.revertAccessibleName + ": " + revertKeyText;
    }
    if (row.skipBadge) text += std::string(" \u00B7 ") + skipBadgeAccessibleName;
    return text;
}

CardView cardView(const TessaryModel& model, const QueuedFileItem& item) {
    // One look-up of the file's chapters; the counts walk the typed names only.
    auto chapters = model.chapterList(item);
    const bool readOnly = chapters->hasNestedChapters();
    const bool busy = !takesEdits(item);
    const std::int64_t edited = chapters->handEditedCount(item.chapterNameEdits);
    // This counts the chapters of the file as parsed, and is 0 while there is no parsed file.
    // rowCount below counts the list's rows and can differ from it.
    const std::int64_t fileCount = item.parsedMKV ? item.parsedMKV->chapters.count : 0;
    // Zero for a read-only list, which leaves the tidy button hidden and its tooltip empty.
    const std::size_t tidyCount = readOnly ? 0 : chapters->tidyCount(item.chapterNameEdits);
    // Taken before the view is built, because chapters is moved into the view there and must not
    // be read afterwards.
    const std::size_t rowCount = chapters->size();

    CardView view{
        .trailingNote = trailingNote(fileCount, rowCount, readOnly, edited),
        .statusText = statusText(readOnly, item.chapterImport, edited, fileCount),
        .readOnly = readOnly,
        .busy = busy,
        .tidyShown = !readOnly && tidyCount > 0,
        .tidyTooltip = tidyCount > 0 ? tidyTooltip(tidyCount) : std::string(),
        .clearImportShown = !readOnly && item.chapterImport.has_value(),
        .importShown = !readOnly,
        .problem = model.chapterImportProblem(),
        .fit = std::nullopt,
        .anyEdited = edited > 0,
        .chapters = std::move(chapters),
        .rowCount = rowCount,
        .acceptsDrops = !readOnly && !busy,
    };
    if (!readOnly && item.chapterImport) {
        // The model may have no report for a pending file; fit then stays empty while the button
        // that clears the import is still shown.
        if (const auto report = model.chapterImportReport(item)) {
            view.fit = fitView(*report, *item.chapterImport);
        }
    }
    return view;
}

} // namespace tessary::ChaptersCard

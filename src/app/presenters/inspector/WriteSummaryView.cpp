/*
 * Turns a write preview into the text, badges and colour names of the summary card.
 * writeSummaryView drives it: it asks one builder for each of the three columns, and the builders
 * assemble their lines through the small helpers at the top. Sidecar images first pass through
 * artworkPreviewRows, which merges two lists into one, and planned files take their badge from
 * actionBadge. Nothing is kept between calls, so the same preview and flags give the same view.
 */
#include "presenters/inspector/WriteSummaryView.hpp"

#include "presenters/ViewText.hpp"

namespace tessary {
namespace {

// These caps bound the lines listed, not the counts: what goes beyond them is summed up in one
// closing "+N more" line.
constexpr std::size_t shownChapterRenames = 4;
constexpr std::size_t shownPictureRows = 7;

SummaryLine keyValue(std::string label, std::string value) {
    return {.style = SummaryLine::Style::keyValue, .text = std::move(label), .value = std::move(value),
            .elidesMiddle = true};
}

SummaryLine note(std::string text, bool wraps = false) {
    return {.style = SummaryLine::Style::note, .text = std::move(text), .wraps = wraps};
}

SummaryLine smallNote(std::string text) {
    return {.style = SummaryLine::Style::smallNote, .text = std::move(text)};
}

// The badge word is copied into the line, but its two colours stay string views. That holds
// because actionBadge hands out string literals, which outlive every line.
SummaryLine plannedFile(std::string label, SidecarFileAction action, std::string help) {
    const ActionBadge badge = actionBadge(action);
    return {.style = SummaryLine::Style::plannedFile,
            .text = std::move(label),
            .badgeWord = std::string(badge.word),
            .badgeForeground = badge.foreground,
            .badgeBackground = badge.background,
            .help = std::move(help),
            .elidesMiddle = true};
}

// The separator goes in once some text exists, so a list of one gets none and an empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += separator;
        text += name;
    }
    return text;
}

SummaryColumn embeddedColumn(const EmbeddedWritePreview& embedded) {
    SummaryColumn column{.title = "In the MKV file"};
    const auto& renames = embedded.renamedChapters;
    // "On" wins even when chapters are renamed too. "Chapters" means that embedding is off and the
    // renames alone are to be written.
    column.count = embedded.enabled ? "On" : (!renames.empty() ? "Chapters" : "Off");
    if (embedded.enabled) {
        column.lines.push_back(keyValue("Structure", embedded.structureSummary));
        std::string title;
        // A before and after pair is shown only when there was a non-empty title and it differs. A
        // missing, empty or equal old title shows just the new one, or "(none)" when that is
        // empty.
        if (embedded.fileTitleBefore && !embedded.fileTitleBefore->empty() &&
            *embedded.fileTitleBefore != embedded.fileTitleAfter) {
            title = ViewText::changedValue(*embedded.fileTitleBefore, embedded.fileTitleAfter);
        } else {
            title = embedded.fileTitleAfter.empty() ? "(none)" : embedded.fileTitleAfter;
        }
        column.lines.push_back(keyValue("File title", title));
        std::string attachments = "None";
        // With attachments already in the file the value compares counts, so 2 before and 3 after
        // read "2 → 3", and removing both reads "2 → 0". With none before, the new names are
        // listed instead, and "None" stays when both lists are empty.
        if (!embedded.attachmentNamesBefore.empty()) {
            attachments = std::to_string(embedded.attachmentNamesBefore.size()) + " \u2192 " +
                          std::to_string(embedded.attachmentNamesAfter.size());
        } else if (!embedded.attachmentNamesAfter.empty()) {
            attachments = joined(embedded.attachmentNamesAfter, ", ");
        }
        column.lines.push_back(keyValue("Attachments", attachments));
        if (!embedded.attachmentNamesAfter.empty()) {
            SummaryLine names = smallNote(joined(embedded.attachmentNamesAfter, " \u2192 "));
            names.wraps = true;
            names.maximumLines = 2;
            column.lines.push_back(std::move(names));
        }
        if (embedded.noEpisodeStillNote) {
            // SummaryLine starts with maximumLines at 1, so each line built to wrap sets its own
            // value as well.
            SummaryLine still = smallNote(*embedded.noEpisodeStillNote);
            still.wraps = true;
            still.maximumLines = 0;
            column.lines.push_back(std::move(still));
        }
    } else if (!renames.empty()) {
        // Renames are still listed below, so this note limits itself to tags and artwork instead
        // of calling the whole column off.
        column.lines.push_back(smallNote("Tags and artwork off in Settings."));
    } else {
        column.lines.push_back(note("Turned off in Settings."));
    }
    // Stands outside the enabled test because chapter renames are reported whether or not
    // embedding is on.
    if (!renames.empty()) {
        column.lines.push_back(
            keyValue("Chapters", renames.size() == 1 ? "1 renamed" : std::to_string(renames.size()) + " renamed"));
        // Six renames give four lines here and then "+2 more renamed chapters"; exactly four give
        // no closing line.
        for (std::size_t i = 0; i < renames.size() && i < shownChapterRenames; ++i) {
            const auto& rename = renames[i];
            // Without an old title there is nothing to compare, so the chapter's label introduces
            // the new one: label "Chapter 3" and title "Finale" give Chapter 3: “Finale”.
            SummaryLine line = smallNote(rename.before && !rename.before->empty()
                                             ? ViewText::changedValue(*rename.before, rename.after)
                                             : rename.label + ": \u201C" + rename.after + "\u201D");
            line.elidesMiddle = true;
            column.lines.push_back(std::move(line));
        }
        if (renames.size() > shownChapterRenames) {
            column.lines.push_back(
                smallNote("+" + std::to_string(renames.size() - shownChapterRenames) + " more renamed chapters"));
        }
    }
    return column;
}

// A reason for writing no NFO takes precedence over the file list, and "None" is left for an empty
// list without a reason. The count is the size of the file list in all three cases.
SummaryColumn nfoColumn(const TagWritePreview& preview) {
    SummaryColumn column{.title = "NFO files", .count = std::to_string(preview.nfoFiles.size())};
    if (preview.noNFOReason) {
        SummaryLine reason = note(*preview.noNFOReason, true);
        reason.maximumLines = 0;
        column.lines.push_back(std::move(reason));
    } else if (!preview.nfoFiles.empty()) {
        for (const auto& file : preview.nfoFiles) {
            column.lines.push_back(plannedFile(file.fileName(), file.action, file.roleDescription));
        }
    } else {
        column.lines.push_back(note("None"));
    }
    return column;
}

// The setting is tested before the rows, so the hint to choose artwork appears only when sidecar
// images are on and none is planned. The count comes from all rows, including those cut from the
// list.
SummaryColumn picturesColumn(const TagWritePreview& preview, bool writeSidecarArtwork) {
    const auto rows = artworkPreviewRows(preview);
    SummaryColumn column{.title = "Sidecar images", .count = std::to_string(rows.size())};
    if (!writeSidecarArtwork) {
        column.lines.push_back(note("Turned off in Settings."));
    } else if (!rows.empty()) {
        for (std::size_t i = 0; i < rows.size() && i < shownPictureRows; ++i) {
            column.lines.push_back(plannedFile(rows[i].label, rows[i].action, rows[i].roleDescription));
        }
        if (rows.size() > shownPictureRows) {
            column.lines.push_back(
                smallNote("+" + std::to_string(rows.size() - shownPictureRows) + " more image files"));
        }
    } else {
        SummaryLine hint = note("Choose artwork above to save sidecar images.", true);
        hint.maximumLines = 0;
        column.lines.push_back(std::move(hint));
    }
    return column;
}

} // namespace

// The colours are palette token names, not colour values. Skip and Same share the muted pair,
// while Replace, Remove and Delete share the warning pair because they touch a file that exists.
ActionBadge actionBadge(SidecarFileAction action) noexcept {
    switch (action) {
    case SidecarFileAction::create: return {"New", "insFg", "insBg"};
    case SidecarFileAction::replace: return {"Replace", "warnText", "warnBg"};
    case SidecarFileAction::skipExisting: return {"Skip", "text3", "track"};
    case SidecarFileAction::unchanged: return {"Same", "text3", "track"};
    case SidecarFileAction::remove: return {"Remove", "warnText", "warnBg"};
    case SidecarFileAction::deleteFile: return {"Delete", "warnText", "warnBg"};
    }
    // The switch has no default, so compilers can warn when an enumerator is added without a case.
    // A value outside the enumeration ends here and reads as "New".
    return {"New", "insFg", "insBg"};
}

std::vector<ArtworkPreviewRow> artworkPreviewRows(const TagWritePreview& preview) {
    std::vector<ArtworkPreviewRow> rows;
    rows.reserve(preview.artworkFiles.size() + preview.fetchedCastPhotos.size());
    for (const auto& file : preview.artworkFiles) {
        // Only the direct parent folder counts: "/m/.actors/a.jpg" has the parent "/m/.actors",
        // whose last part matches, while "/m/.actors/x/a.jpg" does not match. Fetched cast photos
        // below take the relative label without this test.
        const bool inActors = file.url.parent_path().filename() == ".actors";
        rows.push_back({.id = file.url.string(),
                        .label = inActors ? file.relativeLabel() : file.fileName(),
                        .action = file.action,
                        .roleDescription = file.roleDescription});
    }
    for (const auto& photo : preview.fetchedCastPhotos) {
        rows.push_back({.id = photo.url.string(),
                        .label = photo.relativeLabel(),
                        .action = photo.action,
                        .roleDescription = photo.roleDescription});
    }
    return rows;
}

WriteSummaryView writeSummaryView(const TagWritePreview* preview, bool expanded, bool writeSidecarArtwork) {
    WriteSummaryView view;
    // The default view has waiting set and three empty columns, so a null preview needs no further
    // handling.
    if (preview == nullptr) return view;
    view.waiting = false;
    view.chipText = preview->summaryChipText();
    view.expanded = expanded;
    view.toggleSymbol = expanded ? "chevron.down" : "chevron.right";
    view.toggleHelp = expanded ? "Collapse summary" : "Expand summary";
    // The order is fixed by position in the array: embedded, NFO, images. They are built even when
    // the card is collapsed, since expanded changes only the flag, symbol and help.
    view.columns = {embeddedColumn(preview->embedded), nfoColumn(*preview),
                    picturesColumn(*preview, writeSidecarArtwork)};
    view.footnote = preview->embedded.preservedItemsNote;
    return view;
}

} // namespace tessary

#pragma once

#include "Tagging/SidecarFileAction.hpp"
#include "Tagging/TagWritePreview.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// One row of the "Sidecar images" column: a planned picture or a cast photo.
struct ArtworkPreviewRow {
    std::string id; // the file's path
    std::string label;
    SidecarFileAction action = SidecarFileAction::create;
    std::string roleDescription;

    bool operator==(const ArtworkPreviewRow&) const = default;
};
// The planned pictures, then the cast photos; ".actors" pictures keep their folder.
[[nodiscard]] std::vector<ArtworkPreviewRow> artworkPreviewRows(const TagWritePreview& preview);

// One line of a column.
struct SummaryLine {
    enum class Style {
        keyValue,   // label and value
        note,       // 11 pt caption, wrapping
        smallNote,  // 10.5 pt caption
        plannedFile // label and an action badge, the role as hover help
    };
    Style style = Style::note;
    std::string text; // the label, or the note
    std::string value;
    // Planned file lines: the badge's word and colours (tokens) and the hover help.
    std::string badgeWord;
    std::string_view badgeForeground;
    std::string_view badgeBackground;
    std::string help;
    bool wraps = false;         // grows to as many lines as it needs
    bool elidesMiddle = false;  // one line, shortened in the middle
    int maximumLines = 1;

    bool operator==(const SummaryLine&) const = default;
};

struct SummaryColumn {
    std::string title;
    std::string count;
    std::vector<SummaryLine> lines;

    bool operator==(const SummaryColumn&) const = default;
};

// The "What will be written" card: waiting (no preview yet) or full.
struct WriteSummaryView {
    bool waiting = true;
    std::string chipText;
    bool expanded = true;
    std::string_view toggleSymbol; // "chevron.down" or "chevron.right"
    std::string toggleHelp;
    std::array<SummaryColumn, 3> columns;
    std::string footnote;

    bool operator==(const WriteSummaryView&) const = default;
};

[[nodiscard]] WriteSummaryView writeSummaryView(const TagWritePreview* preview, bool expanded,
                                                bool writeSidecarArtwork);

// The badge of a planned file: "New", "Replace", "Skip", "Same", "Remove", "Delete".
struct ActionBadge {
    std::string_view word;
    std::string_view foreground;
    std::string_view background;
};
[[nodiscard]] ActionBadge actionBadge(SidecarFileAction action) noexcept;

} // namespace tessary

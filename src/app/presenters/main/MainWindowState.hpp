#pragma once

#include "presenters/main/ColourRef.hpp"

#include "presenters/design/Formatting.hpp"

#include "model/ModelRecords.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// One toolbar button as the window shows it.
struct ToolbarButtonState {
    std::string title;
    std::string symbol;
    std::string tooltip;
    bool shown = false;
    bool enabled = true;

    bool operator==(const ToolbarButtonState&) const = default;
};

// What the toolbar reads of the model.
struct ToolbarInputs {
    bool hasItems = false;
    std::int64_t readyCount = 0;
    bool canLookUp = false;
    bool isLookingUp = false;
    bool isWritingBatch = false;
    bool isStoppingBatch = false;
    bool hasPlexServers = false;

    bool operator==(const ToolbarInputs&) const = default;
};

struct ToolbarState {
    ToolbarButtonState settings;
    ToolbarButtonState addFiles;
    ToolbarButtonState sendToPlex;
    ToolbarButtonState lookUp;
    // The fixed gap before the save or stop button; only with files queued.
    bool spacerShown = false;
    // "Save N Files" while no batch writes, else "Stop"; at most one is shown.
    ToolbarButtonState save;
    ToolbarButtonState stop;

    bool operator==(const ToolbarState&) const = default;
};

// Counts are grouped by the shared formatter unless another is given.
[[nodiscard]] ToolbarState toolbarState(const ToolbarInputs& inputs,
                                        const design::GroupedFormatter& counts = design::groupedFormatter());

// One line of the recovery banner.
struct BannerLine {
    std::string key; // stable per line, for updating in place
    std::string symbol;
    ColourRef symbolColour;
    std::string text;

    bool operator==(const BannerLine&) const = default;
};

// One of the three banners above the window's content, in the order shown.
struct BannerState {
    enum class Kind { lookupProblem, recovery, dropNotice };

    Kind kind = Kind::lookupProblem;
    // The banner's own icon; the recovery banner has one per line instead.
    std::string symbol;
    ColourRef symbolColour;
    // A single message, or one line per recovery notice.
    std::vector<BannerLine> lines;
    ColourRef background;
    ColourRef line;
    bool alignTop = false;
    // "Open Sources Settings…" when the problem offers it.
    std::optional<std::string> extraButton;
    std::string dismissAccessibleName;

    bool operator==(const BannerState&) const = default;
};

[[nodiscard]] std::vector<BannerState> bannerStates(const std::optional<LookupBannerProblem>& lookupProblem,
                                                    const std::vector<RecoveryNotice>& recoveredNotices,
                                                    const std::optional<std::string>& dropNotice);

// The outline of a drop target, solid or dashed (lengths in points).
struct DropTargetLook {
    ColourRef fill;      // an empty token: left clear
    ColourRef stroke;
    double strokeWidth = 1;
    bool dashed = false; // dashes as the target's own pattern
    ColourRef symbolColour;
    ColourRef textColour;

    bool operator==(const DropTargetLook&) const = default;
};

// The empty window's drop zone and the file list's drop row, with and without a
// file drag over the window.
[[nodiscard]] DropTargetLook dropZoneLook(bool highlighted);
[[nodiscard]] DropTargetLook dropRowLook(bool highlighted);

} // namespace tessary

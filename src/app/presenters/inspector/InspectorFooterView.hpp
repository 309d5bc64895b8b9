#pragma once

#include "model/QueuedFileItem.hpp"

#include "Model/SaveMode.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The inspector's footer: how the file will be saved, its Plex line, the Plex
// button, the save-mode choice and "Save This File".
struct InspectorFooterView {
    std::string modeLabel;
    std::string fileName;
    std::string explanation;
    std::optional<std::string> plexLine;
    bool showsPlexButton = false;
    bool plexSending = false; // spinner in place of the symbol, button disabled
    std::string plexHelp;
    std::string plexAccessibleName;
    // 0 in place, 1 new copy; never disabled: a batch keeps the mode it started
    // with, and the menu's list and scroll bars would each be told of it twice a save.
    int saveModeIndex = 0;
    bool saveEnabled = true;

    bool operator==(const InspectorFooterView&) const = default;
};

[[nodiscard]] InspectorFooterView inspectorFooterView(const QueuedFileItem& item, SaveMode saveMode,
                                                      bool isWritingBatch, bool canSendToPlex);

// The save-mode choices, in menu order.
inline constexpr std::array<std::string_view, 2> saveModeChoices{"Update file in place", "Save as a new copy"};

} // namespace tessary

#pragma once

#include "model/QueuedFileItem.hpp"

#include <string_view>
#include <vector>

namespace tessary {

// Every card the inspector can stack, in the one order it stacks them.
enum class InspectorCardID {
    header,
    reading,
    match,
    writing,
    finished,
    error,
    extraInfo,
    details,
    synopsis,
    seriesAndSeason,
    castAndCrew,
    artwork,
    chapters,
    skipMarkers,
    whatWillBeWritten,
};

// "header", "match", … (object names and test output).
[[nodiscard]] std::string_view cardName(InspectorCardID card) noexcept;

// The cards shown for the file, top to bottom: a file being read shows only its
// header and the reading card; otherwise the banners its status and kind call
// for, the editing cards and the write summary.
[[nodiscard]] std::vector<InspectorCardID> inspectorCardOrder(const QueuedFileItem& item, bool lookUpSkipMarkers);

} // namespace tessary

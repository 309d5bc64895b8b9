#pragma once

#include "Model/ArtworkSlotKind.hpp"

namespace tessary {

// Where a chosen picture goes: one slot of the file alone, or of the series or
// season pictures shared by the queued episodes of the file's series or season.
struct ArtworkPickerTargetScope {
    enum class Level { item, series, season };

    Level level;
    ArtworkSlotKind slot;

    [[nodiscard]] static ArtworkPickerTargetScope item(ArtworkSlotKind slot) { return {Level::item, slot}; }
    [[nodiscard]] static ArtworkPickerTargetScope series(ArtworkSlotKind slot) { return {Level::series, slot}; }
    [[nodiscard]] static ArtworkPickerTargetScope season(ArtworkSlotKind slot) { return {Level::season, slot}; }

    bool operator==(const ArtworkPickerTargetScope&) const = default;
};

} // namespace tessary

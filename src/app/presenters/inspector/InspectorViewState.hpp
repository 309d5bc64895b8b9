#pragma once

#include "model/ArtworkPickerTargetScope.hpp"

#include "Artwork/ArtworkCrop.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Platform/Base64.hpp"
#include "Platform/UUID.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// The search mode the manual match sheet opens in.
enum class MatchSheetMode { film, tv };

// A picture dropped or chosen for a slot whose shape it does not fit: it waits
// for the crop sheet, which applies it to `scope` of the shown file.
struct PendingCropArtwork {
    UUID id = UUID::random();
    Bytes data;
    std::int64_t imageWidth = 0;
    std::int64_t imageHeight = 0;
    std::string mimeType;
    std::optional<std::string> sourceLabel = std::nullopt;
    ArtworkSlotKind slot = ArtworkSlotKind::poster;
    std::string slotTitle;
    ArtworkShape shape{2, 3};
    ArtworkPickerTargetScope scope = ArtworkPickerTargetScope::item(ArtworkSlotKind::poster);

    bool operator==(const PendingCropArtwork&) const = default;
};

// What the inspector remembers for the file it shows, shared by all its cards.
// It starts afresh whenever another file is shown. The age-rating country is not
// here: the preferences (TessarySettings::ratingCountry) are its one owner.
struct InspectorViewState {
    bool showWhatWillBeWritten = true;
    bool chapterDropTargeted = false;
    std::string newActorName;
    bool showAllSeriesCast = false;
    std::string newSeriesActorName;
    std::string newSeriesCharacterName;
    std::string newCharacterName;
    // The picker tab id of the artwork slot a drag hovers over.
    std::optional<std::string> targetedTabID = std::nullopt;
    bool showCalendar = false;
    // Present while the manual match sheet is open (or asked for).
    std::optional<MatchSheetMode> chooseMatchMode = std::nullopt;
    // Present while the artwork picker is open (or asked for).
    std::optional<std::string> artworkPickerTabID = std::nullopt;
    // Present while the crop sheet is open (or asked for).
    std::optional<PendingCropArtwork> pendingCrop = std::nullopt;

    bool operator==(const InspectorViewState&) const = default;
};

} // namespace tessary

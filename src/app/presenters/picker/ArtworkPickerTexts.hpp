#pragma once

#include "model/ArtworkPickerTargetScope.hpp"
#include "presenters/picker/ArtworkPickerTabs.hpp"

#include "Model/ArtworkCandidate.hpp"
#include "Model/MediaMetadata.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessary::ArtworkPickerSheet {

// "Choose Artwork — " and the film's title and year, the series' "· S2 E5", or the item's title.
[[nodiscard]] std::string pickerTitle(const MediaMetadata& metadata);

// What the tab's picture becomes, shown under the title. videoNamed: the film's
// sidecars carry the video's name (TessaryModel::filmSidecarsAreVideoNamed).
[[nodiscard]] std::string slotDescription(const SlotTab& tab, const MediaMetadata& metadata, bool videoNamed);

// "season03", "season-specials" for season 0, "season01" without a season.
[[nodiscard]] std::string seasonFilePrefix(const MediaMetadata& metadata);

// The tab button's caption: the title, then " (n)" once the tab lists candidates.
[[nodiscard]] std::string tabLabel(const SlotTab& tab, std::size_t candidateCount);

// Where the tab's picture goes in the model's terms.
[[nodiscard]] ArtworkPickerTargetScope targetScope(const SlotTab& tab);

// The shared-artwork note of a series or season tab, from the count of queued
// episodes that share the picture (TessaryModel::sharedEpisodeCount); none for a
// tab of the file alone.
[[nodiscard]] std::optional<std::string> sharedArtworkNote(const SlotTab& tab, const MediaMetadata& metadata,
                                                           std::int64_t sharedCount);

// What the middle region shows for the active tab: the spinner only while its
// list is still empty, a reload keeps the grid.
enum class StateArea { loading, grid, empty };
[[nodiscard]] StateArea stateArea(bool isLoading, std::size_t candidateCount);

// Cards per row: five narrow posters, else three wide cards.
[[nodiscard]] int gridColumns(SlotTab::CardAspect aspect);

// The badges and size line of one candidate card.
struct CardBadges {
    enum class Status { none, needsCropping, bestMatch };

    Status status = Status::none;
    // "No text", or the language's English name.
    std::string languageText;
    // Whether the picture has a language at all (the badge's colours follow this,
    // not the text).
    bool hasLanguage = false;
    // "2000 × 3000".
    std::string sizeText;
    bool needsCropping = false;

    bool operator==(const CardBadges&) const = default;
};
[[nodiscard]] CardBadges cardBadges(const ArtworkCandidate& candidate, ArtworkSlotKind slot, bool isBest);
[[nodiscard]] std::string statusBadgeText(CardBadges::Status status);

} // namespace tessary::ArtworkPickerSheet

#pragma once

#include "Model/ArtworkSlotKind.hpp"
#include "Model/MediaKind.hpp"

#include <string>
#include <vector>

namespace tessary {
struct QueuedFileItem;
}

namespace tessary::ArtworkPickerSheet {

// One tab of the artwork picker. Its id is shared with the inspector's artwork
// slots: a slot's "Choose from TMDB…" opens the picker on the tab of the same id.
struct SlotTab {
    // Where a chosen picture goes: the file, every queued episode of its series,
    // or every queued episode of its season.
    enum class TabScope { item, series, season };
    // The shape of the tab's cards and the grid's columns.
    enum class CardAspect { portrait, landscape, logo };

    std::string id;
    std::string title;
    ArtworkSlotKind slot;
    TabScope scope;
    CardAspect aspect;

    bool operator==(const SlotTab&) const = default;
};

// The tab ids, one vocabulary with the inspector's artwork slots.
namespace TabID {
inline constexpr const char* poster = "poster";
inline constexpr const char* fanart = "fanart";
inline constexpr const char* landscape = "landscape";
inline constexpr const char* clearlogo = "clearlogo";
inline constexpr const char* square = "square";
inline constexpr const char* still = "still";
inline constexpr const char* episodeBackdrop = "episode-backdrop";
inline constexpr const char* seriesPoster = "series-poster";
inline constexpr const char* seasonPoster = "season-poster";
inline constexpr const char* seriesFanart = "series-fanart";
inline constexpr const char* seasonFanart = "season-fanart";
inline constexpr const char* seriesLogo = "series-logo";
inline constexpr const char* seriesSquare = "series-square";
} // namespace TabID

// The tabs offered for a file, by its kind: five for a film, eight for an
// episode, one ("Landscape Still") for a TV alternate cut or an extra of any scope.
// Never empty.
[[nodiscard]] const std::vector<SlotTab>& tabsFor(const MediaKind& kind);
[[nodiscard]] const std::vector<SlotTab>& tabsFor(const QueuedFileItem& item);

// The tab with that id, else the first tab (an id the list does not offer opens
// the picker on its first tab).
[[nodiscard]] const SlotTab& tabOrFirst(const std::vector<SlotTab>& tabs, const std::string& id);

} // namespace tessary::ArtworkPickerSheet

#pragma once

#include "model/ArtworkPickerTargetScope.hpp"
#include "model/QueuedFileItem.hpp"

#include "Model/ArtworkAsset.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/MediaKind.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tessary::ArtworkCard {

// The thumbnail frame of a slot.
enum class ThumbAspect { portrait, landscape, logo, square };

struct ThumbFrame {
    double width;
    double height;
    bool fitsInside; // a logo is fitted inside a 6-point inset; the others fill the frame
    bool operator==(const ThumbFrame&) const = default;
};
[[nodiscard]] ThumbFrame thumbFrame(ThumbAspect aspect) noexcept;

// Which slots a file shows.
enum class KindGroup { film, episode, alternativeOrExtra };
[[nodiscard]] KindGroup kindGroup(const MediaKind& kind) noexcept;

inline constexpr const char* cardTitle = "Artwork (In File & Sidecars)";
[[nodiscard]] std::string trailingNote(KindGroup group);

// One slot as the card hands it to its row. The pictures point into the queued
// file the slots were made from, and stay valid while that file is unchanged.
struct Slot {
    std::string pickerTabID;
    std::string title;
    std::string subtitle;
    ArtworkSlotKind slot;
    ArtworkPickerTargetScope scope;
    const ArtworkAsset* asset = nullptr;
    ThumbAspect aspect;
    const ArtworkAsset* fallback = nullptr;
    std::optional<std::string> fallbackNote;
};

// The file name prefix of the episode's season pictures: "season01" without a
// season, "season-specials" for season 0, else "season" and two digits at least.
[[nodiscard]] std::string seasonFilePrefix(const QueuedFileItem& item);

// The slots of the file's kind, in the card's order. videoNamed: the film's
// sidecars carry the video's name; optionalSquareArt: the preference that lets
// the film's square fall back to its backdrop.
[[nodiscard]] std::vector<Slot> slotsFor(const QueuedFileItem& item, bool videoNamed, bool optionalSquareArt);

// Whether two slots are one: both their tab and title are ("Still" and
// "Episode Still" share a tab).
[[nodiscard]] bool sameSlot(const Slot& one, const Slot& other);

// Every kind's slots, each once (sameSlot), without pictures: the rows a card
// may show for any file.
[[nodiscard]] std::vector<Slot> everySlot();

// Whether the file can pick its pictures from TMDB.
[[nodiscard]] bool hasTMDBMatchForArtwork(const QueuedFileItem& item);

// The text of a slot with neither picture nor fallback.
[[nodiscard]] std::string emptySlotMessage(const QueuedFileItem& item, ArtworkSlotKind slot,
                                           ArtworkPickerTargetScope scope);

// What one slot row shows and allows.
struct SlotView {
    enum class LineRole { size, fallback, empty };

    std::string title;
    bool setBadge;          // "Set": the slot has its own picture
    std::string secondLine; // size, fallback or empty-slot line
    LineRole secondLineRole;
    std::string subtitle;
    bool accentBorder; // the thumbnail's border marks a picture of the slot's own
    bool tmdbShown;
    bool tmdbEnabled;
    std::string tmdbAccessibleName;
    bool chooseEnabled;
    bool removeShown;
    std::string removeAccessibleName;
    // "Choose Poster…": the five Choose buttons read alike without their slot.
    std::string chooseAccessibleName;
    bool acceptsDrops;

    bool operator==(const SlotView&) const = default;
};

inline constexpr const char* tmdbTooltip = "Choose from TMDB\u2026";
inline constexpr const char* chooseLabel = "Choose\u2026";
inline constexpr const char* removeTooltip = "Remove artwork from this slot";
inline constexpr const char* setBadgeText = "Set";

[[nodiscard]] SlotView slotView(const Slot& slot, const QueuedFileItem& item, bool canLookUp);

// "1920 × 1080 · poster.jpg"; the type instead of a size that is not known.
[[nodiscard]] std::string sizeLine(const ArtworkAsset& asset);
// The line under a slot shown with its fallback picture.
[[nodiscard]] std::string fallbackLine(const ArtworkAsset& fallback, const std::string& note, ThumbAspect aspect);

} // namespace tessary::ArtworkCard

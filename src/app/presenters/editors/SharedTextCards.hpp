#pragma once

#include "Model/CastMember.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/SynopsisState.hpp"
#include "model/QueuedFileItem.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The view states of the inspector's synopsis card, its series and season card,
// and its cast and crew card, with the rules of their editors and chips.
namespace tessary::SharedTextCards {

// --- Synopsis editors (the synopsis card and the series and season card share the look)
inline constexpr int editorShortHeight = 64;
inline constexpr int editorTallHeight = 96;
inline constexpr int editorMaximumHeight = 130;
// Texts longer than this many user-perceived characters get the tall editor.
inline constexpr std::size_t tallEditorLength = 240;

// 64, or 96 for a stored text of more than 240 user-perceived characters.
[[nodiscard]] int editorMinimumHeight(const std::optional<std::string>& stored);

// What a typed item synopsis stores: none for a text of only spaces and tabs
// (line breaks count as text), else the text exactly as typed.
[[nodiscard]] std::optional<std::string> typedSummary(std::string_view text);
// What a typed series or season synopsis stores: none for a text of only white
// space and line breaks, else the text exactly as typed.
[[nodiscard]] std::optional<std::string> typedSharedSummary(std::string_view text);

// A file is busy while it is read, and after its read failed: its editing
// controls are off (takesEdits).
[[nodiscard]] bool isBusy(const QueuedFileItem& file) noexcept;

// --- Synopsis card
struct CandidateBox {
    std::string sourceID;
    std::string sourceName;
    std::string text;
    std::optional<std::string> detailBadge; // the detail label, when not empty
    bool inUse;
    bool useEnabled; // "Use This" (shown only when not in use)

    bool operator==(const CandidateBox&) const = default;
};

struct SynopsisCardState {
    std::optional<std::string> trailingNote;
    std::string editorText;
    int editorMinimumHeight;
    bool editorEnabled;
    std::vector<CandidateBox> candidates; // TMDB first

    bool operator==(const SynopsisCardState&) const = default;
};

// Every "tmdb" candidate in stored order, then every other one in stored order.
[[nodiscard]] std::vector<SourceSynopsis> orderedCandidates(const std::vector<SourceSynopsis>& candidates);
[[nodiscard]] std::optional<std::string> synopsisTrailingNote(const SynopsisChoice& active, bool summaryEditedByHand);
[[nodiscard]] SynopsisCardState synopsisCard(const QueuedFileItem& file);

// --- Series and season card
// Shown for an episode with series metadata.
[[nodiscard]] bool showsSeriesAndSeasonCard(const QueuedFileItem& file);
[[nodiscard]] std::string seriesName(const MediaMetadata& metadata);
[[nodiscard]] std::string seasonName(const SeasonMetadata& season);
[[nodiscard]] std::string seriesCastSubtitle(std::size_t count);
// Members shown before "Show all N" is pressed.
inline constexpr std::size_t collapsedSeriesCastCount = 12;

struct SeriesSeasonCardState {
    std::string seriesSubtitle;
    std::string seriesText;
    int seriesEditorMinimumHeight;
    bool hasSeries;
    std::string castSubtitle;
    std::size_t shownCastCount;
    std::optional<std::string> toggleText; // "Show all N" or "Show fewer", for 13 members or more
    bool hasSeason;
    std::string seasonLabel;
    std::string seasonSubtitle;
    std::string seasonText;
    int seasonEditorMinimumHeight;
    bool editable;

    bool operator==(const SeriesSeasonCardState&) const = default;
};

[[nodiscard]] SeriesSeasonCardState seriesAndSeasonCard(const QueuedFileItem& file, bool showAllSeriesCast);

// --- Cast and crew card
inline constexpr std::string_view castDragPrefix = "tessary-cast:";
inline constexpr int castGridMinimumColumnWidth = 270;
inline constexpr int castGridSpacing = 6;

// Adaptive columns of at least 270 with gaps of 6: max(1, ⌊(width + 6) / 276⌋).
[[nodiscard]] int castGridColumns(int width) noexcept;
[[nodiscard]] std::string castDragPayload(const CastMember& member);
// The member id a dragged text carries; absent without the prefix.
[[nodiscard]] std::optional<std::string> draggedCastID(std::string_view text);
// The chip's tooltip.
[[nodiscard]] std::string castPhotoHelp(const CastMember& member);
// "as <character>", when the character is present and not empty.
[[nodiscard]] std::optional<std::string> characterLine(const CastMember& member);
[[nodiscard]] std::string removeCastLabel(const CastMember& member);
// Whether the add row's actor text, trimmed of spaces and tabs, names someone.
[[nodiscard]] bool canAddCastMember(std::string_view actorText, const QueuedFileItem& file);
// The member the add row makes: actor and character trimmed of spaces and tabs,
// an empty character absent; none for an empty actor.
[[nodiscard]] std::optional<CastMember> addedCastMember(std::string_view actorText, std::string_view characterText);
// The cast without every member of that id.
[[nodiscard]] std::vector<CastMember> removingCastMember(const std::vector<CastMember>& cast, const std::string& id);
// The member's picture address when it may be fetched: http or https with a host.
// Other schemes (file:, data:, ...) are never loaded: the address may come from an NFO file.
[[nodiscard]] std::optional<std::string> fetchablePhotoAddress(const CastMember& member);

} // namespace tessary::SharedTextCards

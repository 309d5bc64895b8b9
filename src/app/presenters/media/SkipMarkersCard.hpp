#pragma once

#include "model/QueuedFileItem.hpp"

#include "Model/SkipSegment.hpp"
#include "Skip/SkipChapterPlanner.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary::SkipMarkersCard {

inline constexpr const char* cardTitle = "Intro & Credits";
inline constexpr const char* trailingNote = "Timings from SkipDB";
inline constexpr const char* lookingText = "Looking up intro and credits timings\u2026";
inline constexpr const char* noTimingsText = "SkipDB has no timings for this yet.";
inline constexpr const char* retryText = "Look up again";

// "0:01:23" from milliseconds: negatives read as 0; every 64-bit value gives
// its exact clock (no nanoseconds are formed, so nothing can overflow).
[[nodiscard]] std::string clock(std::int64_t milliseconds);
// "88%": rounded half away from zero; "—" for a confidence that is not a
// number or whose percentage does not fit a 64-bit integer.
[[nodiscard]] std::string percentage(double confidence);
// "fits this copy", "adjusted to this copy", "may not fit this copy", "length not checked".
[[nodiscard]] std::string matchWords(const std::string& match);

struct SegmentRow {
    SkipKind kind;
    std::string kindName;
    std::string times;     // "0:01:23 – 0:02:05"
    std::string rightText; // match words and percentage, or "left out"
    bool rightWarns;       // drawn in the warning orange
    bool leftOut;          // muted name and times, a second line
    std::optional<std::string> fitSentence;
    bool checked;
    bool checkEnabled;
    bool operator==(const SegmentRow&) const = default;
};
[[nodiscard]] SegmentRow segmentRow(const SkipSegment& segment, bool busy);

// One line of the notes under the rows.
struct NoteLine {
    std::string text;
    bool heading = false;     // "ON SAVE"
    bool spacedAbove = false; // 4 extra points above the heading
    bool operator==(const NoteLine&) const = default;
};
[[nodiscard]] std::vector<NoteLine> planNotes(const std::vector<SkipSegment>& segments, const SkipChapterPlan& plan);

struct CardView {
    enum class Content { progress, note, failed, rows };
    Content content;
    std::string note; // the progress, unavailable, failure or no-timings text
    std::vector<SegmentRow> rows;
    std::vector<NoteLine> notes;
    bool operator==(const CardView&) const = default;
};
// plan is computed only when the card shows rows.
[[nodiscard]] CardView cardView(const QueuedFileItem& item);

} // namespace tessary::SkipMarkersCard

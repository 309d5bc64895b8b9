#pragma once

#include "Matroska/MatroskaChapters.hpp"
#include "Model/SkipSegment.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessary {

// The Matroska skip type the chapters of a skip kind carry.
[[nodiscard]] ChapterSkipType chapterSkipType(SkipKind kind) noexcept;

// What the planner would do to a file's chapters.
struct SkipChapterPlan {
    // The file's one edition as it would be written, and one note per change.
    struct Planned {
        std::vector<ChapterEdition> editions;
        std::vector<std::string> notes;
        bool operator==(const Planned&) const = default;
    };
    // The file's chapters are left alone, for the reason given.
    struct Unsupported {
        std::string reason;
        bool operator==(const Unsupported&) const = default;
    };
    // Nothing to do, or the plan would give back the same chapters.
    struct Unchanged {
        bool operator==(const Unchanged&) const = default;
    };

    std::variant<Planned, Unsupported, Unchanged> value;

    [[nodiscard]] static SkipChapterPlan planned(std::vector<ChapterEdition> editions, std::vector<std::string> notes) {
        return {Planned{std::move(editions), std::move(notes)}};
    }
    [[nodiscard]] static SkipChapterPlan unsupported(std::string reason) { return {Unsupported{std::move(reason)}}; }
    [[nodiscard]] static SkipChapterPlan unchanged() { return {Unchanged{}}; }

    [[nodiscard]] bool isPlanned() const noexcept { return std::holds_alternative<Planned>(value); }
    [[nodiscard]] bool isUnsupported() const noexcept { return std::holds_alternative<Unsupported>(value); }
    [[nodiscard]] bool isUnchanged() const noexcept { return std::holds_alternative<Unchanged>(value); }

    bool operator==(const SkipChapterPlan&) const = default;
};

// Turns a file's included skip segments into chapters on its one edition: a
// chapter with the kind's skip type where each segment starts and a chapter where
// the programme resumes. It reuses what the file has: a chapter already at the
// start is marked, a chapter named for the opening titles or end credits stands
// for the segment, and leftovers of earlier plans beside such a chapter go. A
// file without chapters gets a full numbered set.
namespace SkipChapterPlanner {

inline constexpr std::string_view afterIntroChapterName = "After the Intro";
inline constexpr std::string_view afterCreditsChapterName = "After the Credits";

// Segments may come in any order; only included ones count. Never throws.
[[nodiscard]] SkipChapterPlan plan(const std::vector<ChapterEdition>& existing, const std::vector<SkipSegment>& segments,
                                   std::optional<std::uint64_t> durationNs);

// The name of a chapter where the programme resumes after a chapter with the
// given name: the text after an intro or credits phrase ("Opening Credits: The
// Arrival" gives "The Arrival"), "After the Intro" or "After the Credits" for a
// bare phrase, else the name itself.
[[nodiscard]] std::optional<std::string> resumeChapterName(const std::optional<std::string>& name);

// Nanoseconds as hours (not padded), minutes and seconds: "0:01:30", "1:02:03".
[[nodiscard]] std::string clock(std::uint64_t ns);

// Sorted by start; equal starts keep their order.
[[nodiscard]] std::vector<ChapterAtom> stableSortedByStart(std::vector<ChapterAtom> atoms);

} // namespace SkipChapterPlanner

} // namespace tessary

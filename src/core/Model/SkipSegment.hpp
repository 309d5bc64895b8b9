#pragma once

#include "Model/KeyedCoding.hpp"
#include "Model/RawValue.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The part of a video a skip segment covers. The raw value is also the kind's
// lower-case word in sentences and the identity of its segment.
enum class SkipKind { intro, recap, credits, preview };

[[nodiscard]] std::string_view rawValue(SkipKind kind) noexcept;

template <>
struct CaseList<SkipKind> {
    static constexpr std::array cases{SkipKind::intro, SkipKind::recap, SkipKind::credits, SkipKind::preview};
};

// The display word: "Opening titles", "Recap", "End credits", "Next-episode preview".
[[nodiscard]] std::string_view label(SkipKind kind) noexcept;
// The name of a chapter the planner adds: "Intro", "Recap", "Credits", "Preview".
[[nodiscard]] std::string_view chapterName(SkipKind kind) noexcept;

// One timed intro, recap, credits or preview segment, in whole milliseconds.
struct SkipSegment {
    SkipKind kind;
    std::int64_t startMs;
    std::int64_t endMs;
    std::string match;   // the timing source's word for how its timing fits this copy
    double confidence;   // 0 to 1
    std::string source;  // the timing source's name
    bool include;        // whether the segment becomes chapters
    std::optional<std::string> fitProblem = std::nullopt; // why it does not fit this copy; absent when it fits

    // The kind's raw value: a file's list holds at most one segment of each kind.
    [[nodiscard]] std::string_view id() const noexcept { return rawValue(kind); }
    [[nodiscard]] bool fits() const noexcept { return !fitProblem.has_value(); }
    // A timing for another copy, or one the source is unsure of. A confidence that
    // is not a number is not uncertain.
    [[nodiscard]] bool isUncertain() const noexcept { return match == "out-of-range" || confidence < 0.5; }

    bool operator==(const SkipSegment&) const = default;
};

// A segment time in nanoseconds; absent when the milliseconds are negative or
// their nanoseconds do not fit in 64 unsigned bits.
[[nodiscard]] std::optional<std::uint64_t> skipNanoseconds(std::int64_t ms) noexcept;

KeyedCoding::Json encodeKeyed(const SkipSegment& value);
SkipSegment decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<SkipSegment>);

} // namespace tessary

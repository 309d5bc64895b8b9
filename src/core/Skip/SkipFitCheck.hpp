#pragma once

#include "Model/SkipSegment.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// Why a segment does not fit this copy of the video.
enum class SkipFitReason {
    startsPastEnd,
    runsPastEnd,
    noReferencePoints,
    startDoesNotAlign,
    endDoesNotAlign,
    startAndEndDoNotAlign,
};

// The outcome for one segment; the reason is absent exactly when it fits.
struct SkipFitVerdict {
    SkipSegment segment; // as it was tested
    bool fits;
    std::optional<std::string> reason = std::nullopt;

    bool operator==(const SkipFitVerdict&) const = default;
};

// Tests skip timings, measured on some copy of a video, against this copy: a
// segment must start inside the file and end no more than a second past it, and
// its start and end must each land near a chapter start or a keyframe (or, for
// the end, the file's end). A chapter named for opening titles or end credits may
// stand in for the start of an intro or credits segment.
namespace SkipFitCheck {

inline constexpr std::uint64_t fileEndToleranceNs = 1'000'000'000;
inline constexpr std::uint64_t chapterToleranceNs = 1'000'000'000;
inline constexpr std::uint64_t keyframeToleranceNs = 500'000'000;

// One verdict per segment, in the order given. Chapter starts and keyframe times
// may come in any order; chapterNames pairs with chapterStartsNs by position, and
// starts beyond the names are never named chapters. Negative segment times count
// as 0, and times too large for nanoseconds as the largest time.
[[nodiscard]] std::vector<SkipFitVerdict> evaluate(const std::vector<SkipSegment>& segments, std::uint64_t durationNs,
                                                   const std::vector<std::uint64_t>& chapterStartsNs,
                                                   const std::vector<std::uint64_t>& keyframeTimesNs,
                                                   const std::vector<std::optional<std::string>>& chapterNames);

// The segments with each verdict written in: fitProblem its reason, and include
// recomputed as "fits and is not uncertain", whatever the user chose before.
[[nodiscard]] std::vector<SkipSegment> apply(std::vector<SkipSegment> segments, std::uint64_t durationNs,
                                             const std::vector<std::uint64_t>& chapterStartsNs,
                                             const std::vector<std::uint64_t>& keyframeTimesNs,
                                             const std::vector<std::optional<std::string>>& chapterNames);

} // namespace SkipFitCheck

} // namespace tessary

/*
 * Judges whether skip segments line up with one particular copy of a video, using its length,
 * chapter starts and keyframe times. evaluate sorts its own copies of the time lists, pairs
 * chapter starts with names, and runs check on each segment; a returned reason becomes user text
 * through SkipFitWording. check first rejects segments that fall outside the file, then tests the
 * start and end separately against the reference points. An intro or credits start that meets no
 * point can still be accepted through a suitably named chapter. apply runs evaluate and writes the
 * verdicts back into the segments by position.
 */
#include "Skip/SkipFitCheck.hpp"

#include "Skip/SkipFitWording.hpp"
#include "Skip/SkipNamedChapter.hpp"

#include <algorithm>

namespace tessary::SkipFitCheck {
namespace {

// A chapter start with a pointer to its name. The name is not copied, so the vector it points into
// must outlive this and must not be resized meanwhile.
struct NamedStart {
    std::uint64_t startNs;
    const std::optional<std::string>* name;
};

// The times are unsigned, so the smaller is taken from the larger; a plain a - b would wrap round
// when b is later.
std::uint64_t distance(std::uint64_t a, std::uint64_t b) noexcept { return a > b ? a - b : b - a; }

// Negative times count as 0; times whose nanoseconds overflow saturate, so they
// land past any real file's end instead of wrapping round.
std::uint64_t clampedNanoseconds(std::int64_t ms) noexcept {
    if (ms <= 0) return 0;
    return skipNanoseconds(ms).value_or(UINT64_MAX);
}

// Whether the sorted list holds a point within the tolerance of the time.
bool hasPoint(std::uint64_t time, const std::vector<std::uint64_t>& sorted, std::uint64_t tolerance) {
    // The list must be sorted. Only the first point at or after the time and the one just before
    // it can be nearest. With points at 10 s and 20 s and a time of 10.4 s, the first is 9.6 s
    // away, but the second is 0.4 s away and passes a tolerance of 0.5 s.
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), time);
    if (at != sorted.end() && distance(*at, time) <= tolerance) return true;
    return at != sorted.begin() && distance(*std::prev(at), time) <= tolerance;
}

// Whether a chapter named for the kind (such as "Opening Credits") stands for the
// segment: near its start and overlapping it enough. A chapter ends at the next
// chapter that is not one the planner added for this kind, so an "Intro" chapter
// inside the opening titles does not shorten them.
bool namedChapterStands(const std::vector<NamedStart>& pairs, SkipKind kind, std::uint64_t start,
                        std::uint64_t end, std::uint64_t durationNs) {
    // Clipping to the file's length keeps an end slightly past it from raising the overlap asked
    // for below.
    const std::uint64_t effectiveEnd = std::min(durationNs, end);
    if (effectiveEnd <= start) return false;
    const std::string_view ownName = chapterName(kind);
    // Half the segment is enough, or less for long ones. A segment from 0 to 90 s needs at most 45
    // s, so a chapter covering 5 s to 60 s overlaps it by 55 s and meets the demand.
    const std::uint64_t needed = std::min((effectiveEnd - start) / 2, SkipNamedChapter::minimumOverlapNs);

    SkipNamedChapter::ChapterEnds ends(ownName);
    for (const auto& pair : pairs) ends.add(pair.startNs, *pair.name);
    ends.finish();

    for (const auto& pair : pairs) {
        if (distance(pair.startNs, start) > SkipNamedChapter::windowNs) continue;
        if (!SkipNamedChapter::matches(*pair.name, kind)) continue;

        // The last chapter has no successor and so runs to the end of the file.
        const std::uint64_t chapterEnd = ends.firstAfter(pair.startNs).value_or(durationNs);
        const std::uint64_t overlapEnd = std::min(effectiveEnd, chapterEnd);
        const std::uint64_t overlapStart = std::max(start, pair.startNs);
        // Ranges that only touch or lie apart are dropped before the unsigned subtraction below,
        // which would otherwise wrap to a huge overlap.
        if (overlapEnd <= overlapStart) continue;
        if (overlapEnd - overlapStart >= needed) return true;
    }
    return false;
}

std::optional<SkipFitReason> check(const SkipSegment& segment, std::uint64_t durationNs,
                                   const std::vector<std::uint64_t>& chapters,
                                   const std::vector<std::uint64_t>& keyframes, const std::vector<NamedStart>& pairs) {
    const std::uint64_t start = clampedNanoseconds(segment.startMs);
    const std::uint64_t end = clampedNanoseconds(segment.endMs);

    if (start >= durationNs) return SkipFitReason::startsPastEnd;
    // The first comparison guards the subtraction from wrapping. In a 100 s file an end at 101 s
    // still passes, while 101.001 s does not.
    if (end > durationNs && end - durationNs > fileEndToleranceNs) return SkipFitReason::runsPastEnd;
    // This comes after the bounds tests, so a segment outside the file gets that more specific
    // reason even when there are no points. Without points, an end at the file's end is not
    // enough.
    if (chapters.empty() && keyframes.empty()) return SkipFitReason::noReferencePoints;

    const bool namedKind = segment.kind == SkipKind::intro || segment.kind == SkipKind::credits;
    const bool startAligned = hasPoint(start, chapters, chapterToleranceNs) ||
                              hasPoint(start, keyframes, keyframeToleranceNs) ||
                              (namedKind && namedChapterStands(pairs, segment.kind, start, end, durationNs));
    // The file's end counts from both sides: an end 0.8 s before it is aligned without any chapter
    // or keyframe there.
    const bool endAligned = distance(end, durationNs) <= fileEndToleranceNs ||
                            hasPoint(end, chapters, chapterToleranceNs) || hasPoint(end, keyframes, keyframeToleranceNs);

    if (startAligned && endAligned) return std::nullopt;
    if (endAligned) return SkipFitReason::startDoesNotAlign;
    if (startAligned) return SkipFitReason::endDoesNotAlign;
    return SkipFitReason::startAndEndDoNotAlign;
}

} // namespace

std::vector<SkipFitVerdict> evaluate(const std::vector<SkipSegment>& segments, std::uint64_t durationNs,
                                     const std::vector<std::uint64_t>& chapterStartsNs,
                                     const std::vector<std::uint64_t>& keyframeTimesNs,
                                     const std::vector<std::optional<std::string>>& chapterNames) {
    // Built from the caller's unsorted lists, because names belong to starts by position; only the
    // copies made below are sorted.
    std::vector<NamedStart> pairs;
    for (std::size_t i = 0; i < std::min(chapterStartsNs.size(), chapterNames.size()); ++i) {
        pairs.push_back({chapterStartsNs[i], &chapterNames[i]});
    }
    std::vector<std::uint64_t> chapters = chapterStartsNs;
    std::sort(chapters.begin(), chapters.end());
    std::vector<std::uint64_t> keyframes = keyframeTimesNs;
    std::sort(keyframes.begin(), keyframes.end());

    std::vector<SkipFitVerdict> verdicts;
    verdicts.reserve(segments.size());
    for (const auto& segment : segments) {
        const auto problem = check(segment, durationNs, chapters, keyframes, pairs);
        if (problem) {
            verdicts.push_back({.segment = segment, .fits = false, .reason = SkipFitWording::reason(*problem, segment.kind)});
        } else {
            verdicts.push_back({.segment = segment, .fits = true});
        }
    }
    return verdicts;
}

std::vector<SkipSegment> apply(std::vector<SkipSegment> segments, std::uint64_t durationNs,
                               const std::vector<std::uint64_t>& chapterStartsNs,
                               const std::vector<std::uint64_t>& keyframeTimesNs,
                               const std::vector<std::optional<std::string>>& chapterNames) {
    const auto verdicts = evaluate(segments, durationNs, chapterStartsNs, keyframeTimesNs, chapterNames);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // A segment that fits but is uncertain is left out with no fitProblem, so an empty
        // fitProblem does not mean the segment is included.
        segments[i].include = verdicts[i].fits && !segments[i].isUncertain();
        // A fitting segment has no reason, so this also clears a problem left by an earlier check.
        segments[i].fitProblem = verdicts[i].reason;
    }
    return segments;
}

} // namespace tessary::SkipFitCheck

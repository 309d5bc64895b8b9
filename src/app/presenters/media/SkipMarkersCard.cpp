/*
 * Builds what the intro and credits card shows from the state of a file's timings lookup. cardView
 * first answers the states that have no rows (in progress, unavailable, failed, no timings), and
 * otherwise makes a segmentRow for each segment and asks planNotes to word what saving will do.
 * clock, percentage and matchWords supply the pieces of a row's text.
 */
#include "presenters/media/SkipMarkersCard.hpp"

#include "model/TessaryModel.hpp"
#include "model/UnreadFile.hpp"

#include "Skip/SkipFitWording.hpp"

#include <cmath>
#include <cstdio>

namespace tessary::SkipMarkersCard {

// Hours are not wrapped at 24, and part seconds are cut off, not rounded: 83,999 ms gives 0 hours,
// 1 minute and 23 seconds, so "0:01:23".
std::string clock(std::int64_t milliseconds) {
    const std::int64_t ms = milliseconds < 0 ? 0 : milliseconds;
    const std::int64_t hours = ms / 3'600'000;
    const std::int64_t minutes = (ms / 60'000) % 60;
    const std::int64_t seconds = (ms / 1000) % 60;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    return text;
}

std::string percentage(double confidence) {
    // Rounding comes before the range check, so the value tested is the very one that is cast;
    // casting a double outside the 64-bit range is undefined. 0.875 gives 87.5, then "88%".
    const double percent = std::round(confidence * 100.0);
    // 2^63 is the first value out of range; every double below it converts exactly.
    if (!std::isfinite(percent) || percent >= 9223372036854775808.0 || percent < -9223372036854775808.0) {
        return "\u2014";
    }
    return std::to_string(static_cast<std::int64_t>(percent)) + "%";
}

std::string matchWords(const std::string& match) {
    if (match == "exact") {
        return "fits this copy";
    }
    if (match == "shifted") {
        return "adjusted to this copy";
    }
    if (match == "out-of-range") {
        return "may not fit this copy";
    }
    // Any other word, an empty one included, ends here.
    return "length not checked";
}

// A segment that does not fit is shown but cannot be ticked, busy or not; checked still reports
// its stored include flag. Its right text is the left-out badge in place of match words and
// confidence.
SegmentRow segmentRow(const SkipSegment& segment, bool busy) {
    const bool leftOut = !segment.fits();
    SegmentRow row{
        .kind = segment.kind,
        .kindName = std::string(label(segment.kind)),
        .times = clock(segment.startMs) + " \u2013 " + clock(segment.endMs),
        .rightText = {},
        .rightWarns = leftOut || segment.isUncertain(),
        .leftOut = leftOut,
        .fitSentence = std::nullopt,
        .checked = segment.include,
        .checkEnabled = !busy && !leftOut,
    };
    if (leftOut) {
        row.rightText = std::string(SkipFitWording::leftOutBadge);
        // The dereference relies on a segment whose fits() is false having a fitProblem.
        row.fitSentence = SkipFitWording::rowSentence(*segment.fitProblem);
    } else {
        row.rightText = matchWords(segment.match) + " \u00B7 " + percentage(segment.confidence);
    }
    return row;
}

// The left-out summary comes first when there is one, and then the heading asks for extra space
// above it. Without a summary the heading is the first line and needs none.
std::vector<NoteLine> planNotes(const std::vector<SkipSegment>& segments, const SkipChapterPlan& plan) {
    std::vector<NoteLine> notes;
    const auto summary = SkipFitWording::leftOutSummary(segments);
    if (summary) {
        notes.push_back({*summary});
    }
    if (const auto* planned = std::get_if<SkipChapterPlan::Planned>(&plan.value)) {
        notes.push_back({"ON SAVE", true, summary.has_value()});
        for (const auto& note : planned->notes) {
            notes.push_back({note});
        }
        notes.push_back({"Existing chapters keep their times and names."});
    } else if (const auto* unsupported = std::get_if<SkipChapterPlan::Unsupported>(&plan.value)) {
        notes.push_back({unsupported->reason});
    } else {
        // The plan has nothing to add, and the segments tell why. If one is included, its times
        // must be in the file already; if none is included but one fits, the user has chosen
        // nothing. When nothing fits either, the summary above has to speak for itself.
        const bool anyIncluded =
            std::any_of(segments.begin(), segments.end(), [](const SkipSegment& s) { return s.include; });
        const bool anyFits =
            std::any_of(segments.begin(), segments.end(), [](const SkipSegment& s) { return s.fits(); });
        if (anyIncluded) {
            notes.push_back({"Already in the file's chapters."});
        } else if (anyFits) {
            notes.push_back({"Nothing chosen to add."});
        }
    }
    return notes;
}

CardView cardView(const QueuedFileItem& item) {
    const auto& state = item.skipLookup;
    // The lookup state is asked before the segments, so segments still held by the item are not
    // shown during a new lookup. An idle lookup reads as one in progress.
    if (state.isIdle() || state.isLooking()) {
        return {CardView::Content::progress, lookingText, {}, {}};
    }
    if (const auto* unavailable = state.asUnavailable()) {
        return {CardView::Content::note, unavailable->reason, {}, {}};
    }
    if (const auto* failed = state.asFailed()) {
        return {CardView::Content::failed, failed->message, {}, {}};
    }
    if (!item.skipSegments || item.skipSegments->empty()) {
        return {CardView::Content::note, noTimingsText, {}, {}};
    }
    const bool busy = !takesEdits(item);
    CardView view{CardView::Content::rows, {}, {}, {}};
    for (const auto& segment : *item.skipSegments) {
        view.rows.push_back(segmentRow(segment, busy));
    }
    view.notes = planNotes(*item.skipSegments, TessaryModel::skipChapterPlan(item));
    return view;
}

} // namespace tessary::SkipMarkersCard

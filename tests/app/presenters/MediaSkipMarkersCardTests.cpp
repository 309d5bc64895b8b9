/*
 * Checks the texts and flags that the skip markers card derives from skip segments, a chapter plan
 * and a lookup state. It starts with the clock and percentage formatters, goes on to the segment
 * row that joins them, then to the plan notes and last to the card's content. Texts are compared
 * whole, so a changed dash or separator fails as well.
 */
#include "presenters/media/SkipMarkersCard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary {
namespace {

using SkipMarkersCard::NoteLine;

// Fixed times of 83 s and 3725 s let one test check the clock text in a row. For a left-out
// segment, pass include as false together with a fitProblem.
SkipSegment segment(SkipKind kind, std::string match, double confidence, bool include = true,
                    std::optional<std::string> fitProblem = std::nullopt) {
    return {.kind = kind, .startMs = 83'000, .endMs = 3'725'000, .match = std::move(match),
            .confidence = confidence, .source = "SkipDB", .include = include, .fitProblem = std::move(fitProblem)};
}

TEST(MediaSkipMarkersCard, ClocksFromMillisecondsCutSecondsAndNeverOverflow) {
    // Hours grow without limit and negative times show as zero. For 9'223'372'036'855 ms the whole
    // seconds are 9'223'372'036, which is 2562047 hours and 2836 seconds, hence 47:16; a detour
    // through nanoseconds would overflow here.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {83'000, "0:01:23"},
        {3'725'000, "1:02:05"},
        {-1, "0:00:00"},
        {59'999, "0:00:59"},
        {9'223'372'036'855, "2562047:47:16"}, // beyond 64-bit nanoseconds
        {std::numeric_limits<std::int64_t>::max(), "2562047788015:12:55"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(SkipMarkersCard::clock(ms), text) << ms;
    }
}

TEST(MediaSkipMarkersCard, PercentagesRoundHalfAwayFromZeroAndShowADashWhenTheyCannot) {
    // 0.125 is 12.5 percent and must give 13, where rounding half to even would give 12. 1e17 is
    // finite, but times 100 it no longer fits a 64-bit integer, so it takes the dash too.
    const std::vector<std::pair<double, std::string>> cases{
        {0.45, "45%"},
        {0.875, "88%"},
        {0.125, "13%"},
        {0.9, "90%"},
        {0.0, "0%"},
        {std::nan(""), "\u2014"},
        {std::numeric_limits<double>::infinity(), "\u2014"},
        {1e17, "\u2014"},
        {-1e17, "\u2014"},
    };
    for (const auto& [confidence, text] : cases) {
        EXPECT_EQ(SkipMarkersCard::percentage(confidence), text) << confidence;
    }
}

TEST(MediaSkipMarkersCard, SegmentRowsWordTheirFitAndWarnWhenUncertain) {
    struct Case {
        std::string match;
        double confidence;
        std::string right;
        bool warns;
    };
    // The match word is compared with its case, so "Exact" gets the same wording as an empty one.
    // Two things raise the warning here: low confidence (0.45 does, 0.875 does not) and
    // out-of-range, even at 0.9. A NaN confidence does not warn.
    const std::vector<Case> cases{
        {"exact", 0.45, "fits this copy \u00B7 45%", true},
        {"exact", 0.875, "fits this copy \u00B7 88%", false},
        {"shifted", 0.125, "adjusted to this copy \u00B7 13%", true},
        {"out-of-range", 0.9, "may not fit this copy \u00B7 90%", true},
        {"", 0.9, "length not checked \u00B7 90%", false},
        {"Exact", 0.9, "length not checked \u00B7 90%", false},
        {"exact", std::nan(""), "fits this copy \u00B7 \u2014", false},
    };
    for (const auto& c : cases) {
        const auto row = SkipMarkersCard::segmentRow(segment(SkipKind::intro, c.match, c.confidence), false);
        EXPECT_EQ(row.rightText, c.right);
        EXPECT_EQ(row.rightWarns, c.warns) << c.right;
        EXPECT_TRUE(row.checkEnabled);
    }
    const auto row = SkipMarkersCard::segmentRow(segment(SkipKind::credits, "exact", 0.9), false);
    EXPECT_EQ(row.kindName, "End credits");
    EXPECT_EQ(row.times, "0:01:23 \u2013 1:02:05");

    // A left-out row gives up its fit phrase and percentage; the reason moves to fitSentence,
    // gaining a capital and a full stop.
    const auto leftOut =
        SkipMarkersCard::segmentRow(segment(SkipKind::intro, "exact", 0.9, false, "starts after the file ends"), false);
    EXPECT_TRUE(leftOut.leftOut && leftOut.rightWarns);
    EXPECT_FALSE(leftOut.checkEnabled);
    EXPECT_EQ(leftOut.rightText, "left out");
    EXPECT_EQ(leftOut.fitSentence, "Starts after the file ends.");
    // The second argument disables the check even for a segment that fits.
    EXPECT_FALSE(SkipMarkersCard::segmentRow(segment(SkipKind::intro, "exact", 0.9), true).checkEnabled);
}

TEST(MediaSkipMarkersCard, PlanNotes) {
    const auto fits = segment(SkipKind::intro, "exact", 0.9);
    auto notIncluded = fits;
    notIncluded.include = false;
    const auto leftOut = segment(SkipKind::credits, "exact", 0.9, false, "runs past the end");
    const auto planned = SkipChapterPlan::planned({}, {"Adds Intro at 0:01:23."});
    const std::string keep = "Existing chapters keep their times and names.";

    EXPECT_EQ(SkipMarkersCard::planNotes({fits}, planned),
              (std::vector<NoteLine>{{"ON SAVE", true, false}, {"Adds Intro at 0:01:23."}, {keep}}));
    // The summary comes first and moves the heading to index 1, where its third field turns true.
    // The size check must stop the test before the indexing below.
    const auto withSummary = SkipMarkersCard::planNotes({fits, leftOut}, planned);
    ASSERT_EQ(withSummary.size(), 4u);
    EXPECT_EQ(withSummary[0].text, "1 of 2 left out: runs past the end.");
    EXPECT_EQ(withSummary[1], (NoteLine{"ON SAVE", true, true}));

    EXPECT_EQ(SkipMarkersCard::planNotes({fits}, SkipChapterPlan::unsupported("Ordered chapters.")),
              std::vector<NoteLine>{{"Ordered chapters."}});
    // An unchanged plan does not say why nothing is added, so the segments decide: an included one
    // means it is already there, an excluded one that nothing was chosen, and a left-out one
    // leaves the summary alone.
    EXPECT_EQ(SkipMarkersCard::planNotes({fits}, SkipChapterPlan::unchanged()),
              std::vector<NoteLine>{{"Already in the file's chapters."}});
    EXPECT_EQ(SkipMarkersCard::planNotes({notIncluded}, SkipChapterPlan::unchanged()),
              std::vector<NoteLine>{{"Nothing chosen to add."}});
    EXPECT_EQ(SkipMarkersCard::planNotes({leftOut}, SkipChapterPlan::unchanged()),
              std::vector<NoteLine>{{"1 of 1 left out: runs past the end."}});
}

TEST(MediaSkipMarkersCard, ContentFollowsTheLookupState) {
    using Content = SkipMarkersCard::CardView::Content;
    QueuedFileItem item;
    item.status = QueuedFileStatus::ready;
    // Idle reads the same as looking. After a finished lookup, absent segments and an empty list
    // must give the same note.
    const std::vector<std::tuple<SkipLookupState, std::optional<std::vector<SkipSegment>>, Content, std::string>>
        cases{
            {SkipLookupState::idle(), std::nullopt, Content::progress, SkipMarkersCard::lookingText},
            {SkipLookupState::looking(), std::nullopt, Content::progress, SkipMarkersCard::lookingText},
            {SkipLookupState::unavailable("No TMDB id."), std::nullopt, Content::note, "No TMDB id."},
            {SkipLookupState::failed("SkipDB is down."), std::nullopt, Content::failed, "SkipDB is down."},
            {SkipLookupState::done(), std::nullopt, Content::note, SkipMarkersCard::noTimingsText},
            {SkipLookupState::done(), std::vector<SkipSegment>{}, Content::note, SkipMarkersCard::noTimingsText},
        };
    for (const auto& [state, segments, content, note] : cases) {
        item.skipLookup = state;
        item.skipSegments = segments;
        const auto view = SkipMarkersCard::cardView(item);
        EXPECT_EQ(view.content, content);
        EXPECT_EQ(view.note, note);
        EXPECT_TRUE(view.rows.empty() && view.notes.empty());
    }
}

} // namespace
} // namespace tessary

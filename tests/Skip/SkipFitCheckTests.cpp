#include "Skip/SkipFitCheck.hpp"
#include "Skip/SkipFitWording.hpp"
#include "Skip/SkipNamedChapter.hpp"
#include "SkipTestSupport.hpp"
#include "support/Nanoseconds.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tessary {
namespace {

using testing::ms;
using testing::s;
using testing::segment;
using Names = std::vector<std::optional<std::string>>;

std::string sentence(SkipFitReason reason, SkipKind kind) { return SkipFitWording::reason(reason, kind); }

// Each row passes no chapter names, so only times decide. The limits are inclusive: a chapter may
// be 1 s away, a keyframe 0.5 s, and a segment may end up to 1 s past the file's end. One
// nanosecond more fails.
TEST(SkipFitCheck, TestsSegmentsAgainstTheFileEndChaptersAndKeyframes) {
    using R = SkipFitReason;
    constexpr std::uint64_t duration = 2000 * s;
    struct Row {
        const char* why;
        SkipSegment segment;
        std::uint64_t durationNs;
        std::vector<std::uint64_t> chapters;
        std::vector<std::uint64_t> keyframes;
        // Absent means the segment is expected to fit, so a row cannot state a verdict and a
        // reason that contradict each other.
        std::optional<std::string> reason;
    };
    const std::vector<std::uint64_t> none;
    // The file's end is tested before alignment, so an end too far past it is refused even with a
    // chapter right there. An end within 1 s of the file's end needs no chapter: 1999 s fits in a
    // file of 2000 s, but not in one that is 1 ns longer. A start only has to lie before the end,
    // so 2000 s fits in that longer file.
    const Row rows[] = {
        {"an empty file", segment(SkipKind::intro, 0, 1000), 0, {0}, none, sentence(R::startsPastEnd, SkipKind::intro)},
        {"starting at the end", segment(SkipKind::credits, 2'000'000, 2'001'000), duration, {0}, none,
         "the credits start past the end of this copy"},
        {"ending a second past the end", segment(SkipKind::credits, 1'900'000, 2'001'000), duration, {1900 * s}, none,
         std::nullopt},
        {"ending a second and a millisecond past the end", segment(SkipKind::credits, 1'900'000, 2'001'001), duration,
         {1900 * s, 2'001'001 * ms}, none, "the credits run past the end of this copy"},
        {"an intro past the end", segment(SkipKind::intro, 1'900'000, 2'002'000), duration, {1900 * s}, none,
         "the intro runs past the end of this copy"},
        {"nothing to check against", segment(SkipKind::recap, 0, 1000), duration, none, none,
         "this copy has no chapters or keyframe index to check timings against"},
        {"chapters 0.9 s away", segment(SkipKind::recap, 10'000, 20'000), duration, {9'100 * ms, 20'900 * ms}, none,
         std::nullopt},
        {"a chapter 1.1 s before the start", segment(SkipKind::recap, 10'000, 20'000), duration, {8'900 * ms, 20 * s},
         none, "the recap start doesn't line up with a chapter or scene change in this copy"},
        {"keyframes 0.5 s away on either side", segment(SkipKind::preview, 10'000, 20'000), duration, none,
         {9'500 * ms, 20'500 * ms}, std::nullopt},
        {"a keyframe 0.5 s and 1 ns after the start", segment(SkipKind::preview, 10'000, 20'000), duration, none,
         {10'500 * ms + 1, 20 * s}, "the preview start doesn't line up with a chapter or scene change in this copy"},
        {"an end near nothing", segment(SkipKind::intro, 10'000, 50'000), duration, {10'300 * ms}, {45 * s},
         "the intro end doesn't line up with a chapter or scene change in this copy"},
        {"neither", segment(SkipKind::preview, 10'000, 50'000), duration, {0}, {30 * s},
         "the preview start and end don't line up with a chapter or scene change in this copy"},
        {"an end within a second of the file's end", segment(SkipKind::credits, 1'900'000, 1'999'001), duration,
         {1900 * s}, none, std::nullopt},
        // The same limits in nanoseconds, against a duration that is not whole milliseconds.
        {"an end 1 s and 1 ns past the end, a chapter right at it", segment(SkipKind::credits, 1'900'000, 2'001'000),
         duration - 1, {1900 * s, 2001 * s}, none, "the credits run past the end of this copy"},
        {"an end exactly 1 s before the end", segment(SkipKind::credits, 1'900'000, 1'999'000), duration, {1900 * s},
         none, std::nullopt},
        {"an end 1 s and 1 ns before the end", segment(SkipKind::credits, 1'900'000, 1'999'000), duration + 1,
         {1900 * s}, none, "the credits end doesn't line up with a chapter or scene change in this copy"},
        {"a start 1 ns before the end", segment(SkipKind::credits, 2'000'000, 2'001'000), duration + 1, {2000 * s},
         none, std::nullopt},
        {"chapters exactly 1 s away", segment(SkipKind::recap, 10'000, 20'000), duration, {9 * s, 21 * s}, none,
         std::nullopt},
        {"a chapter 1 s and 1 ns after the end", segment(SkipKind::recap, 10'000, 20'000), duration,
         {10 * s, 21 * s + 1}, none, "the recap end doesn't line up with a chapter or scene change in this copy"},
        {"a negative start counts as 0", segment(SkipKind::intro, -5000, 30'000), duration, {0, 30 * s}, none,
         std::nullopt},
        {"an end beyond 64 bits of nanoseconds", segment(SkipKind::credits, 1'900'000,
                                                          std::numeric_limits<std::int64_t>::max()),
         duration, {1900 * s}, none, "the credits run past the end of this copy"},
        {"a start beyond 64 bits of nanoseconds", segment(SkipKind::credits, std::numeric_limits<std::int64_t>::max(),
                                                          std::numeric_limits<std::int64_t>::max()),
         std::numeric_limits<std::uint64_t>::max(), {0}, none, "the credits start past the end of this copy"},
    };
    for (const auto& row : rows) {
        const auto verdicts = SkipFitCheck::evaluate({row.segment}, row.durationNs, row.chapters, row.keyframes, {});
        ASSERT_EQ(verdicts.size(), 1u);
        // Compares the whole verdict, so the segment must come back as it was given. A start of
        // -5000 ms is treated as 0 for the check but is still -5000 in the result.
        EXPECT_EQ(verdicts[0], (SkipFitVerdict{.segment = row.segment, .fits = !row.reason, .reason = row.reason}))
            << row.why;
    }
}

// The segment's end lines up with a chapter or the file's end in these rows, and its start with
// neither, so the result depends on the named chapter alone.
TEST(SkipFitCheck, LetsANamedChapterStandForAnIntroOrCreditsStart) {
    constexpr std::uint64_t duration = 2000 * s;
    struct Row {
        const char* why;
        SkipSegment segment;
        std::vector<std::uint64_t> chapters;
        Names names;
        bool fits;
        // Last and with a default, so that only the rows about a shorter file need to give it.
        std::uint64_t durationNs = duration;
    };
    // This intro is 90 s long. Titles running from 0 to 100 s cover 100 - 62 = 38 s of it, which
    // is enough although it is less than half. Ending at 90 s they cover 28 s, which is not.
    const auto intro = segment(SkipKind::intro, 62'000, 152'000);
    // These credits are 40 s long and need half of that covered: a chapter at 1020 s covers
    // exactly 20 s and passes, while one starting 1 ms later fails.
    const auto credits = segment(SkipKind::credits, 1'000'000, 1'040'000);
    // A named chapter normally runs to the next chapter. One called “Intro” is passed over, as a
    // planner may have added it, so the titles reach “Scene” at 100 s. “Intros” is an ordinary
    // name and ends them at 90 s. Distance counts as well: titles at 0 cannot stand for a start at
    // 121 s, however long they run.
    const Row rows[] = {
        {"overlap 38 s", intro, {0, 100 * s, 152 * s}, {"01 - Opening Credits", std::nullopt, "Part One"}, true},
        {"overlap 18 s", intro, {0, 80 * s, 152 * s}, {"01 - Opening Credits", std::nullopt, "Part One"}, false},
        {"an added Intro chapter does not end the titles", intro, {0, 90 * s, 100 * s, 152 * s},
         {"Opening Credits", "Intro", "Scene", "Part One"}, true},
        {"any other chapter does", intro, {0, 90 * s, 100 * s, 152 * s},
         {"Opening Credits", "Intros", "Scene", "Part One"}, false},
        {"a recap never uses named chapters", segment(SkipKind::recap, 62'000, 152'000), {0, 100 * s, 152 * s},
         {"Opening Credits", std::nullopt, std::nullopt}, false},
        {"more than 120 s away", segment(SkipKind::intro, 121'000, 211'000), {0, 211 * s},
         {"Opening Credits", std::nullopt}, false},
        {"half of a 40 s segment", credits, {1020 * s, 1040 * s}, {"Abspann"}, true},
        {"19.999 s of a 40 s segment", credits, {1'020'001 * ms, 1040 * s}, {"Abspann"}, false},
        // Cut 1 ns short by the file's end, the segment needs half of 39.999999999 s, rounded down.
        {"19.999999999 s of a 39.999999999 s stretch", credits, {1020 * s}, {"Abspann"}, true, 1040 * s - 1},
        {"19.999999998 s of a 39.999999999 s stretch", credits, {1020 * s + 1}, {"Abspann"}, false, 1040 * s - 1},
        {"accents must match", credits, {1020 * s, 1040 * s}, {"Generique"}, false},
        {"letter case need not", credits, {1020 * s, 1040 * s}, {"  2) END CREDITS\n"}, true},
        {"starts without names still align, but are never named", intro, {0, 100 * s, 152 * s}, {}, false},
        {"starts beyond the names do not end a named chapter", intro, {0, 100 * s, 152 * s}, {"Opening Credits"}, true},
    };
    for (const auto& row : rows) {
        // No keyframes are passed, as one near the start would make the segment fit without the
        // named chapter.
        const auto verdicts = SkipFitCheck::evaluate({row.segment}, row.durationNs, row.chapters, {}, row.names);
        // On a mismatch this prints the reason for the refusal, or “fits” when the segment was
        // accepted against expectation.
        EXPECT_EQ(verdicts.at(0).fits, row.fits) << row.why << ": " << verdicts.at(0).reason.value_or("fits");
    }
}

TEST(SkipFitCheck, WritesVerdictsIntoSegments) {
    auto fitting = segment(SkipKind::intro, 0, 60'000);
    fitting.include = false; // an earlier leave-out choice is not kept
    auto unsure = segment(SkipKind::recap, 60'000, 90'000);
    // Low confidence leaves a segment out although its times fit, so being included and fitting
    // have to be checked separately.
    unsure.confidence = 0.4;
    auto wrong = segment(SkipKind::credits, 1'000'000, 1'060'000);
    // The chapters at 0, 60 and 90 s match both ends of the first two segments. The third has a
    // keyframe at its end, 1060 s, but nothing near its start at 1000 s.
    const auto applied =
        SkipFitCheck::apply({fitting, unsure, wrong}, 2000 * s, {0, 60 * s, 90 * s}, {1'060 * s}, {});
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_TRUE(applied[0].include);
    EXPECT_TRUE(applied[0].fits());
    EXPECT_FALSE(applied[1].include);
    EXPECT_TRUE(applied[1].fits());
    EXPECT_FALSE(applied[2].include);
    EXPECT_EQ(applied[2].fitProblem,
              "the credits start doesn't line up with a chapter or scene change in this copy");
    // Applies the check to its own output, now with a chapter at 1000 s. The earlier problem must
    // be cleared, or a segment that once failed could never fit again.
    EXPECT_EQ(SkipFitCheck::apply(applied, 2000 * s, {0, 60 * s, 90 * s, 1000 * s}, {1'060 * s}, {})[2].fitProblem,
              std::nullopt);
}

TEST(SkipFitWording, SumsUpLeftOutSegmentsAndMakesRowSentences) {
    auto a = segment(SkipKind::intro, 0, 1000);
    auto b = segment(SkipKind::recap, 0, 1000);
    auto c = segment(SkipKind::credits, 0, 1000);
    // With no problem on any segment there is no summary at all, rather than one that says “0 of
    // 3”.
    EXPECT_EQ(SkipFitWording::leftOutSummary({a, b, c}), std::nullopt);
    a.fitProblem = "the intro starts past the end of this copy";
    c.fitProblem = a.fitProblem;
    // Two segments share one reason, so both are counted but the text appears once. Reasons are
    // compared as text, whatever the kind of segment they sit on.
    EXPECT_EQ(SkipFitWording::leftOutSummary({a, b, c}), "2 of 3 left out: the intro starts past the end of this copy.");
    c.fitProblem = "this copy has no chapters or keyframe index to check timings against";
    // Different reasons are joined with semicolons in the order of their segments, and a single
    // full stop closes the whole.
    EXPECT_EQ(SkipFitWording::leftOutSummary({a, b, c}),
              "2 of 3 left out: the intro starts past the end of this copy; this copy has no chapters or keyframe "
              "index to check timings against.");

    // An empty reason must stay empty and not turn into a lone full stop.
    EXPECT_EQ(SkipFitWording::rowSentence(""), "");
    EXPECT_EQ(SkipFitWording::rowSentence("the intro end doesn't line up"), "The intro end doesn't line up.");
    // A full stop that is already there is not doubled.
    EXPECT_EQ(SkipFitWording::rowSentence("done."), "Done.");
    // The first letter takes two bytes in UTF-8, so raising only the first byte to upper case
    // would not work.
    EXPECT_EQ(SkipFitWording::rowSentence("évité"), "Évité.");
    EXPECT_EQ(SkipFitWording::leftOutBadge, "left out");
    EXPECT_EQ(SkipFitWording::partName(SkipKind::preview), "preview");
}

TEST(SkipNamedChapter, StripsALeadingChapterNumberAndMatchesNames) {
    struct Row {
        const char* name;
        const char* stripped;
    };
    // A number is dropped only when white space follows it, directly or after one mark such as a
    // full stop, bracket, dash or colon. “1.Intro” and “12Monkeys” have none there and stay whole,
    // and so does “1.5 Intro”, where a digit follows the point. “7 ” is all number and leaves an
    // empty name.
    const Row rows[] = {
        {"01 Intro", "Intro"},   {"1. Intro", "Intro"},   {"2) Intro", "Intro"},   {"03 - Intro", "Intro"},
        {"4: Intro", "Intro"},   {"5 .  Intro", "Intro"}, {"1.Intro", "1.Intro"},  {"2-Intro", "2-Intro"},
        {"12Monkeys", "12Monkeys"}, {"1.5 Intro", "1.5 Intro"}, {"Intro 2", "Intro 2"}, {"1.", "1."},
        {"7 ", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(SkipNamedChapter::strippingLeadingNumber(row.name), row.stripped) << row.name;

    // Surrounding white space, the leading number and letter case are all ignored here.
    EXPECT_TRUE(SkipNamedChapter::matches("  1. main TITLES \n", SkipKind::intro));
    EXPECT_TRUE(SkipNamedChapter::matches("Générique de fin", SkipKind::credits));
    // Case folding has to cover accented letters too, while the accent itself still counts, as the
    // next check shows.
    EXPECT_TRUE(SkipNamedChapter::matches("GÉNÉRIQUE", SkipKind::credits));
    EXPECT_FALSE(SkipNamedChapter::matches("Generique", SkipKind::credits));
    // Names belong to one kind: a credits name does not match an intro, and “Intro” does not match
    // a recap.
    EXPECT_FALSE(SkipNamedChapter::matches("Credits", SkipKind::intro));
    EXPECT_FALSE(SkipNamedChapter::matches("Intro", SkipKind::recap));
    EXPECT_FALSE(SkipNamedChapter::matches(std::nullopt, SkipKind::intro));
    // A name of white space alone is empty once trimmed and matches nothing, the same as an absent
    // name.
    EXPECT_FALSE(SkipNamedChapter::matches(" \n", SkipKind::intro));
}

} // namespace
} // namespace tessary

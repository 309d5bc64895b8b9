/*
 * Pins the texts and skip types of the skip kinds and the rules of a single segment: when it is
 * uncertain, when it fits, and how its times become nanoseconds. A local helper fixes the times
 * and source, so the tests vary just the kind, match and confidence.
 */
#include "Model/SkipSegment.hpp"
#include "Skip/SkipChapterPlanner.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary {
namespace {

SkipSegment segment(SkipKind kind, std::string match, double confidence) {
    return {.kind = kind, .startMs = 0, .endMs = 1000, .match = std::move(match), .confidence = confidence,
            .source = "SkipDB", .include = true};
}

TEST(SkipKind, GivesEachKindItsWordsAndSkipType) {
    struct Row {
        SkipKind kind;
        const char* raw;
        const char* label;
        const char* chapterName;
        ChapterSkipType skipType;
    };
    const Row rows[] = {
        {SkipKind::intro, "intro", "Opening titles", "Intro", ChapterSkipType::openingCredits},
        {SkipKind::recap, "recap", "Recap", "Recap", ChapterSkipType::recap},
        {SkipKind::credits, "credits", "End credits", "Credits", ChapterSkipType::endCredits},
        {SkipKind::preview, "preview", "Next-episode preview", "Preview", ChapterSkipType::nextPreview},
    };
    // Rows must follow the order of allCases(), as row i is compared with case i; a size mismatch
    // stops the test before the loop can read past either list.
    ASSERT_EQ(allCases<SkipKind>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allCases<SkipKind>()[i], row.kind);
        EXPECT_EQ(rawValue(row.kind), row.raw);
        EXPECT_EQ(fromRaw<SkipKind>(row.raw), row.kind);
        EXPECT_EQ(label(row.kind), row.label);
        EXPECT_EQ(chapterName(row.kind), row.chapterName);
        EXPECT_EQ(chapterSkipType(row.kind), row.skipType);
        EXPECT_EQ(segment(row.kind, "agnostic", 1).id(), row.raw);
    }
    // Raw values match by exact case, and SkipDB's own "outro" is not one of them.
    EXPECT_EQ(fromRaw<SkipKind>("Intro"), std::nullopt);
    EXPECT_EQ(fromRaw<SkipKind>("outro"), std::nullopt);
}

TEST(SkipSegment, TellsUncertainAndFittingSegments) {
    struct Row {
        const char* match;
        double confidence;
        bool uncertain;
    };
    // Only the lower-case "out-of-range" is uncertain despite full confidence; otherwise the limit
    // is 0.5, which itself passes. NaN compares false with any limit and so counts as certain.
    const Row rows[] = {
        {"Out-Of-Range", 0.9, false}, {"out-of-range", 1.0, true},  {"agnostic", 0.5, false},
        {"agnostic", 0.49, true},     {"agnostic", 0, true},        {"exact", std::nan(""), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(segment(SkipKind::intro, row.match, row.confidence).isUncertain(), row.uncertain)
            << row.match << " " << row.confidence;
    }

    auto fitting = segment(SkipKind::credits, "agnostic", 1);
    EXPECT_TRUE(fitting.fits());
    auto empty = fitting;
    // An empty text is still a problem: fits() asks whether fitProblem is set, not what it says.
    empty.fitProblem = "";
    EXPECT_FALSE(empty.fits());
    EXPECT_NE(empty, fitting);
}

TEST(SkipSegment, ConvertsTimesToNanosecondsOnlyWhenTheyFit) {
    EXPECT_EQ(skipNanoseconds(0), 0u);
    EXPECT_EQ(skipNanoseconds(1500), 1'500'000'000u);
    // The largest unsigned 64-bit value is 18,446,744,073,709,551,615, so this is the last whole
    // millisecond that fits; one more would overflow.
    EXPECT_EQ(skipNanoseconds(18'446'744'073'709), 18'446'744'073'709'000'000u);
    EXPECT_EQ(skipNanoseconds(18'446'744'073'710), std::nullopt);
    EXPECT_EQ(skipNanoseconds(std::numeric_limits<std::int64_t>::max()), std::nullopt);
    EXPECT_EQ(skipNanoseconds(-1), std::nullopt);
}

} // namespace
} // namespace tessary

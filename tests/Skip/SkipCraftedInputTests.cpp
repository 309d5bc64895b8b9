#include "Skip/SkipChapterPlanner.hpp"
#include "Skip/SkipFitCheck.hpp"
#include "SkipTestSupport.hpp"
#include "support/Nanoseconds.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using testing::s;
using testing::segment;
using testing::us;
constexpr std::size_t count = 160'000;

// 160,000 chapters named "Intro", one every half millisecond: the planner takes
// the one at the segment's start and removes the rest as leftovers of earlier
// plans, looking each chapter's end up instead of searching the whole list.
TEST(SkipCraftedInput, PlansOverAHundredThousandNamedChapters) {
    std::vector<ChapterEdition> editions(1, ChapterEdition{.uid = 7});
    editions[0].atoms.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        editions[0].atoms.push_back(ChapterAtom{.uid = i + 1, .startNs = i * 500 * us, .name = "Intro"});
    }
    const SkipChapterPlan plan =
        SkipChapterPlanner::plan(editions, {segment(SkipKind::intro, 10'000, 100'000)}, 3600 * s);

    const auto* planned = std::get_if<SkipChapterPlan::Planned>(&plan.value);
    ASSERT_NE(planned, nullptr);
    const auto& atoms = planned->editions.at(0).atoms;
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(atoms[0].uid, 20'001u);
    EXPECT_EQ(atoms[0].startNs, 10 * s);
    EXPECT_EQ(atoms[0].endNs, 100 * s);
    EXPECT_EQ(atoms[0].skipType, rawValue(chapterSkipType(SkipKind::intro)));
    EXPECT_EQ(atoms[1].startNs, 100 * s);
    EXPECT_EQ(atoms[1].name, "After the Intro");
    ASSERT_EQ(planned->notes.size(), count + 1);
    EXPECT_EQ(planned->notes.front(), "Marks “Intro” as opening titles, to 0:01:40 (SkipDB: 0:00:10).");
    EXPECT_EQ(planned->notes[1], "Removes “Intro” at 0:00:00, just before “Intro”.");
    EXPECT_EQ(planned->notes.back(), "Adds “After the Intro” at 0:01:40, where it resumes.");
}

// The same number of chapters named for opening titles before an intro: each
// ends where the next begins, so only the last one stands for the segment.
TEST(SkipCraftedInput, ChecksTheFitOverAHundredThousandNamedChapters) {
    std::vector<std::uint64_t> starts;
    std::vector<std::optional<std::string>> names;
    for (std::size_t i = 0; i < count; ++i) {
        starts.push_back(80 * s + i * 500 * us);
        names.emplace_back("Opening Credits");
    }
    const auto intro = segment(SkipKind::intro, 200'000, 290'000);
    const auto verdicts = SkipFitCheck::evaluate({intro}, 3600 * s, starts, {290 * s}, names);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_TRUE(verdicts[0].fits);

    // A chapter of another name ends the last of them long before the segment.
    starts.push_back(170 * s);
    names.emplace_back("Scene");
    EXPECT_FALSE(SkipFitCheck::evaluate({intro}, 3600 * s, starts, {290 * s}, names)[0].fits);
}

} // namespace
} // namespace tessary

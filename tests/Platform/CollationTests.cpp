/*
 * Checks how compareNumeric orders names: digit runs count as numbers, accents matter and letter
 * case does not. An optional third argument picks the locale, and NumericCollator offers the same
 * kind of ordering as a less-than predicate.
 */
#include "Platform/Collation.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using Collation::compareNumeric;

TEST(Collation, OrdersNamesAsAFileManagerDoes) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Episode 2.mkv", "Episode 10.mkv", -1},
        {"Episode 10.mkv", "Episode 9.mkv", 1},
        {"A.mkv", "b.mkv", -1},
        {"a.mkv", "B.mkv", -1},
        {"film.mkv", "FILM.mkv", 0},            // letter case alone does not order
        {"Cafe.mkv", "Caf\u00e9.mkv", -1},      // accents do
        {"Caf\u00e9.mkv", "Cafe\u0301.mkv", 0}, // canonically equivalent forms are equal
        {"Disc 007", "Disc 7", 0},
        {"Season 2/z.mkv", "Season 10/a.mkv", -1},
    };
    // Both directions are checked, and against exact values, so the result must be -1, 0 or 1 and
    // not just have the right sign.
    for (const auto& c : cases) {
        EXPECT_EQ(compareNumeric(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareNumeric(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(Collation, FollowsTheGivenLocale) {
    // Swedish sorts "ä" after "z"; the root locale beside "a".
    EXPECT_EQ(compareNumeric("\u00e4", "z"), -1);
    EXPECT_EQ(compareNumeric("\u00e4", "z", "sv-SE"), 1);
    EXPECT_EQ(compareNumeric("\u00e4", "z", "not a tag!"), -1) << "an unreadable tag sorts by the root rules";

    // As plain characters "10" would come before "9", so the true result shows that numbers are
    // compared here too.
    const Collation::NumericCollator collator("de");
    EXPECT_TRUE(collator("Teil 9", "Teil 10"));
    EXPECT_FALSE(collator("Teil 10", "Teil 9"));
}

} // namespace
} // namespace tessary

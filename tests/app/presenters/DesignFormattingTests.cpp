#include "presenters/design/Formatting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary::design {
namespace {

TEST(FormatDuration, SecondsMinutesAndHours) {
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "0 s"},
        {-5, "0 s"},
        {59.4, "59 s"},
        {59.5, "60 s"},
        {60, "1 min"},
        {89, "1 min"},
        {90, "2 min"},
        {3569, "59 min"},
        {3570, "1 h 0 min"},
        {5400, "1 h 30 min"},
        {86400, "24 h 0 min"},
        // Not finite reads as nothing; beyond a 64-bit count of minutes holds at its end.
        {std::nan(""), "0 s"},
        {std::numeric_limits<double>::infinity(), "0 s"},
        {-std::numeric_limits<double>::infinity(), "0 s"},
        {1e300, "153722867280912930 h 7 min"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(formatDuration(row.seconds), row.expected) << row.seconds;
    }
}

TEST(GroupedFormatter, GroupsAsTheLocaleWrites) {
    EXPECT_EQ(GroupedFormatter(QLocale(QLocale::German, QLocale::Germany)).countText(1234), "1.234");
    EXPECT_EQ(GroupedFormatter(QLocale(QLocale::English, QLocale::UnitedKingdom)).countText(12345), "12,345");
    EXPECT_EQ(GroupedFormatter(QLocale(QLocale::English, QLocale::UnitedKingdom)).countText(999), "999");
    // The C locale writes no grouping of its own; counts are grouped all the same.
    EXPECT_EQ(GroupedFormatter(QLocale::c()).countText(1234567), "1,234,567");
}

} // namespace
} // namespace tessary::design

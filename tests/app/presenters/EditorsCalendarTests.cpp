/*
 * Pins down the date arithmetic behind a month calendar for picking a release date: which days
 * fill the grid, where a move by month or year lands, and which day the calendar opens on. Today
 * and the first weekday are arguments, so no result depends on the clock or the locale of the
 * machine. Two year ranges meet here: typed years are held to 1880 to 2100, while stepping works
 * from 1800 to 2999.
 */
#include "presenters/editors/ReleaseDateCalendar.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

namespace Calendar = ReleaseDateCalendar;
using namespace std::chrono;
using Day = Calendar::Day;

// Weekdays count from Sunday = 1, the order in which the names are listed below. ISO counts from
// Monday = 1, so weekdayFromISO turns 1 into 2 and wraps 7 round to 1.
constexpr int sunday = 1;
constexpr int monday = 2;

Day ymd(int y, unsigned m, unsigned d) {
    return Day{year(y), month(m), day(d)};
}

// The grid has 42 days, six full weeks. The day passed in just picks the month: 17 July still
// gives a grid from 1 July to 11 August.
TEST(ReleaseDateCalendar, GridStartsOnTheLocalesFirstWeekday) {
    // 1 July 2024 is a Monday.
    const std::vector<Day> mondayFirst = Calendar::gridDays(ymd(2024, 7, 17), monday);
    ASSERT_EQ(mondayFirst.size(), 42U);
    EXPECT_EQ(mondayFirst.front(), ymd(2024, 7, 1));
    EXPECT_EQ(mondayFirst.back(), ymd(2024, 8, 11));
    const std::vector<Day> sundayFirst = Calendar::gridDays(ymd(2024, 7, 17), sunday);
    ASSERT_EQ(sundayFirst.size(), 42U);
    EXPECT_EQ(sundayFirst.front(), ymd(2024, 6, 30));
    // A Sunday 1st (September 2024) opens a Monday-first grid six days early.
    EXPECT_EQ(Calendar::gridDays(ymd(2024, 9, 1), monday).front(), ymd(2024, 8, 26));
    EXPECT_EQ(Calendar::gridDays(ymd(2024, 9, 1), sunday).front(), ymd(2024, 9, 1));

    const std::array<std::string, 7> names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    EXPECT_EQ(Calendar::weekdaySymbols(names, monday),
              (std::array<std::string, 7>{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    EXPECT_EQ(Calendar::weekdaySymbols(names, sunday), names);
    EXPECT_EQ(Calendar::weekdayFromISO(1), monday);
    EXPECT_EQ(Calendar::weekdayFromISO(7), sunday);
}

// An absent month or year keeps that part of the starting day. A day the target month lacks
// becomes its last one, so 31 January turns into 29 February in 2024 but 28 February in 2023.
TEST(ReleaseDateCalendar, MovesClampTheDayToTheMonth) {
    struct Row {
        Day from;
        std::optional<unsigned> month;
        std::optional<int> year;
        Day expected;
    };
    const std::vector<Row> rows{
        {ymd(2024, 1, 31), 2, std::nullopt, ymd(2024, 2, 29)},
        {ymd(2023, 1, 31), 2, std::nullopt, ymd(2023, 2, 28)},
        {ymd(2024, 2, 29), std::nullopt, 2023, ymd(2023, 2, 28)},
        {ymd(2024, 3, 15), 4, 2020, ymd(2020, 4, 15)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Calendar::moved(row.from, row.month, row.year), row.expected);
    }
    EXPECT_EQ(Calendar::stepped(ymd(2024, 1, 31), 1), ymd(2024, 2, 29));
    EXPECT_EQ(Calendar::stepped(ymd(2023, 1, 31), 1), ymd(2023, 2, 28));
    EXPECT_EQ(Calendar::stepped(ymd(2024, 1, 15), -1), ymd(2023, 12, 15));
    // The arrows go below the typed years but never past what a stored date can hold.
    EXPECT_EQ(Calendar::stepped(ymd(1880, 1, 5), -1), ymd(1879, 12, 5));
    // At either end of the range the step has no effect and the same day comes back.
    EXPECT_EQ(Calendar::stepped(ymd(1800, 1, 5), -1), ymd(1800, 1, 5));
    EXPECT_EQ(Calendar::stepped(ymd(2999, 12, 5), 1), ymd(2999, 12, 5));
}

// Clamping also covers numbers too large for an int, so 99999999999 gives 2100. Text that is not a
// number gives nothing.
TEST(ReleaseDateCalendar, TypedYearsAreClamped) {
    const std::vector<std::pair<std::string, std::optional<int>>> rows{
        {"1700", 1880}, {"2500", 2100}, {"1995", 1995}, {" 2001 ", 2001},
        {"-5", 1880},   {"99999999999", 2100}, {"19x5", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(Calendar::typedYear(text), expected) << text;
    }
}

TEST(ReleaseDateCalendar, StartingDayAndWhatIsHandedOver) {
    const Day today = ymd(2026, 12, 12);
    EXPECT_EQ(Calendar::startingDay(PartialDate{.year = 1994}, std::nullopt, today), ymd(1994, 1, 1));
    EXPECT_EQ(Calendar::startingDay(PartialDate{.year = 1994, .month = 6}, std::nullopt, today), ymd(1994, 6, 1));
    // Just the year of the second date is used: 9 March 2008 opens the calendar on 1 January 2008.
    EXPECT_EQ(Calendar::startingDay(std::nullopt, PartialDate{.year = 2008, .month = 3, .day = 9}, today), ymd(2008, 1, 1));
    EXPECT_EQ(Calendar::startingDay(std::nullopt, std::nullopt, today), today);
    // 30 February does not exist, so the calendar opens on today and not on a nearby day.
    EXPECT_EQ(Calendar::startingDay(PartialDate{.year = 2023, .month = 2, .day = 30}, std::nullopt, today), today);

    EXPECT_EQ(Calendar::fullDate(ymd(1994, 1, 1)), (PartialDate{.year = 1994, .month = 1, .day = 1}));
    EXPECT_EQ(Calendar::yearOnly(ymd(1994, 7, 4)), PartialDate{.year = 1994});
}

TEST(ReleaseDateCalendar, CellsShowSelectionTodayAndTheMonth) {
    // July 2024 starts on a Monday, so here the index is the day minus one: cell 2 is the 3rd,
    // cell 16 the 17th, and cell 41 is 11 August.
    const std::vector<Calendar::Cell> cells = Calendar::cells(ymd(2024, 7, 17), ymd(2024, 7, 3), monday);
    ASSERT_EQ(cells.size(), 42U);
    EXPECT_EQ(cells[0].look, Calendar::CellLook::inMonth);
    EXPECT_EQ(cells[0].number, "1");
    EXPECT_EQ(cells[2].look, Calendar::CellLook::today);
    EXPECT_EQ(cells[16].look, Calendar::CellLook::selected);
    EXPECT_EQ(cells[41].look, Calendar::CellLook::outsideMonth);
    // The week before January 1800 cannot be picked.
    const std::vector<Calendar::Cell> first = Calendar::cells(ymd(1800, 1, 1), ymd(2024, 7, 3), monday);
    // 1 January 1800 was a Wednesday, so this grid runs from 30 December 1799 to 9 February 1800.
    // The last cell lies outside January and can still be picked.
    EXPECT_FALSE(first.front().selectable);
    EXPECT_TRUE(first.back().selectable);
}

} // namespace
} // namespace tessary

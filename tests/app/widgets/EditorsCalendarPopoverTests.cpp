/*
 * Drives a release date popover with simulated clicks and keys, then checks the selected day, the
 * values passed to its callback and the cells of its grid. Each test builds a fixture that fixes
 * the locale and today's date and finds controls by object name, so renaming a control breaks the
 * tests. The callback appends to a list, which lets a test compare a whole sequence of picks or
 * show that a movement picked nothing.
 */
#include "widgets/editors/ReleaseDatePopover.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The calendar popover's controls and what each hands over.
namespace tessary {
namespace {

using namespace std::chrono;
using Day = ReleaseDateCalendar::Day;

struct Popover {
    ReleaseDatePopover popover;
    std::vector<std::optional<PartialDate>> picks;

    explicit Popover(std::optional<PartialDate> current, QLocale locale = QLocale(QLocale::English, QLocale::UnitedKingdom)) {
        popover.setWindowFlags(Qt::Widget); // shown as a plain window offscreen
        popover.setCalendarLocale(locale);
        // Today is pinned so that no result hangs on the day the tests run.
        popover.setToday(year(2024) / 7 / 3);
        // An empty date is stored as an entry of its own, so clearing the date can be told apart
        // from no pick at all.
        popover.onPick = [this](std::optional<PartialDate> date) { picks.push_back(date); };
        popover.prepare(current, std::nullopt);
        popover.show();
    }
    template <class Widget>
    Widget* child(const char* name) {
        auto* found = popover.findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST(ReleaseDatePopover, ButtonsAndReturnHandOverTheirValues) {
    Popover fixture(PartialDate{.year = 1994});
    // A date that holds a year alone selects 1 January of that year, which is why the month menu
    // has a month to show.
    EXPECT_EQ(fixture.popover.selectedDay(), Day(year(1994) / 1 / 1));
    EXPECT_EQ(fixture.child<QComboBox>("monthMenu")->currentText(), "January");
    EXPECT_EQ(fixture.child<QLineEdit>("yearField")->text(), "1994");
    QTest::mouseClick(fixture.child<QPushButton>("yearOnly"), Qt::LeftButton);
    QTest::mouseClick(fixture.child<QPushButton>("setDate"), Qt::LeftButton);
    QTest::mouseClick(fixture.child<QPushButton>("clearDate"), Qt::LeftButton);
    // Focus on a cell does not select it. With Monday first, day5 is 1 January 1994 and day10 is 6
    // January, yet Return hands over the selected 1 January.
    fixture.child<QWidget>("day10")->setFocus();
    QTest::keyClick(fixture.child<QWidget>("day10"), Qt::Key_Return);
    const std::vector<std::optional<PartialDate>> expected{
        PartialDate{.year = 1994},
        PartialDate{.year = 1994, .month = 1, .day = 1},
        std::nullopt,
        PartialDate{.year = 1994, .month = 1, .day = 1},
    };
    EXPECT_EQ(fixture.picks, expected);
}

TEST(ReleaseDatePopover, HeaderControlsMoveTheSelectedDay) {
    Popover fixture(PartialDate{.year = 2024, .month = 1, .day = 31});
    QComboBox* month = fixture.child<QComboBox>("monthMenu");
    // Setting the index does not emit activated, which QComboBox keeps for a user's choice, so the
    // test emits it. 31 January moved to February is cut back to the 29th, 2024 being a leap year.
    month->setCurrentIndex(1);
    emit month->activated(1);
    EXPECT_EQ(fixture.popover.selectedDay(), Day(year(2024) / 2 / 29));

    QLineEdit* yearField = fixture.child<QLineEdit>("yearField");
    yearField->setFocus();
    yearField->selectAll();
    QTest::keyClicks(yearField, "2023");
    QTest::keyClick(yearField, Qt::Key_Return);
    // 2023 has no 29 February, so a change of year shortens the day as a change of month does.
    EXPECT_EQ(fixture.popover.selectedDay(), Day(year(2023) / 2 / 28));
    EXPECT_TRUE(fixture.picks.empty()); // Return in the year field only moves
    yearField->selectAll();
    QTest::keyClicks(yearField, "1700");
    QTest::keyClick(yearField, Qt::Key_Return);
    // A typed year below 1880 is raised to 1880 and the field's text is rewritten to match; the
    // year-down button then stops at the same floor.
    EXPECT_EQ(fixture.popover.selectedDay(), Day(year(1880) / 2 / 28));
    EXPECT_EQ(yearField->text(), "1880");
    QTest::mouseClick(fixture.child<QToolButton>("yearDown"), Qt::LeftButton);
    EXPECT_EQ(fixture.popover.selectedDay(), Day(year(1880) / 2 / 28));

    // The arrows go on below 1880, but not below what a stored date can hold.
    for (int step = 0; step < 14; ++step) {
        // Two steps back from February 1880 reach December 1879 and twelve more reach December
        // 1878. Every month has a 28th, so the day never needs shortening.
        QTest::mouseClick(fixture.child<QToolButton>("previousMonth"), Qt::LeftButton);
    }
    EXPECT_EQ(fixture.popover.selectedDay(), Day(year(1878) / 12 / 28));
    // January 1800 is the last month the arrow reaches: another step back leaves the selection as
    // it was, and the cells before that month are disabled.
    fixture.popover.select(Day(year(1800) / 1 / 5));
    QTest::mouseClick(fixture.child<QToolButton>("previousMonth"), Qt::LeftButton);
    EXPECT_EQ(fixture.popover.selectedDay(), Day(year(1800) / 1 / 5));
    EXPECT_FALSE(fixture.child<QWidget>("day0")->isEnabled()); // 29 December 1799
}

TEST(ReleaseDatePopover, WeekdaysFollowTheLocale) {
    Popover monday(PartialDate{.year = 2024, .month = 7, .day = 1});
    Popover sunday(PartialDate{.year = 2024, .month = 7, .day = 1}, QLocale(QLocale::English, QLocale::UnitedStates));
    const auto firstHeading = [](ReleaseDatePopover& popover) {
        // Takes the first label with text in child order, so the weekday headings must come before
        // any other label that has text.
        for (QLabel* label : popover.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                return label->text();
            }
        }
        return QString();
    };
    EXPECT_EQ(firstHeading(monday.popover), "Mon");
    EXPECT_EQ(firstHeading(sunday.popover), "Sun");
    // 1 July 2024 is a Monday: a week that starts on Monday opens the grid with it, while one that
    // starts on Sunday needs one day of June first.
    EXPECT_EQ(monday.child<CalendarDayCell>("day0")->cell().day, Day(year(2024) / 7 / 1));
    EXPECT_EQ(sunday.child<CalendarDayCell>("day0")->cell().day, Day(year(2024) / 6 / 30));
    EXPECT_EQ(monday.child<CalendarDayCell>("day0")->accessibleName(), "Monday, 1 July 2024");
}

} // namespace
} // namespace tessary

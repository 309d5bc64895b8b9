#pragma once

#include "Model/PartialDate.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The arithmetic of the release-date calendar: the selected day, its month
// moves, the 42-day grid and what the calendar hands over. Weekdays are numbered
// 1 for Sunday to 7 for Saturday; the first weekday comes from the user's locale.
namespace tessary::ReleaseDateCalendar {

using Day = std::chrono::year_month_day;

// The years the stored date can be read back in: the arrows and the picks stay
// inside them, so a handed-over date never vanishes at the next read.
inline constexpr int earliestYear = 1800;
inline constexpr int latestYear = 2999;
// The years the year field and its stepper offer.
inline constexpr int earliestTypedYear = 1880;
inline constexpr int latestTypedYear = 2100;

[[nodiscard]] bool isWithinBounds(const Day& day);

// The day the calendar opens on: the stored date with a missing month or day
// taken as 1; else 1 January of the collection's or series' release year; else
// today (also when that day cannot be formed or lies outside the bounds).
[[nodiscard]] Day startingDay(const std::optional<PartialDate>& current,
                              const std::optional<PartialDate>& collectionDate, const Day& today);

// The day with its month and/or year replaced, the day clamped to the new
// month's length; the day itself when that cannot be formed.
[[nodiscard]] Day moved(const Day& day, std::optional<unsigned> month, std::optional<int> year);
// Months added, the day clamped; the day itself beyond the bounds.
[[nodiscard]] Day stepped(const Day& day, int months);
// A year typed into the year field: a whole number (ASCII digits, optionally
// signed) clamped to the typed-year range; absent for anything else.
[[nodiscard]] std::optional<int> typedYear(std::string_view text);
[[nodiscard]] int clampedTypedYear(int year);

// The 42 days of the grid of the day's month, from the week of its 1st.
[[nodiscard]] std::vector<Day> gridDays(const Day& day, int firstWeekday);
// Names listed Sunday first, rotated to begin with the first weekday.
[[nodiscard]] std::array<std::string, 7> weekdaySymbols(const std::array<std::string, 7>& sundayFirst, int firstWeekday);
// The calendar's weekday numbering from ISO's (Monday 1 … Sunday 7).
[[nodiscard]] int weekdayFromISO(int isoWeekday);

// What "Set Date", Return and a double click hand over; "Year Only".
[[nodiscard]] PartialDate fullDate(const Day& day);
[[nodiscard]] PartialDate yearOnly(const Day& day);

// How a day cell reads; the first rule that applies, in this order.
enum class CellLook { selected, today, inMonth, outsideMonth };

struct Cell {
    Day day;
    std::string number;
    CellLook look;
    bool selectable; // inside the bounds
    bool operator==(const Cell&) const = default;
};

[[nodiscard]] std::vector<Cell> cells(const Day& selected, const Day& today, int firstWeekday);

} // namespace tessary::ReleaseDateCalendar

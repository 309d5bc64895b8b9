/*
 * Does the date arithmetic behind the release-date calendar, from the day it opens on to the
 * partial date it hands over. One selected day is the whole state, and the caller holds it: moved
 * and stepped take it and return its successor, or the same day when the move is refused. cells
 * lays that day's month out on the grid from gridDays and marks how each cell looks and whether it
 * can be picked. Stored dates and typed years are range-checked or clamped before they become
 * calendar values.
 */
#include "presenters/editors/ReleaseDateCalendar.hpp"

#include <algorithm>
#include <limits>

namespace tessary::ReleaseDateCalendar {
namespace {

using namespace std::chrono;

// Keeps the wanted day where the month has it, else takes the month's last: 31 in February gives
// 29 for 2024 and 28 for 2023. A month that cannot be formed gives a Day whose ok() is false,
// which callers must test.
Day clampedDay(year y, month m, unsigned wantedDay) {
    const year_month_day_last last{y, month_day_last{m}};
    if (!last.ok()) {
        return Day{};
    }
    return Day{y, m, std::chrono::day(std::min(wantedDay, static_cast<unsigned>(last.day())))};
}

} // namespace

bool isWithinBounds(const Day& day) {
    const int y = static_cast<int>(day.year());
    return day.ok() && y >= earliestYear && y <= latestYear;
}

Day startingDay(const std::optional<PartialDate>& current, const std::optional<PartialDate>& collectionDate,
                const Day& today) {
    const auto formed = [](std::int64_t y, std::int64_t m, std::int64_t d) -> std::optional<Day> {
        // The ranges are checked on the wide integers, before the casts below could turn a huge
        // value into a plausible one. A day such as 31 February passes this test and is rejected
        // by ok().
        if (y < earliestYear || y > latestYear || m < 1 || m > 12 || d < 1 || d > 31) {
            return std::nullopt;
        }
        const Day day{year(static_cast<int>(y)), month(static_cast<unsigned>(m)), std::chrono::day(static_cast<unsigned>(d))};
        return day.ok() ? std::optional(day) : std::nullopt;
    };
    std::optional<Day> day;
    // A stored date that cannot be formed leads straight to today; the collection's date is tried
    // only when no date is stored.
    if (current) {
        day = formed(current->year, current->month.value_or(1), current->day.value_or(1));
    } else if (collectionDate) {
        day = formed(collectionDate->year, 1, 1);
    }
    return day.value_or(today);
}

Day moved(const Day& day, std::optional<unsigned> newMonth, std::optional<int> newYear) {
    const year y = newYear ? year(*newYear) : day.year();
    const month m = newMonth ? month(*newMonth) : day.month();
    if (!y.ok() || !m.ok()) {
        return day;
    }
    const Day result = clampedDay(y, m, static_cast<unsigned>(day.day()));
    return result.ok() ? result : day;
}

// From 31 January 2024 one month on is 29 February, and another is 29 March: the original 31 is
// not remembered. A step from December 2999 to January 3000 is refused.
Day stepped(const Day& day, int months) {
    const year_month shifted = year_month{day.year(), day.month()} + std::chrono::months(months);
    const Day result = clampedDay(shifted.year(), shifted.month(), static_cast<unsigned>(day.day()));
    return isWithinBounds(result) ? result : day;
}

std::optional<int> typedYear(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    bool negative = false;
    if (text.starts_with('-') || text.starts_with('+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only one sign was removed, so "+-5" fails here, as does a lone sign.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Any whole number counts; its size only matters as far as the clamp.
    long long value = 0;
    // Capping after each digit keeps the next multiplication far from overflow, however long the
    // text. "99999999999" ends at the int maximum and is clamped to 2100; "-5" becomes 1880.
    for (const char c : text) {
        value = std::min<long long>(value * 10 + (c - '0'), std::numeric_limits<int>::max());
    }
    return clampedTypedYear(static_cast<int>(negative ? -value : value));
}

int clampedTypedYear(int y) {
    return std::clamp(y, earliestTypedYear, latestTypedYear);
}

// Sunday wraps round: 7 % 7 + 1 is 1, while Monday's 1 becomes 2.
int weekdayFromISO(int isoWeekday) {
    return isoWeekday % 7 + 1;
}

std::vector<Day> gridDays(const Day& day, int firstWeekday) {
    const Day first{day.year(), day.month(), std::chrono::day(1)};
    if (!first.ok()) {
        return {};
    }
    const int weekdayOfFirst = static_cast<int>(weekday(sys_days(first)).c_encoding()) + 1;
    // Days shown before the 1st. With weeks starting on Monday (2), 1 May 2024, a Wednesday (4),
    // gives 2, so the grid starts on 29 April. The second modulo lifts negative results: a Sunday
    // 1st gives -1, then 6.
    const int offset = ((weekdayOfFirst - firstWeekday) % 7 + 7) % 7;
    std::vector<Day> days;
    days.reserve(42);
    const sys_days start = sys_days(first) - std::chrono::days(offset);
    // Six weeks fit every month, as at most 6 leading days and 31 of the month make 37.
    for (int index = 0; index < 42; ++index) {
        days.emplace_back(start + std::chrono::days(index));
    }
    return days;
}

std::array<std::string, 7> weekdaySymbols(const std::array<std::string, 7>& sundayFirst, int firstWeekday) {
    std::array<std::string, 7> rotated;
    for (int index = 0; index < 7; ++index) {
        // With Monday first, index 0 reads slot 1 and index 6 wraps to slot 0, Sunday.
        rotated[static_cast<std::size_t>(index)] = sundayFirst[static_cast<std::size_t>(((firstWeekday - 1 + index) % 7 + 7) % 7)];
    }
    return rotated;
}

PartialDate fullDate(const Day& day) {
    return PartialDate{.year = static_cast<int>(day.year()),
                       .month = static_cast<unsigned>(day.month()),
                       .day = static_cast<unsigned>(day.day())};
}

PartialDate yearOnly(const Day& day) {
    return PartialDate{.year = static_cast<int>(day.year())};
}

std::vector<Cell> cells(const Day& selected, const Day& today, int firstWeekday) {
    std::vector<Cell> result;
    for (const Day& day : gridDays(selected, firstWeekday)) {
        CellLook look = CellLook::outsideMonth;
        // Selected and today are tested before the month, so today keeps its mark even among a
        // neighbouring month's days.
        if (day == selected) {
            look = CellLook::selected;
        } else if (day == today) {
            look = CellLook::today;
        } else if (day.year() == selected.year() && day.month() == selected.month()) {
            look = CellLook::inMonth;
        }
        result.push_back(Cell{.day = day,
                              .number = std::to_string(static_cast<unsigned>(day.day())),
                              .look = look,
                              .selectable = isWithinBounds(day)});
    }
    return result;
}

} // namespace tessary::ReleaseDateCalendar

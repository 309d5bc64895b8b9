/*
 * Reads dates that may lack a day or a month, checks them against the calendar, and writes them as
 * text or keyed JSON. Both ways in, from text and from JSON, end in withoutImpossibleDay, so a day
 * that its known month does not have is dropped while the year and month stay.
 */
#include "Model/PartialDate.hpp"

#include "Platform/Text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <vector>

namespace tessary {

namespace {

// An optional leading "+" and ASCII digits only; anything else, or a value
// that does not fit 64 bits, does not read.
std::optional<std::int64_t> readPiece(std::string_view piece) {
    // from_chars does not accept a leading plus sign, so it is removed first; a second one fails
    // the digit check.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Twenty nines pass the digit check but overflow, which ec reports.
    if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

bool isLeapYear(std::int64_t year) {
    // 2000 is a leap year through the last test; 1900 is not, being divisible by 100 but not by
    // 400.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 0 for a month outside 1–12, so no day is in it.
std::int64_t daysInMonth(std::int64_t year, std::int64_t month) {
    static constexpr std::int64_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return lengths[month - 1];
}

} // namespace

std::optional<PartialDate> PartialDate::fromISOString(std::string_view text) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;

    std::vector<std::int64_t> numbers;
    std::string_view rest = trimmed;
    while (!rest.empty()) {
        const auto dash = rest.find('-');
        const auto piece = rest.substr(0, dash);
        // Empty pieces from leading or doubled dashes are skipped.
        if (!piece.empty()) {
            if (auto number = readPiece(piece)) numbers.push_back(*number);
        }
        // Must come before the next line: npos + 1 wraps to 0, so nothing would be removed and the
        // loop would never end.
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }

    if (numbers.empty()) return std::nullopt;
    const std::int64_t year = numbers[0];
    if (year < 1800 || year > 2999) return std::nullopt;
    PartialDate date{.year = year};
    if (numbers.size() > 1 && numbers[1] >= 1 && numbers[1] <= 12) date.month = numbers[1];
    // This is only a coarse bound. "2023-04-31" passes it, then loses its day in the next step
    // because April has 30 days, leaving 2023-04.
    if (numbers.size() > 2 && numbers[2] >= 1 && numbers[2] <= 31) date.day = numbers[2];
    return date.withoutImpossibleDay();
}

bool PartialDate::isCalendarDay() const {
    // Needs both month and day; a date lacking either is not a calendar day.
    return month && day && *day >= 1 && *day <= daysInMonth(year, *month);
}

PartialDate PartialDate::withoutImpossibleDay() const {
    PartialDate result = *this;
    // A day without a month is left alone, as there is no month length to judge it by.
    if (month && day && !isCalendarDay()) result.day = std::nullopt;
    return result;
}

std::string PartialDate::isoString() const {
    // A missing month ends the text at the year, even if a day is set. Numbers are padded with
    // zeros, so May 2020 gives "2020-05".
    if (!month) return fmt::format("{:04}", year);
    if (!day) return fmt::format("{:04}-{:02}", year, *month);
    return fmt::format("{:04}-{:02}-{:02}", year, *month, *day);
}

KeyedCoding::Json encodeKeyed(const PartialDate& value) {
    return KeyedCoding::ObjectWriter{}
        .field("year", value.year)
        .field("month", value.month)
        .field("day", value.day)
        .done();
}

PartialDate decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<PartialDate>) {
    const KeyedCoding::ObjectReader in(json);
    // The year is taken as stored; the 1800 to 2999 limit applies only when reading text.
    const PartialDate stored{
        .year = in.field<std::int64_t>("year"),
        .month = in.field<std::optional<std::int64_t>>("month"),
        .day = in.field<std::optional<std::int64_t>>("day"),
    };
    // A date stored before impossible days were dropped loads as its text now reads.
    return stored.withoutImpossibleDay();
}

} // namespace tessary

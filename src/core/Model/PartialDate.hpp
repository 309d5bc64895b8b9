#pragma once

#include "Model/KeyedCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// A date known to the year, the month or the day. The record holds whatever
// numbers it is given; only values read from text are range-checked, and a
// decoded one loses a day its month does not have.
struct PartialDate {
    std::int64_t year;
    std::optional<std::int64_t> month = std::nullopt;
    std::optional<std::int64_t> day = std::nullopt;

    // Tolerant reading of "YYYY", "YYYY-MM" or "YYYY-MM-DD": absent unless the
    // text holds a year from 1800 to 2999; a month outside 1–12 or a day outside
    // 1–31 is dropped on its own, without dropping the other parts, and so is a
    // day the month does not have (2005-02-30 reads as 2005-02).
    [[nodiscard]] static std::optional<PartialDate> fromISOString(std::string_view text);

    // Whether the month and day are set and name a day of the Gregorian
    // calendar: only such a date is whole enough for a player's full-date field.
    [[nodiscard]] bool isCalendarDay() const;

    // The date with a day its month does not have dropped, kept to the year and
    // month; a day without a month, never written, is left as it is.
    [[nodiscard]] PartialDate withoutImpossibleDay() const;

    // "%04d", "%04d-%02d" or "%04d-%02d-%02d" by which parts are set; a day
    // without a month is not written. Also the value's description.
    [[nodiscard]] std::string isoString() const;

    bool operator==(const PartialDate&) const = default;
};

KeyedCoding::Json encodeKeyed(const PartialDate& value);
PartialDate decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<PartialDate>);

} // namespace tessary

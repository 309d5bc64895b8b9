/*
 * Turns the text of inspector fields into typed values and back into text. The date and number
 * parsers trim the text, check it strictly and answer with an outcome, where refused text becomes
 * keep and leaves the stored value alone. Dates and numbers share one digit check and one
 * overflow-checked conversion, and dates and lists share one splitter. Nothing is remembered
 * between calls: results depend on the arguments alone, and applySeasonNumber is the one function
 * that changes its argument.
 */
#include "model/InspectorFieldEditing.hpp"

#include "Platform/Text.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

namespace tessary::InspectorFieldEditing {
namespace {

// Each code point one of the ten ASCII digits; a combining mark, a full-width or
// another script's digit fails by itself.
bool isASCIIDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Digits already checked; absent beyond Int64 max rather than wrapping.
std::optional<std::int64_t> digitsValue(std::string_view digits) {
    constexpr std::int64_t maximum = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const char c : digits) {
        const int digit = c - '0';
        // Tested before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // further 7 still passes and gives exactly the maximum, while an 8 lowers the limit to
        // 922337203685477579 and is refused.
        if (value > (maximum - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// The pieces are views into text, so they must not outlive it. Empty pieces are kept: n separators
// give n + 1 pieces, and an empty text gives a single empty one. The date parser relies on this to
// refuse "2020-" and "-2020".
std::vector<std::string_view> piecesAt(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        // After a trailing separator start equals the text's size, which find and substr both
        // accept; the next round then adds the last, empty piece and returns.
        start = end + 1;
    }
}

std::optional<PartialDate> strictPartialDate(std::string_view text) {
    const std::vector<std::string_view> pieces = piecesAt(text, '-');
    if (pieces.empty() || pieces.size() > 3) {
        return std::nullopt;
    }
    // Four digits cannot overflow, so the conversion below has a value and can be dereferenced
    // unchecked.
    if (pieces[0].size() != 4 || !isASCIIDigits(pieces[0])) {
        return std::nullopt;
    }
    const std::int64_t year = *digitsValue(pieces[0]);
    if (year < 1800 || year > 2999) {
        return std::nullopt;
    }
    PartialDate date{.year = year};
    if (pieces.size() == 1) {
        return date;
    }
    // One or two digits are accepted, so "2020-5" and "2020-05" give the same date. Zero is
    // refused along with values above the maximum.
    const auto smallPart = [](std::string_view piece, std::int64_t maximum) -> std::optional<std::int64_t> {
        if (piece.empty() || piece.size() > 2 || !isASCIIDigits(piece)) {
            return std::nullopt;
        }
        const std::int64_t value = *digitsValue(piece);
        return value >= 1 && value <= maximum ? std::optional(value) : std::nullopt;
    };
    date.month = smallPart(pieces[1], 12);
    if (!date.month) {
        return std::nullopt;
    }
    if (pieces.size() == 2) {
        return date;
    }
    date.day = smallPart(pieces[2], 31);
    if (!date.day) {
        return std::nullopt;
    }
    // The range check lets day 31 through for every month, so the calendar decides the rest:
    // 2023-02-29 is refused, 2024-02-29 accepted. The casts lose nothing after the range checks
    // above.
    const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(year)),
                                          std::chrono::month(static_cast<unsigned>(*date.month)),
                                          std::chrono::day(static_cast<unsigned>(*date.day))};
    return day.ok() ? std::optional(date) : std::nullopt;
}

} // namespace

std::vector<std::string> parseList(std::string_view text) {
    std::vector<std::string> list;
    for (const std::string_view piece : piecesAt(text, ',')) {
        std::string item = Text::trimmingWhitespaceAndNewlines(piece);
        if (!item.empty()) {
            list.push_back(std::move(item));
        }
    }
    return list;
}

// Never a keep: an emptied field replaces the stored list with an empty one.
FieldEditOutcome<std::vector<std::string>> parseListOutcome(std::string_view text) {
    return FieldEditOutcome<std::vector<std::string>>::replace(parseList(text));
}

// The space after each comma is trimmed again by parseList, so the text reads back as the same
// list as long as no item is empty, holds a comma or has white space at its ends.
std::string formatList(const std::vector<std::string>& list) {
    std::string text;
    for (std::size_t index = 0; index < list.size(); ++index) {
        text += index == 0 ? "" : ", ";
        text += list[index];
    }
    return text;
}

FieldEditOutcome<std::optional<PartialDate>> parseDate(std::string_view text) {
    using Outcome = FieldEditOutcome<std::optional<PartialDate>>;
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        // The outer optional is set and holds an empty inner one, so isKeep() is false and the
        // stored date is cleared.
        return Outcome::replace(std::nullopt);
    }
    if (auto date = strictPartialDate(trimmed)) {
        return Outcome::replace(std::move(date));
    }
    return Outcome::keep();
}

std::string formatDate(const std::optional<PartialDate>& date) {
    return date ? date->isoString() : std::string();
}

FieldEditOutcome<std::int64_t> parseNonNegativeInt(std::string_view text) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    // A sign, an inner space or a decimal point fails here, so "-5" and "1 000" keep the stored
    // number.
    if (!isASCIIDigits(trimmed)) {
        return FieldEditOutcome<std::int64_t>::keep();
    }
    const std::optional<std::int64_t> value = digitsValue(trimmed);
    return value ? FieldEditOutcome<std::int64_t>::replace(*value) : FieldEditOutcome<std::int64_t>::keep();
}

FieldEditOutcome<std::optional<std::int64_t>> parseOptionalNonNegativeInt(std::string_view text) {
    using Outcome = FieldEditOutcome<std::optional<std::int64_t>>;
    const FieldEditOutcome<std::int64_t> outcome = parseNonNegativeInt(text);
    // Rewrapped because the two outcomes differ in type: the plain number becomes a set inner
    // optional, and no path here produces an empty one.
    return outcome.isKeep() ? Outcome::keep() : Outcome::replace(*outcome.replacement);
}

std::string formatOptionalInt(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

std::string parseTrimmed(std::string_view text) {
    return Text::trimmingWhitespace(text);
}

std::optional<std::string> parseTrimmedOptional(std::string_view text) {
    std::string trimmed = Text::trimmingWhitespace(text);
    return trimmed.empty() ? std::nullopt : std::optional(std::move(trimmed));
}

std::string defaultSeasonTitle(std::int64_t number) {
    return number == 0 ? std::string("Specials") : "Season " + std::to_string(number);
}

void applySeasonNumber(std::int64_t number, std::optional<SeasonMetadata>& season) {
    if (!season) {
        season = SeasonMetadata{.number = number, .title = defaultSeasonTitle(number)};
        return;
    }
    season->number = number;
    // Tested on the old title, so "Season 1" given number 0 becomes "Specials", and "Specials"
    // given 2 becomes "Season 2".
    if (season->title.starts_with("Season ") || season->title == "Specials") {
        season->title = defaultSeasonTitle(number);
    }
}

} // namespace tessary::InspectorFieldEditing

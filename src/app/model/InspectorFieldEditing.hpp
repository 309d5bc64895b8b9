#pragma once

#include "Model/PartialDate.hpp"
#include "Model/SeasonMetadata.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

// What a field's text reads as: a value to store (which may itself be an absent
// optional, clearing the field), or nothing to store.
template <class T>
struct FieldEditOutcome {
    // Absent: keep the stored value.
    std::optional<T> replacement;

    [[nodiscard]] static FieldEditOutcome replace(T value) { return FieldEditOutcome{std::optional<T>(std::move(value))}; }
    [[nodiscard]] static FieldEditOutcome keep() { return FieldEditOutcome{std::nullopt}; }
    [[nodiscard]] bool isKeep() const noexcept { return !replacement.has_value(); }

    bool operator==(const FieldEditOutcome&) const = default;
};

// The rules by which the inspector's fields change a file's metadata; the model's
// edits apply them too, so that a field typed and a field edited agree. Two white
// space sets are used: "white space and newlines" (the White_Space property) for
// dates, numbers and lists, and "spaces and tabs" (Zs and tab) for free text,
// where a line break is content.
namespace InspectorFieldEditing {

// Pieces between commas, each trimmed of white space and newlines, empty ones
// dropped; order and repeats kept.
[[nodiscard]] std::vector<std::string> parseList(std::string_view text);
[[nodiscard]] FieldEditOutcome<std::vector<std::string>> parseListOutcome(std::string_view text);
[[nodiscard]] std::string formatList(const std::vector<std::string>& list);

// Blank: no date. Otherwise a strict year, year-month or year-month-day, each
// part ASCII digits, years 1800–2999, a day that exists; anything else keeps.
[[nodiscard]] FieldEditOutcome<std::optional<PartialDate>> parseDate(std::string_view text);
[[nodiscard]] std::string formatDate(const std::optional<PartialDate>& date);

// ASCII digits only (after trimming white space and newlines), up to Int64 max;
// anything else, the empty text included, keeps.
[[nodiscard]] FieldEditOutcome<std::int64_t> parseNonNegativeInt(std::string_view text);
// The same, never clearing: an emptied field keeps the stored number.
[[nodiscard]] FieldEditOutcome<std::optional<std::int64_t>> parseOptionalNonNegativeInt(std::string_view text);
[[nodiscard]] std::string formatOptionalInt(const std::optional<std::int64_t>& value);

// Spaces and tabs trimmed from both ends; line breaks stay.
[[nodiscard]] std::string parseTrimmed(std::string_view text);
// The same, an empty result being no value.
[[nodiscard]] std::optional<std::string> parseTrimmedOptional(std::string_view text);

// "Specials" for season 0, "Season N" otherwise.
[[nodiscard]] std::string defaultSeasonTitle(std::int64_t number);

// Gives the season the number. No season: a new one with the default title and
// nothing else. A season: its title follows the number only while it is a
// default one ("Season …" or "Specials"); a title of its own stays.
void applySeasonNumber(std::int64_t number, std::optional<SeasonMetadata>& season);

} // namespace InspectorFieldEditing

// The typed text of one field kept apart from the stored value it edits. Each
// distinct parsed value is handed over once: the value pending (handed over, not
// yet back as the stored value) is what the next parse is compared with.
template <class Value>
struct DraftFieldSession {
    std::string draft;
    std::optional<Value> lastCommittedValue;

    template <class Format>
    [[nodiscard]] static DraftFieldSession make(const Value& storedValue, Format&& format) {
        return DraftFieldSession{.draft = std::string(format(storedValue)), .lastCommittedValue = std::nullopt};
    }

    // A replacement is the value to hand to the model now; keep means nothing.
    template <class Parse>
    [[nodiscard]] FieldEditOutcome<Value> userEdited(std::string_view text, const Value& storedValue, Parse&& parse) {
        if (text == draft) {
            return FieldEditOutcome<Value>::keep();
        }
        draft = std::string(text);
        FieldEditOutcome<Value> outcome = parse(std::string_view(draft));
        if (outcome.isKeep()) {
            return outcome;
        }
        const Value& reference = lastCommittedValue ? *lastCommittedValue : storedValue;
        if (*outcome.replacement == reference) {
            return FieldEditOutcome<Value>::keep();
        }
        lastCommittedValue = *outcome.replacement;
        return outcome;
    }

    // Return, focus loss or disabling: the formatted value, the pending one first.
    template <class Format>
    void tidy(const Value& storedValue, Format&& format) {
        draft = std::string(format(lastCommittedValue ? *lastCommittedValue : storedValue));
        lastCommittedValue.reset();
    }

    // A new stored value: the field's own commit coming back leaves a focused
    // field's text as typed; any other change replaces the text at once.
    template <class Format>
    void syncFromStoredValue(const Value& storedValue, bool isFocused, Format&& format) {
        const bool ownCommit = lastCommittedValue && *lastCommittedValue == storedValue;
        if (!(ownCommit && isFocused)) {
            draft = std::string(format(storedValue));
        }
        lastCommittedValue.reset();
    }

    bool operator==(const DraftFieldSession&) const = default;
};

} // namespace tessary

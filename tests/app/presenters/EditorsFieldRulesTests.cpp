/*
 * Checks the rules that turn text from an inspector field into a new value or a decision to keep
 * the stored one, and the session that applies them while someone types. The date and number
 * parsers answer keep for text they cannot read; blank text clears a date or a list but not a
 * number. The session holds the typed draft and the last value it handed out. Text goes in through
 * userEdited, the stored value comes back through syncFromStoredValue, and tidy then puts the
 * draft into its standard form.
 */
#include "model/InspectorFieldEditing.hpp"

#include <gtest/gtest.h>

#include <limits>

// How typed text becomes a stored value, and the draft session of one field.
namespace tessary {
namespace {

namespace Fields = InspectorFieldEditing;
using DateOutcome = FieldEditOutcome<std::optional<PartialDate>>;
using IntOutcome = FieldEditOutcome<std::int64_t>;

// A date outcome has two kinds of nothing: keep leaves the stored date alone, while "none" is a
// replacement by no date, which clears it. isKeep is asked first because replacement is
// dereferenced after it.
std::string describe(const DateOutcome& outcome) {
    if (outcome.isKeep()) {
        return "keep";
    }
    return *outcome.replacement ? (*outcome.replacement)->isoString() : "none";
}

// The year takes exactly four digits, from 1800 to 2999; month and day take one or two, so
// 2020-1-5 reads and 2020-005 does not. The day must exist in its month: 1900 was no leap year,
// 2000 was. White space is dropped at both ends, Unicode kinds included, but not inside the date.
TEST(FieldRules, DatesReadStrictly) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"2024-02-29", "2024-02-29"},
        {"2023-02-29", "keep"},
        {"2020-04-30", "2020-04-30"},
        {"2020-04-31", "keep"},
        {"2020-1-5", "2020-01-05"},
        {"2020-3", "2020-03"},
        {"2020", "2020"},
        {"1800", "1800"},
        {"1799", "keep"},
        {"3000", "keep"},
        {"2999-12-31", "2999-12-31"},
        {"1900-02-29", "keep"},
        {"2000-02-29", "2000-02-29"},
        {"2020-", "keep"},
        {"-2020", "keep"},
        {"2020--05", "keep"},
        {"2020-05-05-01", "keep"},
        {"2020-005", "keep"},
        {"2020-13", "keep"},
        {"2020-00", "keep"},
        {"2020-05-32", "keep"},
        {"20201-05", "keep"},
        {"202", "keep"},
        {"2020 -05", "keep"},
        {"2020-+5", "keep"},
        {"\uFF12\uFF10\uFF12\uFF10", "keep"}, // full-width digits
        {"2020-1\u0301", "keep"},             // a digit with a combining mark
        {"", "none"},
        {" \t\n\u3000\u2028", "none"},
        {" \u00A02020-05-05\n", "2020-05-05"},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(describe(Fields::parseDate(text)), expected) << text;
    }
    EXPECT_EQ(Fields::formatDate(std::nullopt), "");
    // Formatting pads the year to four digits, and it also writes years that parseDate would
    // refuse.
    EXPECT_EQ(Fields::formatDate(PartialDate{.year = 987, .month = 3, .day = 4}), "0987-03-04");
}

// A number beyond 64 bits is refused, not held at the maximum: 9223372036854775807 reads and one
// more does not. Signs, grouping and digits of other scripts are refused too, while leading zeros
// are dropped.
TEST(FieldRules, NonNegativeNumbersAreASCIIDigitsOnly) {
    const std::vector<std::pair<std::string, IntOutcome>> rows{
        {"0", IntOutcome::replace(0)},
        {"007", IntOutcome::replace(7)},
        {" 12\n", IntOutcome::replace(12)},
        {"9223372036854775807", IntOutcome::replace(std::numeric_limits<std::int64_t>::max())},
        {"9223372036854775808", IntOutcome::keep()},
        {"99999999999999999999", IntOutcome::keep()},
        {"+5", IntOutcome::keep()},
        {"-1", IntOutcome::keep()},
        {"1 000", IntOutcome::keep()},
        {"1,000", IntOutcome::keep()},
        {"1.5", IntOutcome::keep()},
        {"\uFF15", IntOutcome::keep()},
        {"\u0665", IntOutcome::keep()}, // Arabic-Indic five
        {"5\u0301", IntOutcome::keep()},
        {"", IntOutcome::keep()},
        {"   ", IntOutcome::keep()},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(Fields::parseNonNegativeInt(text), expected) << text;
    }
    using OptionalOutcome = FieldEditOutcome<std::optional<std::int64_t>>;
    EXPECT_EQ(Fields::parseOptionalNonNegativeInt("07"), OptionalOutcome::replace(7));
    EXPECT_EQ(Fields::parseOptionalNonNegativeInt(""), OptionalOutcome::keep()); // never clears
    EXPECT_EQ(Fields::formatOptionalInt(std::nullopt), "");
    // A negative stored value can be shown, although the same text could not be typed in.
    EXPECT_EQ(Fields::formatOptionalInt(-12345), "-12345");
}

// Items are trimmed at both ends and empty ones dropped, but repeats stay. A line break at the
// edge of an item goes, while one inside it survives, as in "Line\nBreak".
TEST(FieldRules, ListsSplitOnCommasOnly) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Fields::parseList("  a, ,b,   ,c  "), (List{"a", "b", "c"}));
    EXPECT_EQ(Fields::parseList(""), List{});
    EXPECT_EQ(Fields::parseList(" , ,\n"), List{});
    EXPECT_EQ(Fields::parseList("Drama, Drama"), (List{"Drama", "Drama"}));
    EXPECT_EQ(Fields::parseList("Sci-Fi; Fantasy/Horror,\nLine\nBreak\n"), (List{"Sci-Fi; Fantasy/Horror", "Line\nBreak"}));
    // Blank text is a real replacement by the empty list, so emptying the field empties the stored
    // list.
    EXPECT_EQ(Fields::parseListOutcome(" , "), FieldEditOutcome<List>::replace({}));
    EXPECT_EQ(Fields::formatList({"Drama", "Drama"}), "Drama, Drama");
    EXPECT_EQ(Fields::formatList({}), "");
}

// Trimming takes spaces and tabs but no line breaks. A lone "\n" therefore counts as text and is
// stored, whereas " \t" gives no value.
TEST(FieldRules, TrimmedTextKeepsLineBreaks) {
    EXPECT_EQ(Fields::parseTrimmed(" \t\u00A0PG\u2003 "), "PG");
    EXPECT_EQ(Fields::parseTrimmed("\nPG\n"), "\nPG\n");
    EXPECT_EQ(Fields::parseTrimmedOptional(" \t"), std::nullopt);
    EXPECT_EQ(Fields::parseTrimmedOptional("\n"), std::optional<std::string>("\n"));
    EXPECT_EQ(Fields::parseTrimmedOptional(" tt01 "), std::optional<std::string>("tt01"));
}

// A session over a number: the stored value, what each step returns, what it leaves.
struct NumberField {
    // Plays the model's part. It starts at the same 5 the session is made from, and type does not
    // change it, so a test decides when a commit arrives by calling storedBecomes.
    std::int64_t stored = 5;
    DraftFieldSession<std::int64_t> session =
        DraftFieldSession<std::int64_t>::make(5, [](std::int64_t v) { return std::to_string(v); });
    // Counts the calls to the parser, which shows whether repeated text is skipped.
    int parses = 0;

    IntOutcome type(std::string_view text) {
        return session.userEdited(text, stored, [this](std::string_view t) {
            ++parses;
            return Fields::parseNonNegativeInt(t);
        });
    }
    void storedBecomes(std::int64_t value, bool focused) {
        stored = value;
        session.syncFromStoredValue(value, focused, [](std::int64_t v) { return std::to_string(v); });
    }
    void tidy() {
        session.tidy(stored, [](std::int64_t v) { return std::to_string(v); });
    }
};

TEST(DraftFieldSession, CommitsEachDistinctValueOnce) {
    NumberField field;
    EXPECT_EQ(field.session.draft, "5");
    EXPECT_EQ(field.type("5 "), IntOutcome::keep()); // equals the stored value
    EXPECT_EQ(field.type("6"), IntOutcome::replace(6));
    // While a commit is pending, new text is compared with that commit and not with the stored
    // value. Otherwise typing 5 after 6 would look unchanged against the stored 5, and the 6 would
    // win.
    EXPECT_EQ(field.session.lastCommittedValue, 6);
    EXPECT_EQ(field.type("5"), IntOutcome::replace(5)); // 5 again before the 6 is stored
    EXPECT_EQ(field.type("5x"), IntOutcome::keep());
    EXPECT_EQ(field.session.draft, "5x");
    // Text that cannot be read leaves the pending commit as it was.
    EXPECT_EQ(field.session.lastCommittedValue, 5);

    const int parses = field.parses;
    EXPECT_EQ(field.type("5x"), IntOutcome::keep()); // the same text is not parsed again
    EXPECT_EQ(field.parses, parses);
}

TEST(DraftFieldSession, StoredValuesAndTidying) {
    // The field's own commit coming back while focused leaves the typing alone.
    NumberField focused;
    ASSERT_EQ(focused.type("007"), IntOutcome::replace(7));
    focused.storedBecomes(7, true);
    EXPECT_EQ(focused.session.draft, "007");
    // The matching value settles the pending commit, so the tidying below goes by the stored
    // value.
    EXPECT_EQ(focused.session.lastCommittedValue, std::nullopt);
    focused.tidy();
    EXPECT_EQ(focused.session.draft, "7");

    // Not focused: the formatted value at once.
    NumberField unfocused;
    ASSERT_EQ(unfocused.type("007"), IntOutcome::replace(7));
    unfocused.storedBecomes(7, false);
    EXPECT_EQ(unfocused.session.draft, "7");

    // A change made elsewhere replaces the typing, focused or not, and ends the pending commit.
    NumberField elsewhere;
    ASSERT_EQ(elsewhere.type("8"), IntOutcome::replace(8));
    elsewhere.storedBecomes(9, true);
    EXPECT_EQ(elsewhere.session.draft, "9");
    EXPECT_EQ(elsewhere.session.lastCommittedValue, std::nullopt);
    // No commit is pending here, and the unreadable draft still gives way to the new stored value.
    NumberField idle;
    ASSERT_EQ(idle.type("12x"), IntOutcome::keep());
    idle.storedBecomes(3, true);
    EXPECT_EQ(idle.session.draft, "3");

    // Unreadable text tidies back to the stored value; a commit the model never
    // stored tidies to the committed value.
    NumberField unreadable;
    ASSERT_EQ(unreadable.type("-1"), IntOutcome::keep());
    unreadable.tidy();
    EXPECT_EQ(unreadable.session.draft, "5");
    NumberField lost;
    ASSERT_EQ(lost.type("6"), IntOutcome::replace(6));
    lost.tidy();
    // The stored value is still 5, yet the draft settles on 6 and tidying ends the pending commit.
    EXPECT_EQ(lost.session, (DraftFieldSession<std::int64_t>{.draft = "6", .lastCommittedValue = std::nullopt}));
}

// A date typed key by key commits the year, the month and the day as each reads.
TEST(DraftFieldSession, DateTypedKeyByKey) {
    std::optional<PartialDate> stored;
    auto session = DraftFieldSession<std::optional<PartialDate>>::make(stored, Fields::formatDate);
    std::vector<std::string> commits;
    std::string typed;
    // Nine keys give three commits. 2, 20 and 202 are too short for a year, 2020- and 2020-1- end
    // in a dash, and 2020-1-0 names no day, so these keep the stored date.
    for (const char c : std::string("2020-1-05")) {
        typed += c;
        const DateOutcome outcome = session.userEdited(typed, stored, Fields::parseDate);
        if (!outcome.isKeep()) {
            commits.push_back(describe(outcome));
            stored = *outcome.replacement;
            // The field counts as focused, so the draft stays as typed. Without focus, 2020-1
            // would be rewritten as 2020-01 in the middle of typing.
            session.syncFromStoredValue(stored, true, Fields::formatDate);
        }
    }
    EXPECT_EQ(commits, (std::vector<std::string>{"2020", "2020-01", "2020-01-05"}));
    EXPECT_EQ(session.draft, "2020-1-05");
    session.tidy(stored, Fields::formatDate);
    EXPECT_EQ(session.draft, "2020-01-05");
}

} // namespace
} // namespace tessary

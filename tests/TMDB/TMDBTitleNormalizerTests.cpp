/*
 * Checks how titles are made comparable, mostly through tables of input and expected result. The
 * normal form is the base, and two titles are equal when their forms match and are not empty.
 * Episode titles add a part number that is split off the end, compared on its own, and written out
 * in words when a title is tidied. Each table pairs accepted spellings with near misses that have
 * to stay unrecognised.
 */
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

namespace N = TMDBTitleNormalizer;

TEST(TMDBTitleNormalizer, NormalFormOfTitles) {
    const struct {
        const char* title;
        const char* normal;
    } cases[] = {
        {"The Captain\u2019s Log (U.S.A.)", "the captains log u s a"},
        {"Salt & Pepper: Live", "salt and pepper live"},
        {"Rock 'n\u2019 Roll", "rock n roll"},
        {"Rock \u2018n\u2019 Roll", "rock n roll"}, // the left mark becomes a space
        {"Rock n Roll", "rock n roll"},
        {"\"Quoted\"\u201Ctitle\u201D", "quoted title"},
        {"...!?", ""},
        {"", ""},
        {"  Two \t Words \n", "two words"},
        {"Cafe\u0301", "caf\u00E9"},               // decomposed input gives the composed form
        {"Caf\u00E9", "caf\u00E9"},
        {"a.\u0301b", "a b"},                      // a mark after punctuation goes with it
        {"\u00C9COLE \u0130STANBUL", "\u00E9cole i\u0307stanbul"}, // full lower-casing keeps the dot of İ
        {"STRASSE Stra\u00DFe", "strasse stra\u00DFe"},
        {"\u00BD Price \u2166", "\u00BD price \u2176"}, // numbers of any type stay
        {"Amélie\u2014Le Film", "am\u00E9lie le film"},
    };
    for (const auto& c : cases) EXPECT_EQ(N::normalize(c.title), c.normal) << c.title;
}

TEST(TMDBTitleNormalizer, TitlesEqualNeedsANonEmptyNormalForm) {
    EXPECT_TRUE(N::titlesEqual("The Captain's Log", "the captains log"));
    EXPECT_TRUE(N::titlesEqual("Salt & Pepper", "SALT AND PEPPER"));
    EXPECT_TRUE(N::titlesEqual("Cafe\u0301", "Caf\u00E9"));
    // The whole form has to match; one added letter is enough to tell two titles apart.
    EXPECT_FALSE(N::titlesEqual("The Captain's Log", "The Captain's Logs"));
    // Both forms are empty here and would match as plain strings. Without the extra rule, any two
    // titles made of punctuation would count as the same.
    EXPECT_FALSE(N::titlesEqual("!!!", "???"));
    EXPECT_FALSE(N::titlesEqual("", ""));
}

TEST(TMDBTitleNormalizer, SplitsAPartNumberAtTheEnd) {
    using Split = std::optional<N::PartSplit>;
    // In parentheses the label may be missing, so "(2)" is enough. Numbers may be digits, Roman
    // numerals up to xii or words up to twenty, which is why XIII and Twentyone fail. A label has
    // to stand as a word of its own: "Counterpart 2" does not end in a part. The base is trimmed
    // but keeps its case, and only the last part is taken off, so "Pilot (Part 1) Part 3" keeps
    // its first one.
    const struct {
        const char* title;
        Split split;
    } cases[] = {
        {"Pilot (Part 2)", N::PartSplit{"Pilot", 2}},
        {"Pilot (Pt. II)", N::PartSplit{"Pilot", 2}},
        {"Pilot (ep3)", N::PartSplit{"Pilot", 3}},
        {"Pilot ( Episode  twelve )", N::PartSplit{"Pilot", 12}},
        {"Pilot (2)", N::PartSplit{"Pilot", 2}},
        {"Pilot(xii)", N::PartSplit{"Pilot", 12}},
        {"Pilot (Part Twenty)", N::PartSplit{"Pilot", 20}},
        {"Pilot: Part Two", N::PartSplit{"Pilot", 2}},
        {"Pilot, Part 2", N::PartSplit{"Pilot", 2}},
        {"Pilot \u2013 Episode 3", N::PartSplit{"Pilot", 3}},
        {"Pilot \u2014 Episode 3", N::PartSplit{"Pilot", 3}},
        {"Pilot - Part iv", N::PartSplit{"Pilot", 4}},
        {"Pilot Part II", N::PartSplit{"Pilot", 2}},
        {"PILOT (PART TWO)", N::PartSplit{"PILOT", 2}},
        {" \n Pilot (Part 2) \t", N::PartSplit{"Pilot", 2}},
        {"Pilot (1999)", N::PartSplit{"Pilot", 1999}},      // any number in parentheses
        {"Pilot (Part 1) Part 3", N::PartSplit{"Pilot (Part 1)", 3}},
        {"Pilot (0)", std::nullopt},                       // 0 and zero are no parts
        {"Pilot (Zero)", std::nullopt},
        {"Pilot (Part XIII)", std::nullopt},
        {"Pilot (Part Twentyone)", std::nullopt},
        {"Pilot (99999999999999999999)", std::nullopt},    // past the 64-bit range
        {"Part 2", std::nullopt},                          // no base before the part
        {"!! (Part 2)", std::nullopt},                     // a base of punctuation alone
        {"Pilot Part", std::nullopt},
        {"Pilot (Part 2) extended", std::nullopt},
        {"Counterpart 2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(N::splitPartNumber(c.title), c.split) << c.title;
}

TEST(TMDBTitleNormalizer, EpisodeTitlesEqualUnlessTheirPartsDiffer) {
    // "Pilot (Part 1)" and "Pilot, Part One" both split into Pilot and 1, so they match. A part on
    // one side only does not prevent a match, as "Pilot (Part 1)" and "Pilot" show. The bases
    // still have to agree, which "The Pilot" and "Pilot" do not.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Pilot (Part 1)", "Pilot, Part One", true},
        {"Pilot (Part 1)", "Pilot", true},
        {"pilot", "Pilot (Pt. I)", true},
        {"Pilot (Part 1)", "Pilot (Part 2)", false},
        {"Pilot: Part Two", "Pilot (2)", true},
        {"The Pilot (Part 1)", "Pilot", false},
        {"!!", "??", false},
        {"Part 2", "Part 2", true}, // equal normal forms before any split
    };
    for (const auto& c : cases) {
        EXPECT_EQ(N::episodeTitlesEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
        // The same pair the other way round, since the answer must not depend on which title comes
        // first.
        EXPECT_EQ(N::episodeTitlesEqual(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(TMDBTitleNormalizer, TidiesOnlyAPartInParenthesesAtTheEnd) {
    // Numbers up to twenty are written as words and larger ones as digits, so 20 gives Twenty and
    // 21 stays 21. In " Part (x) " the word Part is the base, and x is read as ten. A title whose
    // part cannot be split off, such as "Pilot (0)" or "(Part 2)", comes back unchanged.
    const struct {
        const char* title;
        const char* tidied;
    } cases[] = {
        {"Pilot (Part 2)", "Pilot, Episode Two"},
        {"Pilot (2)", "Pilot, Episode Two"},
        {"Pilot (Part II)", "Pilot, Episode Two"},
        {"Pilot (Pt. 20)", "Pilot, Episode Twenty"},
        {"Pilot (Pt. 21)", "Pilot, Episode 21"},
        {"Pilot (1999)", "Pilot, Episode 1999"},
        {"PILOT (PART TWO)", "PILOT, Episode Two"},
        {"  Pilot (Part 1) \n", "Pilot, Episode One"},
        {"Pilot (0)", "Pilot (0)"},
        {"Pilot (Zero)", "Pilot (Zero)"},
        {" Part (x) ", "Part, Episode Ten"},
        {"(Part 2)", "(Part 2)"},
        {"Pilot, Part 2", "Pilot, Part 2"},       // recognised, but does not end with ")"
        {" Pilot Part II ", " Pilot Part II "},   // returned untrimmed
        {"Pilot (Director's Cut)", "Pilot (Director's Cut)"},
    };
    for (const auto& c : cases) EXPECT_EQ(N::tidiedEpisodeTitle(c.title), c.tidied) << c.title;
}

} // namespace
} // namespace tessary

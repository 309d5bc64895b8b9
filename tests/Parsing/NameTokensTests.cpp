/*
 * Tests the text rules of PlexNameParser, mostly by tables of inputs and expected results run
 * through one function, with no file or folder touched. The rules take a name apart into title,
 * year, identifiers and labels, split off an extras suffix, read a season folder's number and
 * compare titles. Refused rows sit beside accepted ones to fix where a rule ends.
 */
#include "Parsing/PlexNameParser.hpp"
#include "ParsingTestSupport.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace PlexNameParser;
using std::nullopt;

using testing::ids;

TEST(NameTokens, ReadIdentifiersYearsEditionsAndVersionLabels) {
    struct Case {
        const char* name;
        NameTokens expected;
    };
    // Of two identifiers of one kind the first counts, so {tmdb-1} {tmdb-2} gives 1. Without white
    // space about the hyphen no version label is read: (2019)-Director's Cut loses only the year.
    // An extras suffix stops the label form too, which leaves Making Of-featurette in the title.
    // In (1850) (2019) the first number is out of range and the second is not taken either.
    const Case cases[] = {
        {"Film (2019) {tmdb-603}", {.title = "Film", .year = 2019, .ids = ids("603")}},
        {"Film [imdbid-tt0000001] {TVDBID - 81 } (1999)",
         {.title = "Film", .year = 1999, .ids = ids(nullopt, "tt0000001", "81")}},
        {"Film {tmdb-1} {tmdb-2}", {.title = "Film", .ids = ids("1")}},
        {"Film {tmdb-movie/603}", {.title = "Film", .ids = ids("movie/603")}},
        {"Film (2019) {edition-Final Cut} - Remaster",
         {.title = "Film", .year = 2019, .edition = "Final Cut", .versionLabel = "Remaster"}},
        {"Film (2019) - Director's Cut", {.title = "Film", .year = 2019, .versionLabel = "Director's Cut"}},
        // The version form takes any four digits; the plain year step only 1880 to 2100.
        {"Film (1850) - Director's Cut", {.title = "Film", .year = 1850, .versionLabel = "Director's Cut"}},
        {"Film (1850)", {.title = "Film (1850)"}},
        {"Film (2101)", {.title = "Film (2101)"}},
        {"Film (1880)", {.title = "Film", .year = 1880}},
        {"Film (1850) (2019)", {.title = "Film (1850) (2019)"}},
        {"Film (2019) - Making Of-featurette", {.title = "Film - Making Of-featurette", .year = 2019}},
        {"Film (2019)-Director's Cut", {.title = "Film -Director's Cut", .year = 2019}},
        {"1917 (2019)", {.title = "1917", .year = 2019}},
        {"", {.title = ""}},
        {"  The   Film  (2019)  extra  ", {.title = "The Film extra", .year = 2019}},
        {"- Film -", {.title = "Film"}},
        // Unicode digits match the pattern's \d but are no number: the label stays, the year does not.
        {"Film (\u0662\u0660\u0661\u0669) - Cut", {.title = "Film", .versionLabel = "Cut"}},
        {"Film\u00A0(2019)", {.title = "Film", .year = 2019}}, // a no-break space is white space
        {"[edition-]Film", {.title = "[edition-]Film"}},
    };
    for (const auto& c : cases) {
        // The whole NameTokens is compared, so a field that a row leaves out must come back empty.
        EXPECT_EQ(extractTokens(c.name), c.expected) << c.name;
    }
}

TEST(NameTokens, SplitTrailingExtrasSuffixes) {
    struct Case {
        const char* text;
        std::optional<TrailingExtraSuffix> expected;
    };
    // The category is the word after the last hyphen. Where text stands between that hyphen and an
    // earlier one, it is the extra's name, and hyphens inside words count as well: X-Men-trailer
    // gives X and Men. A missing name is an empty string, while nullopt means there is no suffix
    // at all, as for trailers or a word set off only by a space.
    const Case cases[] = {
        {"Pilot - Gag Reel-featurette", TrailingExtraSuffix{"Pilot", "Gag Reel", ExtraCategory::featurette}},
        {"Film - Teaser - TRAILER", TrailingExtraSuffix{"Film", "Teaser", ExtraCategory::trailer}},
        {"Film-trailer", TrailingExtraSuffix{"Film", "", ExtraCategory::trailer}},
        {"-trailer", TrailingExtraSuffix{"", "", ExtraCategory::trailer}},
        {"X-Men-trailer", TrailingExtraSuffix{"X", "Men", ExtraCategory::trailer}},
        {"Film -  -trailer", TrailingExtraSuffix{"Film -", "", ExtraCategory::trailer}},
        {"Film-behindthescnes", TrailingExtraSuffix{"Film", "", ExtraCategory::behindTheScenes}},
        {"Film-behindthescenes", TrailingExtraSuffix{"Film", "", ExtraCategory::behindTheScenes}},
        {"Film-deleted", TrailingExtraSuffix{"Film", "", ExtraCategory::deletedScene}},
        {"Film-short", TrailingExtraSuffix{"Film", "", ExtraCategory::short_}},
        {"Film - Director's Cut-other", TrailingExtraSuffix{"Film", "Director's Cut", ExtraCategory::other}},
        {"Film-trailers", nullopt},
        {"Film - Director's Cut", nullopt},
        {"Film trailer", nullopt},
        {"", nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitTrailingExtraSuffix(c.text), c.expected) << c.text;
    }
}

TEST(NameTokens, ReadSeasonFolderNumbers) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> expected;
    };
    // Zero is a real answer, the specials, and must not be confused with nullopt for a folder that
    // is no season. The whole name has to match: one to four digits (Season1234 reads, Season
    // 12345 does not), then at most blanks and a single line end. Leading zeros go, so 0042 is 42.
    const Case cases[] = {
        {"Season 1", 1},       {"season01", 1},         {"SERIES 12", 12},      {"  Season 3  ", 3},
        {"Season 0", 0},       {"Season 2019", 2019},   {"Specials", 0},        {"SPECIALS", 0},
        {" specials ", 0},     {"\tSeason\u00A07", 7},  {"Season 12345", nullopt},
        {"Season 1 (2019)", nullopt}, {"Season", nullopt}, {"S01", nullopt},   {"Special", nullopt},
        {"Staffel 1", nullopt}, {"Season 1.txt", nullopt}, {"Season \u0663", nullopt},
        // Where a plain ASCII reading must agree with the pattern: other separators,
        // line ends, digits counted, letters that fold to the words.
        {"seaSON\t\t0042", 42},  {"Season\v5", 5},       {"Season\n1", 1},      {"Season 1\n", 1},
        {"Season 1\r\n", 1},   {"Season 1\n\n", nullopt}, {"Season1234", 1234},  {"Seasons 1", nullopt},
        {"Series", nullopt},    {"Season -1", nullopt},  {"Season 1a", nullopt}, {"Saison 1", nullopt},
        {"\u017Feason 2", 2},   {"Season 1\u00A0", 1},  {"Specials 1", nullopt}, {"S\u00E9ries 1", nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseSeasonFolderNumber(c.name), c.expected) << c.name;
    }
}

TEST(NameTokens, ComparesTitlesByTheirLettersAndNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Show: The Beginning", "show the beginning", true},
        {"The Show: Part 2", "theshowpart2", true},
        {"!!!", "???", false},
        {"", "", false},
        {"Show", "", false},
        {"Am\u00E9lie", "ame\u0301lie", true},     // composed and decomposed
        {"Am\u00E9lie", "Amelie", false},          // an accented letter is another letter
        {"q\u0303", "q", false},                   // a mark with no composed form stays with its letter
        {"- \u0303Show", "Show", true},            // a mark on a dropped character goes with it
        {"\u0421\u0435\u0440\u0438\u0430\u043B", "\u0441\u0435\u0440\u0438\u0430\u043B!", true},
        {"STRASSE", "stra\u00DFe", false},
        {"Show \u2160", "show \u2170", true},      // Roman numerals are numbers and lower-case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameTitle(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
    EXPECT_EQ(titleKey("The Show: Part 2"), "theshowpart2");
}

TEST(NameTokens, NamesUntitledSeasonsAndEpisodesAndCodesPlaces) {
    EXPECT_EQ(seasonName(0), "Specials");
    EXPECT_EQ(seasonName(12), "Season 12");
    EXPECT_EQ(episodeName(3), "Episode 3");
    // Numbers are padded to two digits and longer ones are written in full, so a season named by
    // its year keeps all four.
    EXPECT_EQ((EpisodePlace{1, 2}).code(), "S01E02");
    EXPECT_EQ((EpisodePlace{2019, 105}).code(), "S2019E105");
}

} // namespace
} // namespace tessary

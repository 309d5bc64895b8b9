/*
 * Checks how chapter names are told apart as generic or as real titles, and which generic ones get
 * replaced by a numbered name. The first test feeds single names to isGeneric; the second runs
 * placesToTidy over a whole list, where the position of a name decides its tidy text. A name has
 * to be generic before its place is listed for tidying.
 */
#include "Chapters/ChapterNames.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(ChapterNames, TellsGenericNamesFromTitles) {
    struct Row {
        const char* name;
        bool generic;
    };
    // Near misses sit beside the accepted forms: 00:05:00.123456789 has nine fraction digits and
    // counts as a time, ten digits do not, and 100:00 fails where 1:23 passes.
    const Row rows[] = {
        {"", true},
        {"   ", true},
        {" \n\t", true},
        {"7", true},
        {"#07", true},
        {"# 7", true},
        {"007.", true},
        {"1:23", true},
        {"01:02:03", true},
        {"00:05:00.000", true},
        {"00:05:00,5", true},
        {"00:05:00.123456789", true},
        {"Chapter 1", true},
        {" Chapter 1 \n", true},
        {"CHAPTER01", true},
        {"chapter_02", true},
        {"Ch. 3", true},
        {"ch3", true},
        {"chap-4", true},
        {"Chap.#5.", true},
        {"Chapitre 12", true},
        {"Kapitel 10.", true},
        {"Capítulo 3", true},
        {"Capitulo 3", true},
        {"Capitolo 3", true},
        {"Hoofdstuk 3", true},
        {"Kapittel 3", true},
        {"Kapitola 3", true},
        {"Rozdział 5", true},
        {"Rozdzial 5", true},
        {"ROZDZIAŁ 5", true},
        {"Bölüm 2", true},
        {"Bolum 2", true},
        {"Fejezet 2", true},
        {"Avsnitt 2", true},
        {"Глава 3", true},
        {"ГЛАВА 3", true},
        {"チャプター 4", true},
        {"Chapter One", false},
        {"Chapter 1: The Storm", false},
        {"Prologue", false},
        {"Intro", false},
        {"1.5", false},
        {"100:00", false},
        {"00:05:00.0000000000", false},
        {"Scene 3", false},
        {"Part 2", false},
        {"Chapters 2", false},
        {"2 Chapter", false},
        {"Chapter\n2", true}, // a line break is white space inside the name too
        {"Chapter \u0663", true}, // a digit of another script
        {"Chapter 3\u00A0", true},
        {"Chapter 3a", false},
    };
    for (const auto& row : rows) EXPECT_EQ(ChapterNames::isGeneric(row.name), row.generic) << row.name;
}

TEST(ChapterNames, ListsPlacesToTidy) {
    const std::vector<std::optional<std::string>> names{
        "Chapter 1",      // already tidy
        std::nullopt,     // absent: generic
        "Chapter 3",      // tidy for its position
        "The Storm",      // a title
        "Chapter 3",      // generic, but to become Chapter 5
        " Chapter 6",     // generic after trimming, but not the tidy text
        "00:12:00.000",   // hand-edited
        "",
    };
    // Results are zero-based indices, while the tidy number is one higher: index 4 holds Chapter 3
    // but should read Chapter 5, so it is listed. Index 6 is generic too, yet the second argument
    // keeps it out as hand-edited.
    EXPECT_EQ(ChapterNames::placesToTidy(names, {6}), (std::vector<std::int64_t>{1, 4, 5, 7}));
    EXPECT_EQ(ChapterNames::placesToTidy(names, {0, 1, 2, 3, 4, 5, 6, 7}), std::vector<std::int64_t>{});
    EXPECT_EQ(ChapterNames::tidyName(5), "Chapter 5");
}

} // namespace
} // namespace tessary

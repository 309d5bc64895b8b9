#include "Platform/Locale.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {
namespace {

TEST(Locale, NamesLanguagesAndRegionsWithoutSubstitution) {
    EXPECT_EQ(Locale::languageName("fr", "en"), "French");
    EXPECT_EQ(Locale::languageName("fr-CA", "en"), "French");
    EXPECT_EQ(Locale::languageName("de", "fr-FR"), "allemand");
    EXPECT_EQ(Locale::languageName("xx", "en"), std::nullopt);
    EXPECT_EQ(Locale::languageName("-", "en"), std::nullopt);
    EXPECT_EQ(Locale::regionName("QX", "en"), std::nullopt);
    EXPECT_EQ(Locale::regionName("JP", "de_DE"), "Japan");
}

TEST(Locale, NeverFallsBackToTheProcessLocale) {
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de", "DE"), status);
    // A locale without data names nothing, rather than naming in German.
    EXPECT_EQ(Locale::regionName("DE", "xx"), std::nullopt);
    EXPECT_EQ(Locale::languageName("fr", "tlh"), std::nullopt);
    // A covered locale with a region the data lacks falls back to its language.
    EXPECT_EQ(Locale::regionName("DE", "fr-XX"), "Allemagne");
    EXPECT_EQ(Locale::regionName("DE", "en"), "Germany");
    icu::Locale::setDefault(previous, status);
}

TEST(Locale, StandardCollatorOrdersNumbersByValueAndCaseLast) {
    const Locale::StandardCollator collator("en");
    EXPECT_LT(collator.compare("Item 9", "Item 10"), 0);
    EXPECT_LT(collator.compare("apple", "Banana"), 0);
    EXPECT_LT(collator.compare("\xC3\x89gypte", "Finlande"), 0); // an accent does not push É after F
    EXPECT_NE(collator.compare("a", "A"), 0);
    EXPECT_EQ(collator.compare("same", "same"), 0);
}

TEST(Locale, StandardCollatorOrdersFileNamesAsAFileManagerDoes) {
    const Locale::StandardCollator root("");
    const std::pair<const char*, const char*> ascending[] = {
        {"Episode 2.mkv", "Episode 10.mkv"},
        {"Episode 9.mkv", "Episode 10.mkv"},
        {"A.mkv", "b.mkv"},
        {"a.mkv", "B.mkv"},
        {"Cafe.mkv", "Caf\u00e9.mkv"},
        {"Season 2/z.mkv", "Season 10/a.mkv"},
    };
    for (const auto& [a, b] : ascending) {
        EXPECT_LT(root.compare(a, b), 0) << a << " before " << b;
        EXPECT_GT(root.compare(b, a), 0) << b << " after " << a;
    }
    EXPECT_EQ(root.compare("Caf\u00e9.mkv", "Cafe\u0301.mkv"), 0); // canonically equivalent
    // The locale passed in decides: Swedish sorts "ä" after "z", the root beside "a";
    // a tag that cannot be read sorts by the root rules.
    EXPECT_LT(root.compare("\u00e4", "z"), 0);
    EXPECT_GT(Locale::StandardCollator("sv-SE").compare("\u00e4", "z"), 0);
    EXPECT_LT(Locale::StandardCollator("not a tag!").compare("\u00e4", "z"), 0);
}

// Names that a plain reading of ASCII orders wrongly as well as rightly: numbers,
// case, accents written both ways, punctuation, bytes that are not UTF-8.
std::vector<std::string> collatorTrickyNames() {
    return {
        "Show 10/Season 2/Episode 1.mkv", "Show 9/Season 10/a.mkv", "Show 9/Season 2/z.mkv",
        "show 9/season 2/Z.mkv",          "Show 9/Season 02/z.mkv", "Show 9/Season 2/z.mkv",
        "Episode 007.mkv",                "Episode 7.mkv",          "Episode 0.mkv",
        "Episode 00.mkv",                 "Episode.mkv",            "Episode-1.mkv",
        "Episode_1.mkv",                  "Episode 1 (1).mkv",      "episode 1.MKV",
        "Aarhus.mkv",                     "Zebra.mkv",              "chata.mkv",
        "hrad.mkv",                       "Caf\u00e9.mkv",          "Cafe\u0301.mkv",
        "Cafe.mkv",                       "\u00c4pple.mkv",         "Tab\there.mkv",
        "Tabhere.mkv",                    "",                       "~/x.mkv",
        "12345678901234567890.mkv",       "9.mkv",                  "\xff\xfe broken.mkv",
        "\u30a2\u30fc.mkv",               "\u30a2\u30a2.mkv",
    };
}

const char* const collatorTestLocales[] = {"", "en", "da", "cs", "sv-SE", "fr-CA", "ja"};

// Many names at once come out exactly as a stable sort by compare() puts them,
// in locales whose rules a plain reading of ASCII gets wrong as well as right.
TEST(Locale, StableOrderIsAStableSortByTheCollator) {
    std::vector<std::string> names = collatorTrickyNames();
    // A long run of plain names as a drop of a library has them.
    std::vector<std::string> library;
    for (int show = 1; show <= 12; ++show) {
        for (int episode = 1; episode <= 25; ++episode) {
            library.push_back("/media/TV/Show " + std::to_string(show) + "/Season 01/Show " + std::to_string(show) +
                              " - S01E" + std::to_string(100 + episode).substr(1) + ".mkv");
        }
    }
    names.insert(names.end(), library.begin(), library.end());
    std::mt19937 shuffle(7);
    for (const char* tag : collatorTestLocales) {
        const Locale::StandardCollator collator(tag);
        for (int round = 0; round < 3; ++round) {
            std::ranges::shuffle(names, shuffle);
            const std::vector<std::string_view> texts(names.begin(), names.end());
            std::vector<std::size_t> expected(texts.size());
            std::iota(expected.begin(), expected.end(), std::size_t{0});
            std::ranges::stable_sort(expected, [&](std::size_t a, std::size_t b) {
                return collator.compare(texts[a], texts[b]) < 0;
            });
            EXPECT_EQ(collator.stableOrder(texts), expected) << "locale \"" << tag << "\"";
        }
        // The plain names alone, in order already and reversed.
        std::vector<std::string_view> plain(library.begin(), library.end());
        std::ranges::stable_sort(plain, [&](std::string_view a, std::string_view b) { return collator.compare(a, b) < 0; });
        std::vector<std::size_t> identity(plain.size());
        std::iota(identity.begin(), identity.end(), std::size_t{0});
        EXPECT_EQ(collator.stableOrder(plain), identity) << "locale \"" << tag << "\"";
        std::ranges::reverse(plain);
        std::vector<std::size_t> reversed(identity.rbegin(), identity.rend());
        EXPECT_EQ(collator.stableOrder(plain), reversed) << "locale \"" << tag << "\"";
    }
    EXPECT_TRUE(Locale::StandardCollator("").stableOrder({}).empty());
}

// Sort keys compared as bytes order every pair of names as compare() does, equal
// keys exactly for names that compare equal (a long name outgrows the first guess
// at the key's size).
TEST(Locale, SortKeysCompareAsTheCollatorDoes) {
    std::vector<std::string> names = collatorTrickyNames();
    names.push_back(std::string(300, 'x') + "\u00e9" + std::string(300, '\xe3'));
    names.push_back("Caf\u00e9.mkv");
    const auto sign = [](auto value) { return (value > 0) - (value < 0); };
    for (const char* tag : collatorTestLocales) {
        const Locale::StandardCollator collator(tag);
        std::vector<std::string> keys;
        for (const auto& name : names) keys.push_back(collator.sortKey(name));
        for (std::size_t a = 0; a < names.size(); ++a) {
            for (std::size_t b = 0; b < names.size(); ++b) {
                EXPECT_EQ(sign(keys[a].compare(keys[b])), sign(collator.compare(names[a], names[b])))
                    << "locale \"" << tag << "\": \"" << names[a] << "\" and \"" << names[b] << "\"";
            }
        }
    }
}

TEST(Locale, CapitalisesTheFirstLetterOfEachWord) {
    EXPECT_EQ(Locale::capitalizingWords("norv\xC3\xA9gien bokm\xC3\xA5l", "fr"), "Norv\xC3\xA9gien Bokm\xC3\xA5l");
    EXPECT_EQ(Locale::capitalizingWords("English", "en"), "English");
}

} // namespace
} // namespace tessary

#include "Platform/Locale.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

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

TEST(Locale, CapitalisesTheFirstLetterOfEachWord) {
    EXPECT_EQ(Locale::capitalizingWords("norv\xC3\xA9gien bokm\xC3\xA5l", "fr"), "Norv\xC3\xA9gien Bokm\xC3\xA5l");
    EXPECT_EQ(Locale::capitalizingWords("English", "en"), "English");
}

} // namespace
} // namespace tessary

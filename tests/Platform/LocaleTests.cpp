#include "Platform/Locale.hpp"

#include <gtest/gtest.h>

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

TEST(Locale, StandardCollatorOrdersNumbersByValueAndCaseLast) {
    const Locale::StandardCollator collator("en");
    EXPECT_LT(collator.compare("Item 9", "Item 10"), 0);
    EXPECT_LT(collator.compare("apple", "Banana"), 0);
    EXPECT_LT(collator.compare("\xC3\x89gypte", "Finlande"), 0); // an accent does not push É after F
    EXPECT_NE(collator.compare("a", "A"), 0);
    EXPECT_EQ(collator.compare("same", "same"), 0);
}

TEST(Locale, CapitalisesTheFirstLetterOfEachWord) {
    EXPECT_EQ(Locale::capitalizingWords("norv\xC3\xA9gien bokm\xC3\xA5l", "fr"), "Norv\xC3\xA9gien Bokm\xC3\xA5l");
    EXPECT_EQ(Locale::capitalizingWords("English", "en"), "English");
}

} // namespace
} // namespace tessary

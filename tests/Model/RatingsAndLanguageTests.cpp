#include "Model/MetadataLanguage.hpp"
#include "Model/RatingSystems.hpp"
#include "Platform/Locale.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tessary {
namespace {

TEST(RatingSystems, TableHoldsTheCommonCountriesOnlyWithCodesInOrder) {
    const auto& table = RatingSystems::byCountry();
    ASSERT_EQ(table.size(), RatingSystems::common.size());
    for (auto code : RatingSystems::common) EXPECT_TRUE(table.contains(std::string(code))) << code;
    EXPECT_EQ(table.at("GB"), (std::vector<std::string>{"U", "PG", "12A", "12", "15", "18", "R18"}));
    EXPECT_EQ(table.at("US")[2], "PG-13");
    EXPECT_EQ(table.at("AU")[3], "MA15+");
    EXPECT_FALSE(table.contains("gb"));
    EXPECT_FALSE(table.contains("SE"));
    EXPECT_EQ(RatingSystems::common.front(), "GB");
    EXPECT_EQ(RatingSystems::common.back(), "JP");
}

TEST(RatingSystems, EveryCountryOffersItsCodesInOrder) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows{
        {"GB", {"U", "PG", "12A", "12", "15", "18", "R18"}},
        {"US", {"G", "PG", "PG-13", "R", "NC-17", "NR", "TV-Y", "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA"}},
        {"IE", {"G", "PG", "12A", "15A", "16", "18"}},
        {"CA", {"G", "PG", "14A", "18A", "R"}},
        {"AU", {"G", "PG", "M", "MA15+", "R18+", "X18+"}},
        {"NZ", {"G", "PG", "M", "R13", "R15", "R16", "R18"}},
        {"DE", {"0", "6", "12", "16", "18"}},
        {"FR", {"U", "10", "12", "16", "18"}},
        {"ES", {"A", "7", "12", "16", "18"}},
        {"IT", {"T", "6+", "14+", "18+"}},
        {"NL", {"AL", "6", "9", "12", "14", "16", "18"}},
        {"JP", {"G", "PG12", "R15+", "R18+"}},
    };
    ASSERT_EQ(rows.size(), RatingSystems::common.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(RatingSystems::common[i], rows[i].first);
        EXPECT_EQ(RatingSystems::byCountry().at(rows[i].first), rows[i].second) << rows[i].first;
    }
}

TEST(RatingSystems, OtherCountriesLeaveOutCommonAreaAndUnnamedCodes) {
    const auto others = RatingSystems::otherCountries("en-GB");
    ASSERT_GT(others.size(), 150u);
    std::set<std::string> codes;
    for (const auto& country : others) {
        EXPECT_EQ(country.code.size(), 2u) << country.code;
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(country.code[0])) &&
                    std::isalpha(static_cast<unsigned char>(country.code[1])))
            << country.code;
        EXPECT_FALSE(country.name.empty());
        EXPECT_NE(country.name, country.code) << "a code without a name slipped through";
        codes.insert(country.code);
    }
    EXPECT_EQ(codes.size(), others.size());
    for (auto code : RatingSystems::common) EXPECT_FALSE(codes.contains(std::string(code))) << code;
    EXPECT_TRUE(codes.contains("SE"));
    EXPECT_TRUE(codes.contains("BR"));
    // The region list offers numeric areas and codes with no name; neither survives.
    const auto regions = Locale::isoRegions();
    EXPECT_NE(std::find(regions.begin(), regions.end(), "001"), regions.end());
    EXPECT_FALSE(codes.contains("001"));
    EXPECT_FALSE(codes.contains("ZZ"));
}

TEST(RatingSystems, OtherCountriesAreSortedByNameInTheGivenLocale) {
    for (const char* tag : {"en-US", "fr-FR"}) {
        const auto others = RatingSystems::otherCountries(tag);
        const Locale::StandardCollator collator(tag);
        for (std::size_t i = 1; i < others.size(); ++i) {
            EXPECT_LE(collator.compare(others[i - 1].name, others[i].name), 0)
                << tag << ": " << others[i - 1].name << " / " << others[i].name;
        }
    }
    // Equatorial Guinea comes before Finland in English but its French name
    // (Guinée équatoriale) after Finlande: the order follows the locale's names.
    const auto position = [](const std::vector<RatingSystems::Country>& list, std::string_view code) {
        return std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.code == code; }) - list.begin();
    };
    const auto english = RatingSystems::otherCountries("en");
    const auto french = RatingSystems::otherCountries("fr");
    EXPECT_LT(position(english, "GQ"), position(english, "FI"));
    EXPECT_GT(position(french, "GQ"), position(french, "FI"));
    EXPECT_EQ(english[static_cast<std::size_t>(position(english, "SE"))].name, "Sweden");
    EXPECT_EQ(french[static_cast<std::size_t>(position(french, "SE"))].name, "Suède");
}

TEST(RatingSystems, NameFallsBackToTheCode) {
    EXPECT_EQ(RatingSystems::name("GB", "en"), "United Kingdom");
    EXPECT_EQ(RatingSystems::name("DE", "fr"), "Allemagne");
    EXPECT_EQ(RatingSystems::name("QX", "en"), "QX");
    EXPECT_EQ(RatingSystems::name("", "en"), "");
}

TEST(MetadataLanguage, RecognisesEnglishByItsFirstPart) {
    for (const char* code : {"en", "en-GB", "EN-us", "en_AU", "  en-GB \n", "\ten"}) {
        EXPECT_TRUE(MetadataLanguage::isEnglish(code)) << code;
    }
    for (const char* code : {"eng", "fr-EN", "-en", "_en", "", "   ", "e n"}) {
        EXPECT_FALSE(MetadataLanguage::isEnglish(code)) << code;
    }
}

} // namespace
} // namespace tessary

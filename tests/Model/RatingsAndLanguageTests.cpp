/*
 * Tests the table of age-rating codes by country, the list of remaining countries, and the
 * recognition of English language tags. The table and the common list must name the same
 * countries, and otherCountries must supply further ones from the region codes, without repeats or
 * nameless entries. Names and their order both follow the locale passed in, so the sorting test
 * compares neighbours with a collator for that same locale.
 */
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
    // Equal sizes, together with finding each common code in the table, rule out an extra country
    // there as long as the common list has no repeats.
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

TEST(RatingSystems, EveryCountryOffersDistinctCodesFromAllAgesUp) {
    for (const auto& [country, codes] : RatingSystems::byCountry()) {
        EXPECT_GE(codes.size(), 4u) << country;
        // A set drops repeats, so its size falls below that of the list as soon as one code occurs
        // twice.
        EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size()) << country << " repeats a code";
        for (const auto& code : codes) {
            EXPECT_FALSE(code.empty()) << country;
            EXPECT_EQ(code.find_first_of(" \t\n"), std::string::npos) << country << ": '" << code << "'";
        }
    }
    // Known tables run from all ages to adults only; films come before television in the US.
    const auto& table = RatingSystems::byCountry();
    EXPECT_EQ(table.at("DE"), (std::vector<std::string>{"0", "6", "12", "16", "18"}));
    EXPECT_EQ(table.at("JP"), (std::vector<std::string>{"G", "PG12", "R15+", "R18+"}));
    const auto& us = table.at("US");
    // Gives the position of a code, or the list's size when it is missing. A missing code then
    // fails the comparison in which it stands on the left; TV-MA never stands there, so the check
    // on the last entry covers it.
    const auto at = [&](std::string_view code) { return std::find(us.begin(), us.end(), code) - us.begin(); };
    EXPECT_LT(at("G"), at("PG"));
    EXPECT_LT(at("PG"), at("PG-13"));
    EXPECT_LT(at("PG-13"), at("R"));
    EXPECT_LT(at("R"), at("NC-17"));
    EXPECT_LT(at("NC-17"), at("TV-Y"));
    EXPECT_LT(at("TV-Y"), at("TV-MA"));
    EXPECT_EQ(us.back(), "TV-MA");
    EXPECT_EQ(RatingSystems::common[1], "US");
}

TEST(RatingSystems, OtherCountriesLeaveOutCommonAreaAndUnnamedCodes) {
    const auto others = RatingSystems::otherCountries("en-GB");
    ASSERT_GT(others.size(), 150u);
    std::set<std::string> codes;
    for (const auto& country : others) {
        EXPECT_EQ(country.code.size(), 2u) << country.code;
        // The cast matters because isalpha is undefined for a negative char, which a byte outside
        // ASCII can be.
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(country.code[0])) &&
                    std::isalpha(static_cast<unsigned char>(country.code[1])))
            << country.code;
        EXPECT_FALSE(country.name.empty());
        EXPECT_NE(country.name, country.code) << "a code without a name slipped through";
        codes.insert(country.code);
    }
    // The set and the list have the same size only if no country was listed twice.
    EXPECT_EQ(codes.size(), others.size());
    for (auto code : RatingSystems::common) EXPECT_FALSE(codes.contains(std::string(code))) << code;
    EXPECT_TRUE(codes.contains("SE"));
    EXPECT_TRUE(codes.contains("BR"));
    // The region list offers numeric areas and codes with no name; neither survives.
    const auto regions = Locale::isoRegions();
    // Proves that the numeric area is in the input. Without this, its absence from the result
    // would not show that it had been filtered out.
    EXPECT_NE(std::find(regions.begin(), regions.end(), "001"), regions.end());
    EXPECT_FALSE(codes.contains("001"));
    EXPECT_FALSE(codes.contains("ZZ"));
}

TEST(RatingSystems, OtherCountriesAreSortedByNameInTheGivenLocale) {
    for (const char* tag : {"en-US", "fr-FR"}) {
        const auto others = RatingSystems::otherCountries(tag);
        const Locale::StandardCollator collator(tag);
        // Starts at the second entry and compares it with the one before, so an empty list is
        // harmless. Zero is allowed because two names may collate as equal.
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
    // No region has the code QX, so the code itself comes back; an empty code likewise gives an
    // empty name instead of an error.
    EXPECT_EQ(RatingSystems::name("QX", "en"), "QX");
    EXPECT_EQ(RatingSystems::name("", "en"), "");
}

TEST(MetadataLanguage, RecognisesEnglishByItsFirstPart) {
    // Case is ignored, both hyphen and underscore end the first part, and white space around the
    // tag is dropped.
    for (const char* code : {"en", "en-GB", "EN-us", "en_AU", "  en-GB \n", "\ten"}) {
        EXPECT_TRUE(MetadataLanguage::isEnglish(code)) << code;
    }
    // The first part must be exactly \"en\": \"eng\" is longer, \"fr-EN\" has it second, and
    // \"-en\" has an empty first part. Space inside the tag is not removed, so \"e n\" fails too.
    for (const char* code : {"eng", "fr-EN", "-en", "_en", "", "   ", "e n"}) {
        EXPECT_FALSE(MetadataLanguage::isEnglish(code)) << code;
    }
}

} // namespace
} // namespace tessary

/*
 * Pins down the small value types that describe media: dates, ratings, cast members, external
 * identifiers, and the collection, item, season and tag records. The first tests feed one type at
 * a time with edge values and compare its text or derived identifiers. The last test sends whole
 * records through KeyedCoding and back, so it depends on those types comparing field by field. No
 * test shares state with another, and they can run in any order.
 */
#include "Model/CastMember.hpp"
#include "Model/CollectionMetadata.hpp"
#include "Model/ContentRating.hpp"
#include "Model/CustomTag.hpp"
#include "Model/ExternalIDs.hpp"
#include "Model/ItemMetadata.hpp"
#include "Model/PartialDate.hpp"
#include "Model/SeasonMetadata.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using std::nullopt;

// Reading trims the ends, splits at hyphens and keeps the pieces that read as whole numbers; the
// first becomes the year, then month, then day. In "2020-May-06" the piece "May" is skipped, so 6
// moves up into the month. A year outside 1800 to 2999 rejects the whole text, while a bad month
// or day loses only itself.
TEST(PartialDate, ReadsTextTolerantly) {
    struct Case {
        const char* text;
        std::optional<PartialDate> date;
    };
    // White space is trimmed only at the two ends. In "2020 - 05" the pieces keep their inner
    // spaces, neither reads as a number, and no date results. In "2020-05-06T10:00:00Z" the third
    // piece is not wholly a number, so the day is dropped and the month stays.
    const Case cases[] = {
        {" \t2020-05-06\n ", PartialDate{2020, 5, 6}},
        {"2020-5-6", PartialDate{2020, 5, 6}},
        {"2020", PartialDate{2020}},
        {"1800", PartialDate{1800}},
        {"2999", PartialDate{2999}},
        {"1799-01-01", nullopt},
        {"3000", nullopt},
        {"2020-13-05", PartialDate{2020, nullopt, 5}}, // the day survives a rejected month
        {"2020-05-00", PartialDate{2020, 5}},
        {"2020-05-32", PartialDate{2020, 5}},
        {"2020-02-31", PartialDate{2020, 2}}, // a day the month does not have keeps year and month
        {"2005-02-29", PartialDate{2005, 2}},
        {"1900-02-29", PartialDate{1900, 2}},
        {"2000-02-29", PartialDate{2000, 2, 29}},
        {"2003-04-31", PartialDate{2003, 4}},
        {"2020-May-06", PartialDate{2020, 6}},
        {"2020-05-06T10:00:00Z", PartialDate{2020, 5}},
        {"2020 - 05", nullopt},
        {"+2020", PartialDate{2020}},
        {"2020-+05", PartialDate{2020, 5}},
        {"++2020", nullopt},
        {"+-2020", PartialDate{2020}}, // "+" alone does not read
        {"2020--05", PartialDate{2020, 5}},
        {"-2020-", PartialDate{2020}},
        {"2020-05-06-07", PartialDate{2020, 5, 6}},
        {"99999999999999999999-2020-07", PartialDate{2020, 7}}, // an overflowing piece is skipped
        {"\u0662\u0660\u0662\u0660", nullopt},                   // digits must be ASCII
        {"2020\u3000", PartialDate{2020}},                       // any Unicode white space is trimmed
        {"", nullopt},
        {"   ", nullopt},
    };
    // The input is printed in quotes on failure, since several cases differ only in white space.
    for (const auto& c : cases) EXPECT_EQ(PartialDate::fromISOString(c.text), c.date) << '"' << c.text << '"';
}

// A session saved before impossible days were dropped loads to the month.
TEST(PartialDate, StoredImpossibleDayLoadsAsItsMonth) {
    // Decoding applies the same month lengths as reading text: 2005 is no leap year, so day 30 of
    // February goes and the month stays.
    EXPECT_EQ(KeyedCoding::decodedText<PartialDate>(R"({"year":2005,"month":2,"day":30})"), (PartialDate{2005, 2}));
    EXPECT_EQ(KeyedCoding::decodedText<PartialDate>(R"({"year":2004,"month":2,"day":29})"), (PartialDate{2004, 2, 29}));
    // Without a month there is no length to check the day against, so it is kept.
    EXPECT_EQ(KeyedCoding::decodedText<PartialDate>(R"({"year":2004,"day":29})"), (PartialDate{2004, nullopt, 29}));
}

// Printing stops at the first absent part, so a day without a month is left out: year 2020 with
// day 4 prints as "2020", not as something that could be misread as a month.
TEST(PartialDate, PrintsOnlyTheKnownLeadingParts) {
    EXPECT_EQ((PartialDate{1999, 7, 4}).isoString(), "1999-07-04");
    EXPECT_EQ((PartialDate{2020, 5}).isoString(), "2020-05");
    // Four digits is a minimum width for the year, filled with zeros. Building a date directly
    // applies no year range, unlike reading one from text.
    EXPECT_EQ((PartialDate{5}).isoString(), "0005");
    EXPECT_EQ((PartialDate{2020, nullopt, 4}).isoString(), "2020");
    EXPECT_EQ((PartialDate{123456, 1, 2}).isoString(), "123456-01-02");
    // Reading and printing together normalise the text, adding the zeros that "2020-5-6" lacks.
    EXPECT_EQ(PartialDate::fromISOString("2020-5-6")->isoString(), "2020-05-06");
}

TEST(ContentRating, DisplaysCountryOnlyWhenGiven) {
    EXPECT_EQ((ContentRating{"12A"}).displayString(), "12A");
    // An empty country counts as absent; otherwise the result would end in empty parentheses.
    EXPECT_EQ((ContentRating{"12A", ""}).displayString(), "12A");
    EXPECT_EQ((ContentRating{"12A", "GB"}).displayString(), "12A (GB)");
}

// The identifier joins actor and character with "|", and an absent character leaves the second
// half empty. Absent and empty roles therefore share an identifier while comparing unequal, so
// equal identifiers must not be taken to mean equal members.
TEST(CastMember, IdentityIgnoresPicturesButEqualityDoesNot) {
    const CastMember noRole{.actor = "Ann"};
    const CastMember emptyRole{.actor = "Ann", .character = ""};
    EXPECT_EQ(noRole.id(), "Ann|");
    EXPECT_EQ(emptyRole.id(), "Ann|");
    // Spaces are kept as stored, so two spellings that differ only in them are two identities.
    EXPECT_EQ((CastMember{.actor = " Ann", .character = "Eve "}).id(), " Ann|Eve ");

    const CastMember withThumb{.actor = "Ann", .character = "Eve", .thumbURL = "https://example.org/a.jpg"};
    const CastMember withoutThumb{.actor = "Ann", .character = "Eve"};
    EXPECT_EQ(withThumb.id(), withoutThumb.id());
    EXPECT_NE(withThumb, withoutThumb);
    EXPECT_NE(noRole, emptyRole);
}

TEST(ExternalIDs, TMDBNumberTagValueAndAddress) {
    struct Case {
        std::optional<std::string> tmdb;
        std::optional<std::string> number;
        std::optional<std::string> tagValue; // with prefix "movie"
        std::optional<std::string> address;  // with kind "tv"
    };
    // One leading kind prefix is removed whatever its letter case, and the caller's kind takes its
    // place: "tv/77" asked for with "movie" gives "movie/77". The remainder is not checked for
    // digits, which is why "movie/tv/5" leaves "tv/5". A leading space stops the prefix from being
    // recognised.
    const Case cases[] = {
        {"42", "42", "movie/42", "https://www.themoviedb.org/tv/42"},
        {"movie/42", "42", "movie/42", "https://www.themoviedb.org/tv/42"},
        {"MOVIE/42", "42", "movie/42", "https://www.themoviedb.org/tv/42"},
        {"tv/77", "77", "movie/77", "https://www.themoviedb.org/tv/77"},
        {"Collection/9", "9", "movie/9", "https://www.themoviedb.org/tv/9"},
        {"movie/tv/5", "tv/5", "movie/tv/5", "https://www.themoviedb.org/tv/tv/5"}, // one prefix only
        {" movie/42", " movie/42", "movie/ movie/42", "https://www.themoviedb.org/tv/ movie/42"},
        {"tv/", "", nullopt, nullopt},
        {"", nullopt, nullopt, nullopt},
        {nullopt, nullopt, nullopt, nullopt},
    };
    for (const auto& c : cases) {
        const ExternalIDs ids{.tmdb = c.tmdb, .other = {}};
        const auto label = c.tmdb.value_or("(absent)");
        EXPECT_EQ(ids.tmdbNumericID(), c.number) << label;
        EXPECT_EQ(ids.tmdbTagValue("movie"), c.tagValue) << label;
        EXPECT_EQ(ids.tmdbURL("tv"), c.address) << label;
    }
    EXPECT_EQ((ExternalIDs{.tmdb = "42", .other = {}}).tmdbURL("movie"), "https://www.themoviedb.org/movie/42");
}

// The identifier goes into the address without trimming or escaping; only an absent or empty one
// gives no address.
TEST(ExternalIDs, IMDbAddressKeepsTheIdentifierAsStored) {
    EXPECT_EQ((ExternalIDs{.imdb = "tt0111161", .other = {}}).imdbURL(), "https://www.imdb.com/title/tt0111161/");
    EXPECT_EQ((ExternalIDs{.imdb = " tt1 ", .other = {}}).imdbURL(), "https://www.imdb.com/title/ tt1 /");
    EXPECT_EQ((ExternalIDs{.imdb = "", .other = {}}).imdbURL(), nullopt);
    EXPECT_EQ(ExternalIDs{}.imdbURL(), nullopt);
}

TEST(ExternalIDs, BBCSetterTrimsAndRemoves) {
    ExternalIDs ids{.other = {{"bbc", "old"}, {"x", "1"}}};
    EXPECT_EQ(ids.bbc(), "old");
    ids.setBBC(" \tp0123\n");
    EXPECT_EQ(ids.bbc(), "p0123");
    // A blank value removes the entry rather than storing empty text, and leaves the other keys
    // alone.
    ids.setBBC("  \n");
    EXPECT_EQ(ids.bbc(), nullopt);
    EXPECT_EQ(ids.other, (std::map<std::string, std::string>{{"x", "1"}}));
    ids.setBBC("b1");
    ids.setBBC(nullopt);
    EXPECT_FALSE(ids.other.contains("bbc"));
    EXPECT_EQ((ExternalIDs{.other = {{"bbc", ""}}}).bbc(), ""); // reading does not judge the value
}

// The named identifiers count only when their text is not empty, and a single space is enough. An
// entry in the other map counts by its presence, even with an empty value.
TEST(ExternalIDs, EmptinessCountsEveryOtherEntry) {
    EXPECT_TRUE(ExternalIDs{}.isEmpty());
    EXPECT_TRUE((ExternalIDs{.tmdb = "", .imdb = "", .tvdb = "", .other = {}}).isEmpty());
    EXPECT_FALSE((ExternalIDs{.tvdb = " ", .other = {}}).isEmpty());
    EXPECT_FALSE((ExternalIDs{.other = {{"bbc", ""}}}).isEmpty());
}

TEST(Levels, KeyedFormRoundTripsAndLeavesAbsentFieldsOut) {
    // Season numbers 0 and -1 are included because the integer keys become text in JSON and must
    // read back as the same numbers, sign included.
    CollectionMetadata series{
        .isFilmCollection = false,
        .title = "Show",
        .genres = {"Drama"},
        .releaseDate = PartialDate{2019, 3},
        .totalParts = 4,
        .contentRating = ContentRating{"15", "GB"},
        .namedSeasons = {{0, "Specials"}, {-1, "Odd"}, {12, "Twelve"}},
        .seasonSummaries = {},
        .cast = {CastMember{.actor = "Ann", .character = "Eve"}},
        .externalIDs = ExternalIDs{.tmdb = "tv/1", .other = {{"bbc", "b0"}}},
    };
    const auto json = KeyedCoding::encode(series);
    EXPECT_FALSE(json.contains("castArranged"));
    EXPECT_FALSE(json.contains("summary"));
    EXPECT_EQ(json["namedSeasons"].dump(), R"({"-1":"Odd","0":"Specials","12":"Twelve"})");
    EXPECT_EQ(json["releaseDate"].dump(), R"({"year":2019,"month":3})");
    EXPECT_EQ(KeyedCoding::decode<CollectionMetadata>(json), series);
    // An explicit false must come back as false, not as the absent value tested above.
    series.castArranged = false;
    EXPECT_EQ(KeyedCoding::decode<CollectionMetadata>(KeyedCoding::encode(series)), series);

    const ItemMetadata item{
        .title = "Pilot",
        .episodeNumber = 1,
        .genres = {},
        .countries = {"GB"},
        .ratings = {MediaRating{.source = "tmdb", .value = 7.25, .max = 10, .isDefault = true}},
        .directors = {"D"},
        .writers = {},
        .producers = {},
        .cast = {},
    };
    EXPECT_EQ(KeyedCoding::decode<ItemMetadata>(KeyedCoding::encode(item)), item);

    const SeasonMetadata season{.number = 0, .title = "Specials", .totalEpisodes = 3};
    EXPECT_EQ(KeyedCoding::decodedText<SeasonMetadata>(KeyedCoding::encodedText(season)), season);
    const CustomTag tag{.targetTypeValue = 50, .name = "MOOD", .value = "calm"};
    EXPECT_EQ(KeyedCoding::decodedText<CustomTag>(KeyedCoding::encodedText(tag)), tag);

    // The item's genres are empty yet it decoded above, so an empty list is written out. Removing
    // the key is therefore an error and is not read as an empty list.
    auto missingGenres = KeyedCoding::encode(item);
    missingGenres.erase("genres");
    try {
        (void)KeyedCoding::decode<ItemMetadata>(missingGenres);
        // Reached only if decoding did not throw; the catch is there to check the message as well
        // as the type.
        ADD_FAILURE() << "read an item without genres";
    } catch (const KeyedCodingError& error) {
        EXPECT_EQ(error.errorDescription(), "No value associated with key \"genres\".");
    }
    // Numbers are not converted from text, and a target type value may not be negative.
    EXPECT_THROW((void)KeyedCoding::decodedText<SeasonMetadata>(R"({"number":"1","title":"S"})"),
                 KeyedCodingError);
    EXPECT_THROW((void)KeyedCoding::decodedText<CustomTag>(R"({"targetTypeValue":-50,"name":"A","value":"B"})"),
                 KeyedCodingError);
}

} // namespace
} // namespace tessary

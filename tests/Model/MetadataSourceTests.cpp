/*
 * Checks the value types that describe a metadata source: its capability set, its role, and its
 * credentials, search hits and attribution. The capability type is treated as a mathematical set
 * held in one integer. One test compares fixed sets and raw numbers, while the next changes a
 * single set step by step, so its later expectations depend on the earlier calls. The remaining
 * tests cover exact raw values, empty defaults and equality by field.
 */
#include "Model/MetadataSource.hpp"
#include "Model/SynopsisComposer.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using Caps = SourceCapabilities;

TEST(SourceCapabilities, NamedBitsAndSetOperations) {
    // 447 is 256 + 128 + 32 + 16 + 8 + 4 + 2 + 1: one bit for each of the eight options listed
    // below, with the bit worth 64 left clear.
    const Caps tmdb(447);
    for (auto option : {Caps::films, Caps::tvSeries, Caps::collections, Caps::titleSearch, Caps::directIDLookup,
                        Caps::artwork, Caps::clearlogo, Caps::castAndCrew}) {
        EXPECT_TRUE(tmdb.contains(option)) << option.rawValue;
    }
    EXPECT_FALSE(tmdb.contains(Caps::discArt));
    EXPECT_EQ(tmdb, Caps({Caps::tvSeries, Caps::films, Caps::collections, Caps::titleSearch, Caps::directIDLookup,
                          Caps::artwork, Caps::clearlogo, Caps::castAndCrew}));
    EXPECT_EQ((Caps::films | Caps::tvSeries).rawValue, 3);
    EXPECT_EQ(Caps{}.rawValue, 0);
    EXPECT_TRUE(Caps{}.isEmpty());
    EXPECT_TRUE(Caps({}).isEmpty());

    const Caps ab{Caps::films, Caps::artwork};
    const Caps bc{Caps::artwork, Caps::discArt};
    // The two sets overlap in artwork alone, so the intersection is artwork, the symmetric
    // difference is the two outer members, and subtracting leaves films.
    EXPECT_EQ(ab & bc, Caps::artwork);
    EXPECT_EQ(ab ^ bc, Caps({Caps::films, Caps::discArt}));
    EXPECT_EQ(ab.subtracting(bc), Caps::films);
    EXPECT_TRUE(Caps::films.isSubset(ab));
    EXPECT_FALSE(bc.isSubset(ab));
    EXPECT_TRUE(Caps::films.isDisjoint(bc));
    EXPECT_FALSE(ab.isDisjoint(bc));
    EXPECT_FALSE(ab.contains(Caps({Caps::films, Caps::discArt}))); // every bit must be present

    // Bits without a name are kept as they are.
    const Caps unnamed(std::int64_t{1} << 40 | 2);
    EXPECT_EQ(unnamed.subtracting(Caps::films).rawValue, std::int64_t{1} << 40);
}

TEST(SourceCapabilities, InsertRemoveAndUpdateReportWhatWasThere) {
    Caps caps{Caps::films};
    // The first half of the pair tells whether the member was new; a repeated insert gives false
    // and leaves the set as it was.
    EXPECT_EQ(caps.insert(Caps::films), std::make_pair(false, Caps::films));
    EXPECT_EQ(caps.insert(Caps::artwork), std::make_pair(true, Caps::artwork));
    EXPECT_EQ(caps, Caps({Caps::films, Caps::artwork}));

    EXPECT_EQ(caps.remove(Caps::discArt), std::nullopt);
    // The result is the part that was really taken out: artwork was present and discArt was not.
    // With no overlap, as above, it is nullopt.
    EXPECT_EQ(caps.remove(Caps({Caps::artwork, Caps::discArt})), Caps::artwork);
    EXPECT_EQ(caps, Caps::films);

    EXPECT_EQ(caps.update(Caps::tvSeries), std::nullopt);
    // Adds both members but returns just the overlap with the old contents, here films, since
    // clearlogo was not there before.
    EXPECT_EQ(caps.update(Caps({Caps::films, Caps::clearlogo})), Caps::films);
    EXPECT_EQ(caps, Caps({Caps::films, Caps::tvSeries, Caps::clearlogo}));
}

TEST(SourceRole, RawValuesAreExact) {
    EXPECT_EQ(fromRaw<SourceRole>("artworkOnly"), SourceRole::artworkOnly);
    EXPECT_EQ(fromRaw<SourceRole>("ArtworkOnly"), std::nullopt);
    EXPECT_EQ(rawValue(SourceRole::supplementaryMetadata), "supplementaryMetadata");
    EXPECT_EQ(allCases<SourceRole>().front(), SourceRole::primary);
}

TEST(SourceRecords, DefaultsAndEquality) {
    const SourceCredentials none;
    EXPECT_FALSE(none.apiKey || none.accessToken || none.subscriberPIN);

    const SearchCandidate hit{.id = "603", .sourceID = "tmdb", .title = "Film", .year = 1999, .isFilm = true,
                              .externalIDs = {.tmdb = "movie/603", .other = {}}};
    auto withSummary = hit;
    withSummary.summary = "A hacker learns the truth.";
    EXPECT_NE(hit, withSummary);
    EXPECT_EQ(hit, SearchCandidate(hit));

    const SourceAttribution credit{.notice = "Data from TMDB"};
    EXPECT_EQ(credit.url, std::nullopt);
    EXPECT_NE(credit, (SourceAttribution{.notice = "Data from TMDB", .url = "https://www.themoviedb.org"}));
}

} // namespace
} // namespace tessary

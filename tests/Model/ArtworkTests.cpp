/*
 * Pins down the value behaviour of the artwork types: when a set counts as empty, what equality
 * compares, and how slot names and keyed JSON convert back and forth. The conversions are checked
 * in both directions, so renaming a slot or field breaks the stored form and these tests together.
 */
#include "Model/ArtworkCandidate.hpp"
#include "Model/ArtworkSet.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

ArtworkAsset jpeg(std::string label) {
    // The three bytes are only the start of a JPEG, enough here because no test decodes the
    // picture.
    return ArtworkAsset{.data = {0xFF, 0xD8, 0xFF}, .mimeType = "image/jpeg", .width = 2, .height = 3,
                        .sourceLabel = std::move(label)};
}

TEST(ArtworkSet, EmptinessCountsBundlesButNotTheRemovalFlag) {
    EXPECT_TRUE(ArtworkSet{}.isEmpty());
    // A bundle that is present but holds nothing still makes the set non-empty.
    EXPECT_FALSE(ArtworkSet{.seriesArt = FolderArtworkBundle{}}.isEmpty());
    ArtworkSet removedOnly;
    removedOnly.episodeBackdropRemoved = true;
    EXPECT_TRUE(removedOnly.isEmpty());
    ArtworkSet backdrop;
    backdrop.episodeBackdrop = jpeg("a.jpg");
    EXPECT_FALSE(backdrop.isEmpty());
}

TEST(ArtworkSet, EqualityComparesEveryField) {
    ArtworkSet absent;
    ArtworkSet falseFlag;
    falseFlag.episodeBackdropRemoved = false;
    // An absent flag and a flag set to false are different values.
    EXPECT_NE(absent, falseFlag);
    EXPECT_NE(jpeg("a.jpg"), jpeg("b.jpg"));
    EXPECT_EQ(jpeg("a.jpg"), jpeg("a.jpg"));
}

TEST(ArtworkSlotKind, ParsesExactRawValuesInDeclaredOrder) {
    EXPECT_EQ(fromRaw<ArtworkSlotKind>("discArt"), ArtworkSlotKind::discArt);
    EXPECT_EQ(fromRaw<ArtworkSlotKind>("discart"), std::nullopt);
    EXPECT_EQ(fromRaw<ArtworkSlotKind>("DiscArt"), std::nullopt);
    ASSERT_EQ(allCases<ArtworkSlotKind>().size(), 8u);
    EXPECT_EQ(allCases<ArtworkSlotKind>().front(), ArtworkSlotKind::poster);
    EXPECT_EQ(allCases<ArtworkSlotKind>().back(), ArtworkSlotKind::episodeBackdrop);
    for (auto kind : allCases<ArtworkSlotKind>()) EXPECT_EQ(fromRaw<ArtworkSlotKind>(rawValue(kind)), kind);
}

TEST(ArtworkSet, KeyedFormLeavesAbsentFieldsOutAndRoundTrips) {
    ArtworkSet set{.poster = jpeg("poster.jpg"), .seasonArt = FolderArtworkBundle{.banner = jpeg("b.png")}};
    set.episodeBackdropRemoved = false;
    const auto json = KeyedCoding::encode(set);
    // The three keys are the poster, the season art and the flag, which is written even when
    // false.
    EXPECT_EQ(json.size(), 3u);
    // Picture data is stored as Base64: FF D8 FF becomes "/9j/".
    EXPECT_EQ(json["poster"]["data"], "/9j/");
    EXPECT_FALSE(json["poster"].contains("nothing"));
    EXPECT_EQ(KeyedCoding::decode<ArtworkSet>(json), set);
    // An asset with data alone is refused, not filled with defaults.
    EXPECT_THROW(KeyedCoding::decodedText<ArtworkAsset>(R"({"data":"/9j/"})"), KeyedCodingError);
}

TEST(ArtworkTarget, ComparesCaseAndPayload) {
    EXPECT_EQ(ArtworkTarget::season("1", 2), ArtworkTarget::season("1", 2));
    EXPECT_NE(ArtworkTarget::season("1", 2), ArtworkTarget::season("1", 3));
    EXPECT_NE(ArtworkTarget::film("1"), ArtworkTarget::series("1"));
}

} // namespace
} // namespace tessary

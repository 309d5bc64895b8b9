/*
 * Checks where a picked picture goes: applied as it is, trimmed a little, handed to cropping, or
 * turned down as no picture. The slot's shape and the picture's size decide between the first
 * three. The tests ask for the outcome they expect through asApply or asCrop and assert that the
 * pointer isn't null before reading it. Apart from the text in the last test, the inputs are
 * generated pictures with real image data, since a trim has to decode them.
 */
#include "presenters/media/ArtworkRouting.hpp"

#include "Artwork/ArtworkProcessor.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using K = ArtworkSlotKind;
using S = ArtworkPickerTargetScope;

// The suffix sets both the encoding and the stated type, so the two agree.
ArtworkAsset loadedPicture(int width, int height, const std::string& suffix = ".jpg") {
    Bytes data = TestPictures::make(width, height, suffix);
    return {.data = std::move(data), .mimeType = suffix == ".png" ? "image/png" : "image/jpeg", .width = width,
            .height = height, .sourceLabel = "picked" + suffix};
}

// The applied size stays 0 in crop rows, where the test doesn't read it.
struct RoutingCase {
    K slot;
    int width;
    int height;
    enum { unchanged, trimmed, crop } expected;
    int appliedWidth = 0;
    int appliedHeight = 0;
};

TEST(MediaArtworkRouting, AppliesTrimsOrHandsToCroppingByTheSlotsShape) {
    // The two square rows mark the limit: 1000 by 1010 is one percent too tall and is trimmed,
    // while one pixel more goes to cropping. The clear logo passes unchanged at 800 by 310.
    const std::vector<RoutingCase> cases{
        {K::poster, 1000, 1500, RoutingCase::unchanged, 1000, 1500},
        {K::poster, 1000, 1505, RoutingCase::trimmed, 1000, 1500},
        {K::poster, 1000, 1000, RoutingCase::crop},
        {K::fanart, 1920, 1090, RoutingCase::trimmed, 1920, 1080},
        {K::episodeBackdrop, 1920, 1100, RoutingCase::crop},
        {K::square, 1000, 1010, RoutingCase::trimmed, 1000, 1000},
        {K::square, 1000, 1011, RoutingCase::crop},
        {K::clearlogo, 800, 310, RoutingCase::unchanged, 800, 310},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.slot)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto picture = loadedPicture(c.width, c.height);
        // The season scope is used for all slots, even where the card has no such row, so the crop
        // case can tell that the scope is passed on and not worked out again.
        const auto route = ArtworkRouting::route(picture, c.slot, S::season(c.slot), "Title");
        switch (c.expected) {
        case RoutingCase::unchanged:
            ASSERT_NE(route.asApply(), nullptr);
            EXPECT_FALSE(route.asApply()->trimmed);
            EXPECT_EQ(route.asApply()->asset, picture);
            break;
        case RoutingCase::trimmed: {
            ASSERT_NE(route.asApply(), nullptr);
            const auto& applied = route.asApply()->asset;
            EXPECT_TRUE(route.asApply()->trimmed);
            EXPECT_EQ(applied.width, c.appliedWidth);
            EXPECT_EQ(applied.height, c.appliedHeight);
            EXPECT_EQ(applied.sourceLabel, picture.sourceLabel);
            // Measures the encoded bytes as well, because the width and height fields could be
            // right while the image itself was never cut.
            const auto measured = ArtworkProcessor::inspect(applied.data);
            ASSERT_TRUE(measured.has_value());
            EXPECT_EQ(measured->width, c.appliedWidth);
            EXPECT_EQ(measured->height, c.appliedHeight);
            break;
        }
        case RoutingCase::crop: {
            ASSERT_NE(route.asCrop(), nullptr);
            const auto& request = route.asCrop()->request;
            EXPECT_EQ(request.shape, *ArtworkShape::forSlot(c.slot));
            EXPECT_EQ(request.imageWidth, c.width);
            EXPECT_EQ(request.imageHeight, c.height);
            EXPECT_EQ(request.scope, S::season(c.slot));
            EXPECT_EQ(request.slotTitle, "Title");
            // Cropping gets the whole original picture, with nothing trimmed beforehand.
            EXPECT_EQ(request.data, picture.data);
            break;
        }
        }
    }
}

TEST(MediaArtworkRouting, APNGStaysPNGWhenTrimmed) {
    // 1000 by 1010 is within the trim limit for a square, so the picture really is cut and its
    // type has to survive that.
    const auto route = ArtworkRouting::route(loadedPicture(1000, 1010, ".png"), K::square, S::item(K::square), "Sq");
    ASSERT_NE(route.asApply(), nullptr);
    EXPECT_EQ(route.asApply()->asset.mimeType, "image/png");
}

TEST(MediaArtworkRouting, BytesThatDoNotDecodeAreNoPictureInAnySlot) {
    // What a file that reads but does not decode loads as: a guessed type and no size.
    const ArtworkAsset text{.data = {'h', 'e', 'l', 'l', 'o'}, .mimeType = "image/jpeg", .width = std::nullopt,
                            .height = std::nullopt, .sourceLabel = "notes.jpg"};
    // The clear logo is included because a slot that takes an 800 by 310 picture as it is must
    // still turn down data that isn't an image.
    for (const auto slot : {K::poster, K::clearlogo, K::square}) {
        EXPECT_TRUE(ArtworkRouting::route(text, slot, S::item(slot), "T").isNoPicture()) << rawValue(slot);
    }
}

} // namespace
} // namespace tessary

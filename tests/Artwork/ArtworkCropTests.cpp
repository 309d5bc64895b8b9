/*
 * Tests the geometry behind cropping with plain numbers; no picture is decoded. Crop rectangles
 * are in whole pixels and are usually a whole multiple of the shape's ratio, such as 16 × 9, while
 * view rectangles are the same areas as drawn in a frame on screen. Many cases show a 1000 × 1000
 * picture in a 500 × 500 frame, so that one unit in the view is two pixels. Expected values are
 * exact, including the direction of rounding and the results for sizes or frames that cannot be
 * used.
 */
#include "Artwork/ArtworkCrop.hpp"
#include "ArtworkTestSupport.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tessary {
namespace {

using namespace ArtworkCropMath;
using testing::poster;
using testing::square;
using testing::wide;

TEST(ArtworkShape, SlotTable) {
    using Size = std::pair<std::int64_t, std::int64_t>;
    struct Row {
        ArtworkSlotKind slot;
        std::optional<ArtworkShape> shape;
        std::optional<Size> minimum;
    };
    // The wide minimum comes from a height of 600: 600 × 16 / 9 is 1066.67, rounded up to 1067. A
    // slot can have a shape without a minimum, as the square one does, but none here has a minimum
    // without a shape.
    const Row rows[] = {
        {ArtworkSlotKind::poster, poster, Size{600, 900}},
        {ArtworkSlotKind::fanart, wide, Size{1067, 600}},
        {ArtworkSlotKind::landscape, wide, Size{1067, 600}},
        {ArtworkSlotKind::clearlogo, std::nullopt, std::nullopt},
        {ArtworkSlotKind::banner, std::nullopt, std::nullopt},
        {ArtworkSlotKind::discArt, std::nullopt, std::nullopt},
        {ArtworkSlotKind::square, square, std::nullopt},
        {ArtworkSlotKind::episodeBackdrop, wide, Size{1067, 600}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ArtworkShape::forSlot(row.slot), row.shape) << rawValue(row.slot);
        EXPECT_EQ(ArtworkShape::recommendedMinimumSize(row.slot), row.minimum) << rawValue(row.slot);
    }
    EXPECT_EQ(wide.label(), "16:9");
    EXPECT_DOUBLE_EQ(poster.aspectRatio(), 2.0 / 3.0);
    // Three entries with one repeated must leave two, which needs the hash and the equality of the
    // type to agree. The next line does the same for rectangles.
    EXPECT_EQ(std::unordered_set<ArtworkShape>({wide, poster, wide}).size(), 2u);
    EXPECT_EQ(std::unordered_set<PixelCropRect>({{1, 2, 3, 4}, {1, 2, 3, 4}, {4, 3, 2, 1}}).size(), 2u);
    EXPECT_EQ(allCases<CropCorner>().size(), 4u);
}

TEST(ArtworkShape, ExactAndTolerantMatches) {
    // Exact means equal cross products: 1920 × 9 and 1080 × 16 are both 17280, while 1081 × 16 is
    // 17296. The extra row is about 0.1 % off and passes a tolerance of 1 %; 1920 × 1200 is 10 %
    // off and does not.
    EXPECT_TRUE(wide.isExact(1920, 1080));
    EXPECT_FALSE(wide.isExact(1920, 1081));
    EXPECT_TRUE(wide.matchesWithinTolerance(1920, 1081, 0.01));
    EXPECT_FALSE(wide.isExact(1920, 1200));
    EXPECT_FALSE(wide.matchesWithinTolerance(1920, 1200, 0.01));
    EXPECT_FALSE(wide.isExact(0, 0));
    // The huge tolerance would let nearly any ratio pass, so a refusal here can only come from the
    // size that is not positive.
    EXPECT_FALSE(wide.matchesWithinTolerance(0, 1080, 100));
    EXPECT_FALSE(wide.matchesWithinTolerance(1920, -1, 100));
    // 5 × 4 is exactly 25 % wider than square: the bound is inclusive.
    EXPECT_TRUE(square.matchesWithinTolerance(5, 4, 0.25));
    EXPECT_FALSE(square.matchesWithinTolerance(5, 4, 0.2499));
    // At this size a cross product such as INT64_MAX × 9 no longer fits into 64 bits; the answer
    // must still be false.
    EXPECT_FALSE(wide.isExact(INT64_MAX, INT64_MAX - 1));
}

TEST(ArtworkCropMath, InitialRectIsTheLargestCentredWholeStep) {
    // The width and height are the largest whole multiple of the ratio that fits. For 1000 × 563
    // at 16:9 there is room for 62 steps both ways, giving 992 × 558; the spare 8 and 5 pixels are
    // halved and rounded down to the offsets 4 and 2.
    struct Row {
        std::int64_t width, height;
        ArtworkShape shape;
        PixelCropRect expected;
    };
    // Where not even one step fits, the fallback gives up whole steps and rounds the other side
    // down: 10 × 5 at 16:9 allows a width of 5 × 16 / 9 = 8.9, so 8 × 5 is taken. A side of zero
    // or less gives an empty rectangle.
    const Row rows[] = {
        {1920, 1080, poster, {600, 0, 720, 1080}},
        {1000, 563, wide, {4, 2, 992, 558}},
        {2000, 3000, poster, {0, 0, 2000, 3000}},
        {1921, 1080, wide, {0, 0, 1920, 1080}},
        {10, 1, wide, {4, 0, 1, 1}},  // under one step: the fallback
        {10, 5, wide, {1, 0, 8, 5}},
        {3, 100, wide, {0, 49, 3, 1}},
        {0, 100, wide, {0, 0, 0, 0}},
        {100, -1, square, {0, 0, 0, 0}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(initialCropRect(row.width, row.height, row.shape), row.expected) << row.width << "x" << row.height;
}

TEST(ArtworkCropMath, FitsAndConvertsBetweenPixelsAndView) {
    // A picture of 1000 × 2000 fits at a scale of 0.25 as 250 × 500, and the 250 units left over
    // across are split evenly, hence x = 125.
    EXPECT_EQ(fittedImageFrame(1000, 2000, {500, 500}), (ViewRect{125, 0, 250, 500}));
    EXPECT_EQ(fittedImageFrame(2000, 1000, {500, 500}), (ViewRect{0, 125, 500, 250}));
    EXPECT_EQ(fittedImageFrame(0, 2000, {500, 500}), ViewRect{});
    EXPECT_EQ(fittedImageFrame(1000, 2000, {500, 0}), ViewRect{});

    const ViewRect frame{125, 0, 250, 500};
    // At the same scale of 0.25 the pixel offset 100 becomes 25, plus the 125 at which the frame
    // starts: 150.
    EXPECT_EQ(displayRect({100, 200, 400, 600}, 1000, 2000, frame), (ViewRect{150, 50, 100, 150}));
    EXPECT_EQ(displayRect({100, 200, 400, 600}, 1000, 2000, {0, 0, 0, 10}), ViewRect{});

    // Round trip of a snapped rectangle.
    const auto initial = initialCropRect(1000, 2000, wide);
    // The scale of 0.25 is exact in binary floating point, so the way to the view and back loses
    // nothing and the rectangles can be compared for equality.
    EXPECT_EQ(pixelRect(displayRect(initial, 1000, 2000, frame), 1000, 2000, frame, wide), initial);
    // Another aspect: the smaller multiple, around the same centre.
    const ViewRect half{0, 0, 500, 500};
    // In pixels the request is 200 × 100 at (200, 200), with its centre at (300, 250). The shorter
    // side sets the square to 100, which puts its corner at (250, 200).
    EXPECT_EQ(pixelRect({100, 100, 100, 50}, 1000, 1000, half, square), (PixelCropRect{250, 200, 100, 100}));
    // Kept inside the picture and limited to the largest multiple.
    EXPECT_EQ(pixelRect({-100, -100, 900, 900}, 1000, 1000, half, square), (PixelCropRect{0, 0, 1000, 1000}));
    // An empty request still gives one whole step, 16 × 9, pushed back inside the picture at the
    // origin.
    EXPECT_EQ(pixelRect({0, 0, 0, 0}, 1000, 1000, half, wide), (PixelCropRect{0, 0, 16, 9}));
    // Without a usable frame: the initial rectangle.
    EXPECT_EQ(pixelRect({0, 0, 10, 10}, 1920, 1080, {}, poster), initialCropRect(1920, 1080, poster));
}

TEST(ArtworkCropMath, MovingStopsAtTheEdgesAndKeepsTheSize) {
    const ViewRect half{0, 0, 500, 500};
    const PixelCropRect rect{100, 100, 400, 400};
    // One view unit is two pixels here, so a move by (50, -20) shifts the rectangle by 100 and -40
    // pixels.
    EXPECT_EQ(moved(rect, {50, -20}, 1000, 1000, half), (PixelCropRect{200, 60, 400, 400}));
    // The furthest origin is 1000 - 400 = 600; the position is limited and the size is left alone.
    EXPECT_EQ(moved(rect, {1000, 1000}, 1000, 1000, half), (PixelCropRect{600, 600, 400, 400}));
    EXPECT_EQ(moved(rect, {-1000, -1000}, 1000, 1000, half), (PixelCropRect{0, 0, 400, 400}));
    EXPECT_EQ(moved(rect, {0.25, 0.75}, 1000, 1000, half), (PixelCropRect{101, 102, 400, 400})); // 0.5 rounds up
    // Without a usable frame there is no scale to convert the movement, so the rectangle stays
    // where it is.
    EXPECT_EQ(moved(rect, {50, 50}, 1000, 1000, {}), rect);
    // A rectangle larger than the picture sits at the origin.
    EXPECT_EQ(moved({0, 0, 16, 9}, {5, 5}, 10, 5, half), (PixelCropRect{0, 0, 16, 9}));
}

TEST(ArtworkCropMath, ResizingSnapsFromTheFixedCorner) {
    const ViewRect half{0, 0, 500, 500};
    // Its right and bottom edges are at 500. Dragging the top left corner by -25 in the view adds
    // 50 pixels, and with the bottom right corner fixed the 450 pixel square starts at 50. For the
    // same reason it can grow to 500 at most towards the origin.
    const PixelCropRect rect{100, 100, 400, 400};
    struct Row {
        const char* name;
        PixelCropRect rect;
        CropCorner corner;
        ViewSize delta;
        ArtworkShape shape;
        PixelCropRect expected;
    };
    // The axis with the larger change decides: (50, 10) means 100 pixels across against 20 down,
    // so the side grows by 100. The minimum of 64 holds for the shorter side and is rounded up to
    // a whole step: at 16:9 seven steps are only 63 high, so eight give 128 × 72. At (960, 960)
    // only 40 pixels are left, and that room beats the minimum.
    const Row rows[] = {
        {"width axis decides", rect, CropCorner::bottomRight, {50, 10}, square, {100, 100, 500, 500}},
        {"height axis decides", rect, CropCorner::bottomRight, {10, 50}, square, {100, 100, 500, 500}},
        {"top left keeps bottom right", rect, CropCorner::topLeft, {-25, -25}, square, {50, 50, 450, 450}},
        {"top right keeps bottom left", rect, CropCorner::topRight, {25, 0}, square, {100, 50, 450, 450}},
        {"bottom left keeps top right", rect, CropCorner::bottomLeft, {-25, 0}, square, {50, 100, 450, 450}},
        {"stops at the room to the edge", rect, CropCorner::bottomRight, {1000, 1000}, square, {100, 100, 900, 900}},
        {"stops at the room to the origin", rect, CropCorner::topLeft, {-1000, 0}, square, {0, 0, 500, 500}},
        {"stops at the minimum", rect, CropCorner::bottomRight, {-1000, -1000}, square, {100, 100, 64, 64}},
        {"16:9 minimum", {0, 0, 960, 540}, CropCorner::bottomRight, {-1000, -1000}, wide, {0, 0, 128, 72}},
        {"2:3 minimum", {0, 0, 600, 900}, CropCorner::bottomRight, {-1000, -1000}, poster, {0, 0, 64, 96}},
        {"room wins over the minimum", {960, 960, 40, 40}, CropCorner::bottomRight, {-1000, -1000}, square,
         {960, 960, 40, 40}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(resized(row.rect, row.corner, row.delta, 1000, 1000, half, row.shape, 64), row.expected) << row.name;
    // As with moving, a frame without a size leaves the rectangle unchanged.
    EXPECT_EQ(resized(rect, CropCorner::topLeft, {10, 10}, 1000, 1000, {}, square, 64), rect);
    // Under one ratio step: one whole step at the origin, larger than the picture.
    EXPECT_EQ(resized({1, 0, 8, 5}, CropCorner::bottomRight, {1, 1}, 10, 5, {0, 0, 10, 5}, wide, 64),
              (PixelCropRect{0, 0, 16, 9}));
    // pixelRect agrees with resized on a picture smaller than one step: both keep the whole 16 ×
    // 9, whereas initialCropRect gives 8 × 5 for the same picture.
    EXPECT_EQ(pixelRect({1, 0, 8, 5}, 10, 5, {0, 0, 10, 5}, wide), (PixelCropRect{0, 0, 16, 9}));
}

} // namespace
} // namespace tessary

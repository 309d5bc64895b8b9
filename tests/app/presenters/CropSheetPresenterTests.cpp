/*
 * Checks how a picture chosen for an artwork slot reaches that slot: applied as it is, trimmed
 * slightly, or sent to the crop sheet. The routing tests feed generated pictures to
 * PickerRouting::route and look at which alternative of the result comes back. The CropSheetView
 * tests start from a hand-built pending crop and check the frame offered first, the texts around
 * it and the picture cut out. Expected sizes are written out as numbers, so a change in rounding
 * or in the limits shows up here.
 */
#include "presenters/crop/PickerRouting.hpp"
#include "presenters/crop/CropSheetView.hpp"

#include "Artwork/ArtworkProcessor.hpp"

#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Call this only with a slot that has a fixed shape, since the result of forSlot is dereferenced
// here. The picture bytes are left unset, which is enough for tests of frames and texts; a test
// that really cuts fills in data itself.
PendingCropArtwork pendingOf(std::int64_t width, std::int64_t height, ArtworkSlotKind slot,
                             const std::string& mimeType = "image/jpeg") {
    return {.imageWidth = width,
            .imageHeight = height,
            .mimeType = mimeType,
            .slot = slot,
            .slotTitle = "Poster",
            .shape = *ArtworkShape::forSlot(slot)};
}

// The first frame is the largest 2:3 one that fits, centred: the full height of 1080 gives a width
// of 1080 * 2 / 3 = 720, and (1920 - 720) / 2 = 600 is left on each side.
TEST(CropSheetView, SizeSourceAndHeadingTexts) {
    const auto pending = pendingOf(1920, 1080, ArtworkSlotKind::poster);
    const auto initial = CropSheetView::initialRect(pending);
    EXPECT_EQ(initial, (PixelCropRect{600, 0, 720, 1080}));
    EXPECT_EQ(CropSheetView::sizeText(initial), "720 \u00d7 1080");
    EXPECT_EQ(CropSheetView::sourceText(pending), "(2:3 from 1920 \u00d7 1080)");
    EXPECT_EQ(CropSheetView::heading(pending), "Crop Poster");
}

// A poster frame is compared with 600 x 900, so 598 x 897, the next whole 2:3 size down, already
// warns. The wide slots need a height of 600, which makes a width of 1066.67, shown as 1067. Whole
// 16:9 frames fall on either side of that: 66 units give 1056 x 594 and warn, 67 units give 1072 x
// 603 and do not. The square slot gets no warning even at 64 x 64.
TEST(CropSheetView, WarningOnlyStrictlyBelowTheRecommendedSize) {
    struct Case {
        ArtworkSlotKind slot;
        std::int64_t width, height;
        std::optional<std::string> warning;
    };
    const std::string posterWarning = "This is smaller than 600 \u00d7 900, so it may look soft";
    const std::string wideWarning = "This is smaller than 1067 \u00d7 600, so it may look soft";
    const Case cases[] = {
        {ArtworkSlotKind::poster, 600, 900, std::nullopt},
        {ArtworkSlotKind::poster, 598, 897, posterWarning},
        {ArtworkSlotKind::fanart, 1056, 594, wideWarning},
        {ArtworkSlotKind::episodeBackdrop, 1072, 603, std::nullopt},
        {ArtworkSlotKind::landscape, 992, 558, wideWarning},
        {ArtworkSlotKind::square, 64, 64, std::nullopt},
    };
    for (const auto& c : cases) {
        const PixelCropRect rect{0, 0, c.width, c.height};
        EXPECT_EQ(CropSheetView::warningText(c.slot, rect), c.warning) << c.width << " x " << c.height;
    }
}

TEST(CropSheetView, ResetShowsOnlyWhileTheFrameDiffersFromTheInitialOne) {
    const auto pending = pendingOf(1000, 1500, ArtworkSlotKind::fanart);
    // A 16:9 frame in whole pixels has to be a multiple of 16 x 9. The width of 1000 holds 62 such
    // units, hence 992 x 558, and centring leaves (1000 - 992) / 2 = 4 and (1500 - 558) / 2 = 471.
    const auto initial = CropSheetView::initialRect(pending);
    EXPECT_EQ(initial, (PixelCropRect{4, 471, 992, 558}));
    EXPECT_FALSE(CropSheetView::showsReset(pending, initial));
    auto moved = initial;
    moved.y += 1;
    EXPECT_TRUE(CropSheetView::showsReset(pending, moved));
    moved.y -= 1; // back by hand to exactly the initial frame
    EXPECT_FALSE(CropSheetView::showsReset(pending, moved));
}

// The output type follows the declared type, compared with case: the second row holds PNG bytes
// but says image/PNG, and comes out as JPEG. A missing source label is replaced by "Cropped
// image", while an existing one is carried over.
TEST(CropSheetView, CropKeepsPNGOnlyForTheExactTypeAndLabelsTheResult) {
    struct Case {
        std::string suffix, mimeType, expected;
        std::optional<std::string> label, expectedLabel;
    };
    const Case cases[] = {
        {".png", "image/png", "image/png", "cover.png", "cover.png"},
        {".png", "image/PNG", "image/jpeg", std::nullopt, "Cropped image"},
        {".jpg", "image/jpeg", "image/jpeg", "TMDB", "TMDB"},
    };
    for (const auto& c : cases) {
        auto pending = pendingOf(300, 200, ArtworkSlotKind::poster, c.mimeType);
        pending.data = TestPictures::make(300, 200, c.suffix);
        pending.sourceLabel = c.label;
        const auto asset = CropSheetView::cropped(pending, {50, 0, 120, 180});
        ASSERT_TRUE(asset) << c.mimeType;
        EXPECT_EQ(asset->mimeType, c.expected);
        EXPECT_EQ(asset->width, 120);
        EXPECT_EQ(asset->height, 180);
        EXPECT_EQ(asset->sourceLabel, c.expectedLabel);
        // The type is read back from the encoded bytes as well, so a result that is merely
        // labelled with the right type fails.
        EXPECT_EQ(ArtworkProcessor::inspect(asset->data)->mimeType, c.expected);
        // The cut starts at x = 50: the gradient's red there.
        EXPECT_NEAR(TestPictures::pixel(asset->data, 0, 0)[0], 50, 4);
    }
    auto broken = pendingOf(300, 200, ArtworkSlotKind::poster);
    // Bytes that do not decode as a picture give an empty result, not an asset.
    broken.data = Bytes{'n', 'o', 't'};
    EXPECT_FALSE(CropSheetView::cropped(broken, {0, 0, 120, 180}));
}

ArtworkAsset picture(int width, int height, const std::string& suffix = ".jpg") {
    return {.data = TestPictures::make(width, height, suffix),
            .mimeType = suffix == ".png" ? "image/png" : "image/jpeg",
            .width = width,
            .height = height,
            .sourceLabel = "TMDB"};
}

// The cases close in on a limit of about one percent between the picture's ratio and the slot's.
// 1000 x 1490 is about 0.7 % off 2:3 and is trimmed to 496 whole units of 2 x 3, which is 992 x
// 1488; 1000 x 1485 is just over 1 % off and goes to the crop sheet. For the square slot 1000 x
// 1009 is trimmed, while 101 x 100, exactly 1 % off, is not.
TEST(ArtworkRouting, ShapeDecidesBetweenApplyTrimAndCrop) {
    using R = PickerRouting::Target;
    const R poster{ArtworkSlotKind::poster, "Poster", ArtworkPickerTargetScope::item(ArtworkSlotKind::poster)};
    const R square{ArtworkSlotKind::square, "Square", ArtworkPickerTargetScope::item(ArtworkSlotKind::square)};
    const R logo{ArtworkSlotKind::clearlogo, "Logo", ArtworkPickerTargetScope::series(ArtworkSlotKind::clearlogo)};
    struct Case {
        R target;
        int width, height;
        std::optional<std::pair<std::int64_t, std::int64_t>> applied; // absent: to the crop sheet
        // True when the asset that comes back must equal the one passed in; a trimmed row must
        // differ from it.
        bool unchanged = false;
    };
    const Case cases[] = {
        {poster, 1000, 1500, std::pair<std::int64_t, std::int64_t>{1000, 1500}, true},
        {poster, 1000, 1490, std::pair<std::int64_t, std::int64_t>{992, 1488}},
        {poster, 1000, 1485, std::nullopt},
        {poster, 1920, 1080, std::nullopt},
        {square, 1000, 1011, std::nullopt},
        {square, 101, 100, std::nullopt},
        {square, 1000, 1009, std::pair<std::int64_t, std::int64_t>{1000, 1000}},
        {logo, 1920, 300, std::pair<std::int64_t, std::int64_t>{1920, 300}, true},
    };
    for (const auto& c : cases) {
        const auto asset = picture(c.width, c.height);
        const auto route = PickerRouting::route(asset, c.target);
        const auto* apply = std::get_if<PickerRouting::Apply>(&route);
        // This has to stop the test on failure: the branches below dereference applied or take the
        // pending crop out of the route, and both rely on the route matching the row.
        ASSERT_EQ(apply != nullptr, c.applied.has_value()) << c.width << " x " << c.height;
        if (apply != nullptr) {
            EXPECT_EQ(apply->scope, c.target.scope);
            EXPECT_EQ(apply->asset.width, c.applied->first);
            EXPECT_EQ(apply->asset.height, c.applied->second);
            EXPECT_EQ(ArtworkProcessor::inspect(apply->asset.data)->width, c.applied->first);
            EXPECT_EQ(apply->asset.sourceLabel, "TMDB");
            EXPECT_EQ(apply->asset == asset, c.unchanged);
        } else {
            const auto& pending = std::get<PendingCropArtwork>(route);
            EXPECT_EQ(pending.imageWidth, c.width);
            EXPECT_EQ(pending.slot, c.target.slot);
            EXPECT_EQ(pending.slotTitle, c.target.title);
            EXPECT_EQ(pending.shape, *ArtworkShape::forSlot(c.target.slot));
            EXPECT_EQ(pending.scope, c.target.scope);
            EXPECT_EQ(pending.data, asset.data);
        }
    }
    // Two pictures routed to the crop sheet are two requests.
    EXPECT_NE(std::get<PendingCropArtwork>(PickerRouting::route(picture(1920, 1080), poster)).id,
              std::get<PendingCropArtwork>(PickerRouting::route(picture(1920, 1080), poster)).id);
}

TEST(ArtworkRouting, TrimmedPNGStaysPNGAndAnUnsizedPictureAppliesAsItIs) {
    const PickerRouting::Target poster{ArtworkSlotKind::poster, "Poster",
                                        ArtworkPickerTargetScope::season(ArtworkSlotKind::poster)};
    // std::get throws when the route holds the other alternative, so this line also checks that
    // the picture was not sent to the crop sheet.
    const auto png = std::get<PickerRouting::Apply>(PickerRouting::route(picture(1000, 1490, ".png"), poster));
    EXPECT_EQ(png.asset.mimeType, "image/png");
    EXPECT_EQ(png.asset.width, 992);
    auto unsized = picture(1920, 1080);
    // With its width known, a 1920 x 1080 picture goes to the crop sheet for a poster. Without the
    // width no ratio can be worked out, and the asset passes through unchanged.
    unsized.width.reset();
    const auto applied = std::get<PickerRouting::Apply>(PickerRouting::route(unsized, poster));
    EXPECT_EQ(applied.asset, unsized);
    EXPECT_EQ(applied.scope, ArtworkPickerTargetScope::season(ArtworkSlotKind::poster));
}

TEST(ArtworkRouting, FileNamesAndMessages) {
    EXPECT_TRUE(PickerRouting::hasImageExtension("/x/Poster.JPG"));
    EXPECT_TRUE(PickerRouting::hasImageExtension("/x/a.heic"));
    EXPECT_FALSE(PickerRouting::hasImageExtension("/x/poster.pdf"));
    EXPECT_FALSE(PickerRouting::hasImageExtension("/x/poster"));
    // The messages show just the last part of the path, in curly quotes.
    EXPECT_EQ(PickerRouting::unsupportedFileMessage("/x/notes.txt"),
              "\u201cnotes.txt\u201d isn't a supported image file.");
    EXPECT_EQ(PickerRouting::readFailedMessage("/x/cover.png"), "Tessary couldn't read \u201ccover.png\u201d.");
}

} // namespace
} // namespace tessary

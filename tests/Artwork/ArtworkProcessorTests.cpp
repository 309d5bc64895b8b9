/*
 * Feeds generated pictures through the artwork functions and measures the encoded result again
 * with inspect, so the returned fields are held against what the bytes contain. The pictures carry
 * a known pattern: red follows the column and green the row, both modulo 256, which lets a single
 * pixel show which part of the source survived a crop, a turn or a reduction. JPEG results are
 * compared with a tolerance, because the encoding is lossy, and PNG results exactly. Later tests
 * cover use from several threads, the message of each failure, and headers that declare a huge
 * size.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "ArtworkTestSupport.hpp"
#include "EBML/MatroskaError.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "support/Printers.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tessary {
namespace {

using namespace ArtworkProcessor;
using TestPictures::make;

using testing::poster;
using testing::wide;

const auto jpeg90 = OutputFormat::jpeg(0.9);

// Turns an empty result into a 0 × 0 "unreadable" value, so broken output shows up as a readable
// mismatch in the comparison instead of an access to an empty optional.
ImageDimensions measured(const Bytes& data) { return inspect(data).value_or(ImageDimensions{0, 0, "unreadable"}); }

// Samples are costly to encode; each is made once per test program.
const Bytes& sample(int width, int height, const std::string& suffix, const TestPictures::Options& options = {}) {
    // References into a std::map stay valid when entries are added, so tests may hold one sample
    // while asking for another. Nothing guards the map, so samples have to be fetched before
    // threads start.
    static std::map<std::string, Bytes> made;
    // Each option that changes the picture has to be part of the key, or two different pictures
    // would share one entry and the second caller would get the wrong bytes. An absent orientation
    // is written as 0, so a sample with orientation 6 gets an entry of its own.
    const std::string key = std::to_string(width) + "x" + std::to_string(height) + suffix +
                            std::to_string(options.bands) + std::to_string(options.transparentCorner) +
                            std::to_string(options.cmyk) + std::to_string(options.progressive) +
                            std::to_string(options.orientation.value_or(0));
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, make(width, height, suffix, options)).first;
    return found->second;
}

TEST(ArtworkProcessor, InspectReportsStoredSizeAndTravellingType) {
    EXPECT_EQ(inspect(sample(40, 30, ".jpg")), (ImageDimensions{40, 30, "image/jpeg"}));
    EXPECT_EQ(inspect(sample(40, 30, ".png")), (ImageDimensions{40, 30, "image/png"}));
    // GIF and HEIC are reported with the type they have after normalised converts them, not with
    // the type they are stored in.
    EXPECT_EQ(inspect(sample(40, 30, ".gif")), (ImageDimensions{40, 30, "image/jpeg"}));
    EXPECT_EQ(inspect(sample(40, 30, ".heic")), (ImageDimensions{40, 30, "image/jpeg"}));
    // Orientation 6 is a quarter turn, but inspect keeps the stored sides; 30 × 40 appears only
    // once normalised has turned the picture.
    EXPECT_EQ(inspect(sample(40, 30, ".jpg", {.orientation = 6})), (ImageDimensions{40, 30, "image/jpeg"}));
    EXPECT_EQ(inspect(Bytes{1, 2, 3}), std::nullopt);
}

// Passing through means the same bytes come back, not just an equal size, so the data is compared
// directly.
TEST(ArtworkProcessor, RenderPassesAFittingBaselineJPEGThroughWithoutOurMark) {
    const Bytes& original = sample(1000, 1500, ".jpg");
    const auto passed = render(original, 1000, 1500, jpeg90, poster, false);
    EXPECT_EQ(passed.data, original);
    EXPECT_EQ(passed.width, 1000);
    EXPECT_EQ(passed.height, 1500);
    EXPECT_EQ(passed.mimeType, "image/jpeg");

    const Bytes marked = SidecarMark::markJPEG(original);
    // Without this check a mark that changed nothing would make the next comparison prove nothing.
    ASSERT_NE(marked, original);
    // The mark is taken out again and the rest is left as it was. The requested quality of 0.5 has
    // no effect, because nothing is encoded anew.
    EXPECT_EQ(render(marked, 1000, 1500, OutputFormat::jpeg(0.5), poster, false).data, original);

    const auto png = render(original, 1000, 1500, OutputFormat::png(), poster, false);
    EXPECT_EQ(png.mimeType, "image/png");
    EXPECT_EQ(measured(png.data), (ImageDimensions{1000, 1500, "image/png"}));

    // More than 1 % off the shape and not asked to crop: passes when it fits the box.
    const Bytes& wideish = sample(2000, 1000, ".jpg");
    EXPECT_EQ(render(wideish, 2000, 2000, jpeg90, wide, false).data, wideish);
}

// Each row breaks one condition for passing through. Some keep their size, so only the changed
// bytes show that they were encoded again.
TEST(ArtworkProcessor, RenderReencodesJPEGsThatCannotPassThrough) {
    struct Row {
        const char* name;
        Bytes data;
        std::int64_t width, height;
        std::optional<ArtworkShape> shape;
        bool cropToShape;
        ImageDimensions expected;
    };
    // "too large" is limited by its width: 200 / 300 scales 450 down to 300. "crop asked" takes a
    // 180 × 180 square from 320 × 180 and does not grow towards 2000. "within 1 %" loses one
    // column, as 1921 × 1080 is about 0.05 % off 16:9. "turned" keeps its stored sides, unlike the
    // result of normalised.
    const Row rows[] = {
        {"turned", sample(300, 450, ".jpg", {.orientation = 6}), 300, 450, poster, false, {300, 450, "image/jpeg"}},
        {"CMYK", sample(300, 450, ".jpg", {.cmyk = true}), 300, 450, poster, false, {300, 450, "image/jpeg"}},
        {"progressive", sample(300, 450, ".jpg", {.progressive = true}), 300, 450, poster, false,
         {300, 450, "image/jpeg"}},
        {"too large", sample(300, 450, ".jpg"), 200, 450, poster, false, {200, 300, "image/jpeg"}},
        {"crop asked", sample(320, 180, ".jpg"), 2000, 2000, ArtworkShape::square1x1, true, {180, 180, "image/jpeg"}},
        {"within 1 %", sample(1921, 1080, ".jpg"), 1921, 1080, wide, false, {1920, 1080, "image/jpeg"}},
    };
    for (const auto& row : rows) {
        const auto out = render(row.data, row.width, row.height, jpeg90, row.shape, row.cropToShape);
        EXPECT_NE(out.data, row.data) << row.name;
        EXPECT_EQ(measured(out.data), row.expected) << row.name;
        // The caller relies on these fields without decoding the data, so they must agree with the
        // measured size.
        EXPECT_EQ(out.width, row.expected.width) << row.name;
        EXPECT_EQ(out.height, row.expected.height) << row.name;
    }
}

TEST(ArtworkProcessor, RenderScalesCropsAndSnapsToTheShape) {
    // More than 1 % off 16:9 and not asked to crop: scaled by 0.96, not cropped.
    const auto scaled = render(sample(2000, 1000, ".jpg"), 1920, 1080, jpeg90, wide, false);
    // The smaller of 1920 / 2000 = 0.96 and 1080 / 1000 = 1.08 decides the scale, which gives a
    // height of 960.
    EXPECT_EQ(measured(scaled.data), (ImageDimensions{1920, 960, "image/jpeg"}));
    // 1000 × 562.5 rounds to 1000 × 563, snapped back to whole 16:9 steps.
    const auto snapped = render(sample(1600, 900, ".png"), 1000, 1000, jpeg90, wide, false);
    // Both 1000 / 16 and 563 / 9 hold 62 whole steps, hence 62 × 16 = 992 and 62 × 9 = 558.
    EXPECT_EQ(measured(snapped.data), (ImageDimensions{992, 558, "image/jpeg"}));
    // Within 1 %: cut to 1920 × 1080 at the left edge (the odd pixel goes right), then kept at size.
    const auto trimmed = render(sample(1921, 1080, ".png"), 1920, 1080, OutputFormat::png(), wide, false);
    EXPECT_EQ(measured(trimmed.data), (ImageDimensions{1920, 1080, "image/png"}));
    // Column 1919 carries red 127. Had the cut removed the left column instead, source column 1920
    // would sit here with red 128.
    EXPECT_EQ(TestPictures::pixel(trimmed.data, 1919, 0).at(0), 1919 % 256);
    // Never enlarged.
    const auto small = render(sample(500, 500, ".png"), 1000, 1000, jpeg90, std::nullopt, false);
    EXPECT_EQ(measured(small.data), (ImageDimensions{500, 500, "image/jpeg"}));
    // Without a shape nothing is snapped.
    const auto free = render(sample(1600, 900, ".png"), 1000, 1000, jpeg90, std::nullopt, false);
    // Same source and box as the snapped case above; leaving out the shape keeps the rounded 563.
    EXPECT_EQ(measured(free.data), (ImageDimensions{1000, 563, "image/jpeg"}));
}

// Halving the 200 × 200 source leaves (10, 10) inside the transparent corner and (90, 90) well
// outside it, so neither sample lies on the edge between the two.
TEST(ArtworkProcessor, TransparentPartsBecomeBlackInJPEGAndStayInPNG) {
    const Bytes& png = sample(200, 200, ".png", {.bands = 4, .transparentCorner = true});
    const auto asJPEG = render(png, 100, 100, jpeg90, std::nullopt, false);
    EXPECT_EQ(measured(asJPEG.data), (ImageDimensions{100, 100, "image/jpeg"}));
    const auto corner = TestPictures::pixel(asJPEG.data, 10, 10);
    // Three bands mean that the alpha channel is gone; the loop below then checks colour values
    // alone.
    ASSERT_EQ(corner.size(), 3u);
    for (double v : corner) EXPECT_LT(v, 8);
    const auto opaque = TestPictures::pixel(asJPEG.data, 90, 90);
    EXPECT_GT(opaque.at(2), 100); // blue 128 where the picture was opaque

    const auto asPNG = render(png, 100, 100, OutputFormat::png(), std::nullopt, false);
    // Band 3 is alpha. PNG is lossless and both points lie away from the edge, so exact values can
    // be expected.
    EXPECT_EQ(TestPictures::pixel(asPNG.data, 10, 10).at(3), 0);
    EXPECT_EQ(TestPictures::pixel(asPNG.data, 90, 90).at(3), 255);
}

// Unlike render, a thumbnail may grow: the short side decides the scale, 120 / 80 = 1.5, which
// makes the long side 150.
TEST(ArtworkProcessor, ThumbnailsEnlargeToTheShortSide) {
    const auto thumbnail = renderThumbnail(sample(100, 80, ".png"), 120, 0.86);
    EXPECT_EQ(measured(thumbnail.data), (ImageDimensions{150, 120, "image/jpeg"}));
    EXPECT_EQ(thumbnail.width, 150);
    EXPECT_EQ(thumbnail.mimeType, "image/jpeg");

    // A large JPEG is scaled partly while it is decoded; the picture must still be the whole source.
    const auto reduced = renderThumbnail(sample(1000, 1500, ".jpg"), 120, 0.86);
    EXPECT_EQ(measured(reduced.data), (ImageDimensions{120, 180, "image/jpeg"}));
    // Both points are close to the top left so that the source position stays below 256 and the
    // pattern does not wrap: x = 25 maps to column 212 and y = 15 to about row 128.7.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{25, 15}}) {
        // Maps pixel centres rather than corners, hence the added and subtracted half. For x = 5
        // this is 5.5 × 8.33 − 0.5, about 45.3. A reduction that lost part of the source would
        // move the colours by more than the tolerance of 8.
        const double source = (x + 0.5) * 1000.0 / 120.0 - 0.5;
        const auto found = TestPictures::pixel(reduced.data, x, y);
        ASSERT_EQ(found.size(), 3u);
        EXPECT_NEAR(found[0], source, 8) << x;
        EXPECT_NEAR(found[1], (y + 0.5) * 1500.0 / 180.0 - 0.5, 8) << y;
    }

    // Transparent parts become black, as in every JPEG.
    const auto clear = renderThumbnail(sample(200, 200, ".png", {.bands = 4, .transparentCorner = true}), 120, 0.86);
    for (double v : TestPictures::pixel(clear.data, 10, 10)) EXPECT_LT(v, 8);
}

// 1920 × 1081 is about 0.09 % off 16:9, inside the tolerance of 0.01, and loses one row. With no
// output format given, the result keeps the type of its source.
TEST(ArtworkProcessor, TrimsOnlyPicturesWithinTheTolerance) {
    const Bytes& nearly = sample(1920, 1081, ".png");
    const auto trimmed = trimToExactShapeIfNeeded(nearly, wide, 0.01, std::nullopt);
    EXPECT_TRUE(trimmed.wasTrimmed);
    EXPECT_EQ(measured(trimmed.data), (ImageDimensions{1920, 1080, "image/png"}));
    EXPECT_EQ(trimmed.mimeType, "image/png");

    const auto asJPEG = trimToExactShapeIfNeeded(sample(1920, 1081, ".jpg"), wide, 0.01, std::nullopt);
    EXPECT_TRUE(asJPEG.wasTrimmed);
    EXPECT_EQ(measured(asJPEG.data), (ImageDimensions{1920, 1080, "image/jpeg"}));

    // One picture is about 10 % off the shape and the other already exact. Both come back byte for
    // byte as PNG although JPEG was requested: the format counts only when something is trimmed.
    for (const Bytes* data : {&sample(1920, 1200, ".png"), &sample(1920, 1080, ".png")}) {
        const auto same = trimToExactShapeIfNeeded(*data, wide, 0.01, OutputFormat::jpeg(0.5));
        EXPECT_FALSE(same.wasTrimmed);
        EXPECT_EQ(same.data, *data);
        EXPECT_EQ(same.mimeType, "image/png");
    }
}

// A rectangle that reaches over an edge is moved inside and keeps its size where the picture is
// large enough; it is not cut down to the overlap. Starting at −50 with width 100 therefore still
// gives 100 columns, beginning at column 0.
TEST(ArtworkProcessor, CropKeepsTheRectangleInsideThePicture) {
    const Bytes& picture = sample(1000, 1000, ".png");
    const auto shifted = crop(picture, {-50, 0, 100, 100}, OutputFormat::png());
    EXPECT_EQ(measured(shifted.data), (ImageDimensions{100, 100, "image/png"}));
    EXPECT_EQ(TestPictures::pixel(shifted.data, 0, 0).at(0), 0);

    // A width of zero is raised to one pixel. Red 300 % 256 = 44 and green 200 show that the strip
    // still starts where it was asked to.
    const auto strip = crop(picture, {300, 200, 0, 50}, OutputFormat::png());
    EXPECT_EQ(measured(strip.data), (ImageDimensions{1, 50, "image/png"}));
    EXPECT_EQ(TestPictures::pixel(strip.data, 0, 0).at(0), 300 % 256);
    EXPECT_EQ(TestPictures::pixel(strip.data, 0, 0).at(1), 200);

    // The width of 5000 is limited to the full 1000, which forces the left edge to 0. The height
    // of 20 is kept, so the rectangle moves up from 990 instead of shrinking to 10 rows.
    const auto past = crop(picture, {990, 990, 5000, 20}, OutputFormat::jpeg(0.92));
    EXPECT_EQ(measured(past.data), (ImageDimensions{1000, 20, "image/jpeg"}));
    EXPECT_EQ(past.width, 1000);
    EXPECT_EQ(past.height, 20);
}

// Upright JPEG and PNG come back unchanged. For the other formats the pixels decide: real
// transparency leads to PNG, while an alpha channel that is opaque throughout still gives JPEG.
TEST(ArtworkProcessor, NormalisedKeepsJPEGAndPNGAndConvertsTheRest) {
    const Bytes& transparentPNG = sample(64, 48, ".png", {.bands = 4, .transparentCorner = true});
    for (const Bytes* data : {&sample(64, 48, ".jpg"), &transparentPNG}) {
        const auto same = normalised(*data);
        ASSERT_TRUE(same);
        EXPECT_EQ(same->data, *data);
        EXPECT_EQ(same->width, 64);
    }
    struct Row {
        const char* name;
        Bytes data;
        ImageDimensions expected;
    };
    const Row rows[] = {
        {"opaque WebP", sample(64, 48, ".webp"), {64, 48, "image/jpeg"}},
        {"transparent WebP", sample(64, 48, ".webp", {.bands = 4, .transparentCorner = true}), {64, 48, "image/png"}},
        {"WebP with an alpha channel that is all opaque", sample(64, 48, ".webp", {.bands = 4}),
         {64, 48, "image/jpeg"}},
        {"HEIC", sample(64, 48, ".heic"), {64, 48, "image/jpeg"}},
        {"AVIF", sample(64, 48, ".avif"), {64, 48, "image/jpeg"}},
        {"GIF", sample(64, 48, ".gif"), {64, 48, "image/jpeg"}},
        {"BMP", sample(64, 48, ".bmp"), {64, 48, "image/jpeg"}},
        {"turned TIFF", sample(64, 48, ".tif", {.orientation = 6}), {48, 64, "image/jpeg"}},
        // A JPEG stored sideways is turned upright too, or it would be shown sideways everywhere.
        {"turned JPEG", sample(64, 48, ".jpg", {.orientation = 6}), {48, 64, "image/jpeg"}},
    };
    for (const auto& row : rows) {
        const auto out = normalised(row.data);
        ASSERT_TRUE(out) << row.name;
        EXPECT_EQ(measured(out->data), row.expected) << row.name;
        EXPECT_EQ((ImageDimensions{out->width, out->height, out->mimeType}), row.expected) << row.name;
    }
    // Orientation 6 turns clockwise: the stored left column becomes the top row.
    const auto turned = normalised(sample(64, 48, ".tif", {.orientation = 6}));
    ASSERT_TRUE(turned);
    // The turned picture is 48 × 64, so (47, 0) is its top right corner and must hold the stored
    // top left pixel. A turn the other way would put stored (63, 47) here, far outside the
    // tolerance of 6.
    const auto firstPixel = TestPictures::pixel(turned->data, 47, 0);
    ASSERT_EQ(firstPixel.size(), 3u);
    EXPECT_NEAR(firstPixel[0], 0, 6);  // stored x = 0
    EXPECT_NEAR(firstPixel[1], 0, 6);  // stored y = 0
    EXPECT_EQ(normalised(Bytes{1, 2, 3}), std::nullopt);
}

TEST(ArtworkProcessor, RunsOnManyThreadsAtOnce) {
    // Fetched before the threads start, because sample fills its map without a lock.
    const Bytes& picture = sample(640, 360, ".png", {.bands = 4, .transparentCorner = true});
    // Each thread writes its own element and the vector is not resized, so the results need no
    // lock.
    std::vector<ImageDimensions> results(8);
    {
        // Leaving this block destroys the vector and joins each jthread, so all results are
        // written before they are compared below.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i)
            threads.emplace_back(
                [&, i] { results[i] = measured(render(picture, 320, 320, jpeg90, wide, false).data); });
    }
    for (const auto& result : results) EXPECT_EQ(result, (ImageDimensions{320, 180, "image/jpeg"}));
}

TEST(ArtworkProcessor, EachFailureGivesItsOwnMessage) {
    const Bytes junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    // Wider than a JPEG can be.
    const Bytes& tooWide = sample(70000, 1, ".png");
    struct Row {
        std::string message;
        std::function<void()> call;
    };
    // The render row uses a box of 70000 so that no scaling brings the picture under the JPEG
    // limit. The last row asks for 25,000,000 × 20,000,000 pixels and fails at scaling, although
    // its source is valid.
    const Row rows[] = {
        {"Could not inspect artwork image", [&] { (void)trimToExactShapeIfNeeded(junk, wide, 0.01, std::nullopt); }},
        {"Could not decode artwork image for cropping", [&] { (void)crop(junk, {0, 0, 1, 1}, jpeg90); }},
        {"Could not decode artwork image", [&] { (void)render(junk, 100, 100, jpeg90, std::nullopt, false); }},
        {"Could not decode artwork image for thumbnail", [&] { (void)renderThumbnail(junk, 120, 0.86); }},
        {"Failed to finalise encoded image (image/jpeg)", [&] { (void)crop(tooWide, {0, 0, 70000, 1}, jpeg90); }},
        {"Failed to finalise encoded image (image/jpeg)",
         [&] { (void)render(tooWide, 70000, 70000, jpeg90, std::nullopt, false); }},
        {"Could not create graphics context for artwork scaling",
         [&] { (void)renderThumbnail(sample(100, 80, ".png"), 20'000'000, 0.86); }},
    };
    for (const auto& row : rows) {
        try {
            row.call();
            // Without this line a call that throws nothing would pass unnoticed. An exception of
            // another type is not caught here, and GoogleTest reports it as a failure.
            ADD_FAILURE() << row.message << ": nothing thrown";
        } catch (const MatroskaError& error) {
            EXPECT_EQ(error, MatroskaError::encodingError(row.message));
            EXPECT_EQ(error.errorDescription(), "Could not prepare metadata for writing. (" + row.message + ")");
        }
    }
}

TEST(ArtworkProcessor, PicturesDeclaringAHugeSizeAreRefusedBeforeDecoding) {
    const Bytes gif = TestPictures::declaringSize(".gif", 30000, 30000);
    // A file this small claims 900 million pixels, so its length gives no hint of what decoding
    // would cost.
    EXPECT_EQ(gif.size(), 35u);
    for (const Bytes& data : {gif, TestPictures::declaringSize(".png", 30000, 30000),
                              TestPictures::declaringSize(".jpg", 30000, 30000)}) {
        // Decoding any of these would take gigabytes; each answer comes from the header alone.
        ASSERT_EQ(inspect(data), std::nullopt);
        // normalised answers with an empty optional, while the calls below throw the same messages
        // as for bytes that are no picture at all.
        EXPECT_EQ(normalised(data), std::nullopt);
        const std::pair<std::string, std::function<void()>> calls[] = {
            {"Could not inspect artwork image",
             [&] { (void)trimToExactShapeIfNeeded(data, wide, 0.01, std::nullopt); }},
            {"Could not decode artwork image for cropping", [&] { (void)crop(data, {0, 0, 100, 100}, jpeg90); }},
            {"Could not decode artwork image", [&] { (void)render(data, 1920, 1080, jpeg90, wide, false); }},
            {"Could not decode artwork image for thumbnail", [&] { (void)renderThumbnail(data, 120, 0.86); }},
        };
        for (const auto& [message, call] : calls) {
            try {
                call();
                ADD_FAILURE() << message << ": nothing thrown";
            } catch (const MatroskaError& error) {
                EXPECT_EQ(error, MatroskaError::encodingError(message));
            }
        }
    }
}

} // namespace
} // namespace tessary

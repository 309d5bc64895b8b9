/*
 * Runs pictures made by TestPictures through decoding, header queries, resizing, flattening,
 * cropping and encoding. Results are mostly judged after being encoded and read back, so what
 * counts is the picture written out and not only what the object in memory reports. Operations
 * that cannot be done give an empty result, which the tests check before using the value.
 */
#include "Platform/Image.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tessary {
namespace {

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Image, DecodesTheAcceptedRasterFormats) {
    struct Row {
        std::string suffix;
        Image::Format format;
    };
    // HEIC and AVIF share one container family, so both are expected to report heif.
    const Row rows[] = {
        {".jpg", Image::Format::jpeg}, {".png", Image::Format::png},   {".webp", Image::Format::webp},
        {".heic", Image::Format::heif}, {".avif", Image::Format::heif}, {".gif", Image::Format::gif},
        {".tif", Image::Format::tiff}, {".bmp", Image::Format::bmp},
    };
    for (const auto& row : rows) {
        const auto image = Image::decode(TestPictures::make(40, 24, row.suffix));
        ASSERT_TRUE(image) << row.suffix;
        EXPECT_EQ(image->format(), row.format) << row.suffix;
        EXPECT_EQ(image->width(), 40) << row.suffix;
        EXPECT_EQ(image->height(), 24) << row.suffix;
        // Encoding needs the pixels, so this goes further than the size and format read above.
        EXPECT_TRUE(image->encodedPNG()) << row.suffix;
    }
}

TEST(Image, RefusesVectorDocumentAndOtherFormats) {
    // Two entries open with the signatures of accepted formats, "BM" and FF D8 FF, to show that a
    // matching start is not enough to be decoded.
    const std::string_view refused[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>",
        "%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n",
        "P3\n1 1\n255\n0 0 0\n", // PPM: only the catch-all reader knows it
        "BM not really a bitmap",
        "\xFF\xD8\xFF\xE0 truncated JPEG",
        "",
    };
    for (const auto text : refused) EXPECT_FALSE(Image::decode(bytes(text))) << text;
}

TEST(Image, ReadsHeaderFacts) {
    const auto plain = Image::decode(TestPictures::make(40, 20, ".jpg"));
    ASSERT_TRUE(plain);
    // A picture that states no orientation counts as 1, upright, so both a missing tag and an
    // explicit 1 pass.
    EXPECT_NE(plain->orientation().value_or(1), 6);
    EXPECT_EQ(plain->colourModel(), Image::ColourModel::rgb);
    EXPECT_FALSE(plain->isProgressive());
    EXPECT_FALSE(plain->hasAlphaChannel());

    const auto turned = Image::decode(TestPictures::make(40, 20, ".jpg", {.orientation = 6}));
    ASSERT_TRUE(turned);
    // Orientation 6 asks for a quarter turn on display. The stored size stays 40x20, and only
    // upright() swaps it to 20x40.
    EXPECT_EQ(turned->orientation(), 6);
    EXPECT_EQ(turned->width(), 40); // as stored
    const auto upright = turned->upright();
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width(), 20);
    EXPECT_EQ(upright->height(), 40);
    // Encoders write no metadata: the re-encoded picture states no turn of its own.
    const auto reencoded = Image::decode(*turned->encodedJPEG(0.9));
    ASSERT_TRUE(reencoded);
    EXPECT_NE(reencoded->orientation().value_or(1), 6);

    EXPECT_EQ(Image::decode(TestPictures::make(40, 20, ".jpg", {.cmyk = true}))->colourModel(),
              Image::ColourModel::cmyk);
    EXPECT_EQ(Image::decode(TestPictures::make(40, 20, ".jpg", {.bands = 1}))->colourModel(),
              Image::ColourModel::gray);
    EXPECT_TRUE(Image::decode(TestPictures::make(40, 20, ".jpg", {.progressive = true}))->isProgressive());
    EXPECT_TRUE(Image::decode(TestPictures::make(40, 20, ".png", {.bands = 4}))->hasAlphaChannel());
}

TEST(Image, ResizesToExactlyTheSizeAsked) {
    const auto image = Image::decode(TestPictures::make(1000, 563, ".png"));
    ASSERT_TRUE(image);
    // From 1000x563 these cover a near-proportional reduction, a broken ratio, a single pixel, an
    // enlargement and a change of one column only. Rounding a side to keep the ratio would fail at
    // 37x11, where the height would be about 21.
    const std::pair<std::int64_t, std::int64_t> sizes[] = {{992, 558}, {37, 11}, {1, 1}, {1500, 845}, {999, 563}};
    for (const auto& [width, height] : sizes) {
        const auto resized = image->resized(width, height);
        ASSERT_TRUE(resized) << width << "x" << height;
        const auto decoded = Image::decode(*resized->encodedPNG());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width(), width);
        EXPECT_EQ(decoded->height(), height);
    }
    EXPECT_FALSE(image->resized(0, 10));
}

TEST(Image, TransparencyAndFlatteningOnBlack) {
    // The three differ in one respect each: alpha with a transparent corner, alpha that is opaque
    // throughout, and no alpha at all. An alpha channel by itself must not count as transparency.
    const auto corner = Image::decode(TestPictures::make(40, 40, ".png", {.bands = 4, .transparentCorner = true}));
    const auto opaque = Image::decode(TestPictures::make(40, 40, ".png", {.bands = 4}));
    const auto rgb = Image::decode(TestPictures::make(40, 40, ".png"));
    ASSERT_TRUE(corner && opaque && rgb);
    EXPECT_EQ(corner->hasTransparentPixel(), true);
    EXPECT_EQ(opaque->hasTransparentPixel(), false);
    EXPECT_EQ(rgb->hasTransparentPixel(), false);

    const auto png = *corner->encodedPNG();
    // Index 3 is the alpha band, so PNG has to keep the corner fully transparent.
    EXPECT_EQ(TestPictures::pixel(png, 1, 1).at(3), 0);
    const auto jpeg = *corner->encodedJPEG(0.95);
    const auto black = TestPictures::pixel(jpeg, 2, 2);
    ASSERT_EQ(black.size(), 3u);
    // JPEG has no alpha, so the corner must turn black; the margin below 8 allows for lossy
    // compression.
    for (double v : black) EXPECT_LT(v, 8);
    const auto flat = corner->flattenedOnBlack();
    ASSERT_TRUE(flat);
    EXPECT_FALSE(flat->hasAlphaChannel());

    // Opaque pixels stay opaque through resampling.
    EXPECT_EQ(Image::decode(*opaque->resized(17, 23)->encodedPNG())->hasTransparentPixel(), false);
}

TEST(Image, CropsInsideThePictureOnly) {
    const auto image = Image::decode(TestPictures::make(100, 50, ".png"));
    ASSERT_TRUE(image);
    const auto part = image->cropped(30, 10, 20, 5);
    ASSERT_TRUE(part);
    const auto png = *part->encodedPNG();
    const auto topLeft = TestPictures::pixel(png, 0, 0);
    ASSERT_EQ(topLeft.size(), 3u);
    // Pixel 0,0 of the part was at 30,10 in the source, where the test picture's first two bands
    // hold 30 and 10. Swapped axes would show here.
    EXPECT_EQ(topLeft[0], 30);
    EXPECT_EQ(topLeft[1], 10);
    // Columns 90 to 109 run past a width of 100: the crop is refused, not trimmed to fit.
    EXPECT_FALSE(image->cropped(90, 0, 20, 5));
    EXPECT_FALSE(image->cropped(-1, 0, 20, 5));
    EXPECT_FALSE(image->cropped(0, 0, 0, 5));
}

TEST(Image, RefusesFromTheHeaderPicturesLargerThanThePixelLimit) {
    struct Row {
        std::string suffix;
        std::uint16_t width, height;
        bool accepted;
    };
    // The limit is inclusive: 10000x10000 is exactly 100,000,000 pixels and passes, while
    // 10001x10000 exceeds it by 10,000 and is refused.
    const Row rows[] = {
        {".gif", 30000, 30000, false}, {".png", 30000, 30000, false}, {".jpg", 30000, 30000, false},
        {".png", 10001, 10000, false}, {".jpg", 10000, 10001, false}, {".gif", 10000, 10000, true},
        {".png", 10000, 10000, true},  {".jpg", 10000, 10000, true},
    };
    // The rows beside the limit test the boundary only while it has this value, so changing it
    // stops the build here.
    static_assert(Image::maximumPixelCount == 10000 * 10000);
    for (const auto& row : rows) {
        const auto image = Image::decode(TestPictures::declaringSize(row.suffix, row.width, row.height));
        const std::string name = row.suffix + " " + std::to_string(row.width) + "x" + std::to_string(row.height);
        ASSERT_EQ(image.has_value(), row.accepted) << name;
        // Accepted ones are only measured: their pixels are never asked for.
        if (image) {
            EXPECT_EQ(image->width() * image->height(), Image::maximumPixelCount) << name;
        }
    }
}

} // namespace
} // namespace tessary

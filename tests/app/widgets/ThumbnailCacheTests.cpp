#include "widgets/thumbnails/Thumbnails.hpp"

#include "support/TestPictures.hpp"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessary {
namespace {

class ThumbnailCache : public ::testing::Test {
protected:
    void SetUp() override { Thumbnails::clearCache(); }

    // The picture as a widget gets it: from the cache, else once its decode has ended.
    std::optional<QImage> shown(ByteView bytes, int maxPixels) {
        if (auto held = Thumbnails::shownImage(lane, bytes, maxPixels, &asker, [](const std::optional<QImage>&) {})) return held;
        Thumbnails::finishDecodes();
        return Thumbnails::shownImage(lane, bytes, maxPixels, &asker, [](const std::optional<QImage>&) {});
    }

    QObject asker;
    WorkPool lane{"test-decodes", 2};
};

TEST_F(ThumbnailCache, EachSizeIsItsOwnEntryAndNeverExceedsTheSizeAsked) {
    const Bytes picture = TestPictures::make(400, 200, ".jpg");
    EXPECT_NE(Thumbnails::key(picture, 88), Thumbnails::key(picture, 240));

    const auto small = shown(picture, 88);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(88, 44));
    EXPECT_TRUE(Thumbnails::isCached(picture, 88));
    EXPECT_FALSE(Thumbnails::isCached(picture, 240));

    const auto large = shown(picture, 240);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), QSize(240, 120));
    EXPECT_TRUE(Thumbnails::isCached(picture, 88));

    // A picture smaller than the size asked for is not enlarged.
    const auto whole = shown(picture, 1000);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), QSize(400, 200));
}

TEST_F(ThumbnailCache, BuffersEqualAtEverySampledByteShareOneThumbnail) {
    const Bytes picture = TestPictures::make(300, 300, ".png");
    ASSERT_GT(picture.size(), 4096U);
    // A byte between two samples, away from both ends, is never read.
    const std::size_t stride = picture.size() >> 9;
    ASSERT_GE(stride, 2U);
    Bytes twin = picture;
    twin[stride * 10 + 1] ^= 0xFF;
    Bytes sampledChange = picture;
    sampledChange[stride * 10] ^= 0xFF;

    EXPECT_EQ(Thumbnails::key(picture, 88), Thumbnails::key(twin, 88));
    EXPECT_NE(Thumbnails::key(picture, 88), Thumbnails::key(sampledChange, 88));
    const auto first = shown(picture, 88);
    ASSERT_TRUE(first);
    EXPECT_TRUE(Thumbnails::isCached(twin, 88));
    const auto second = shown(twin, 88);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cacheKey(), first->cacheKey());

    // Short buffers differ in length or content at every byte.
    EXPECT_NE(Thumbnails::fingerprint(Bytes{1, 2}), Thumbnails::fingerprint(Bytes{1, 2, 0}));
    EXPECT_NE(Thumbnails::fingerprint(Bytes{1, 2, 3}), Thumbnails::fingerprint(Bytes{1, 9, 3}));
}

TEST_F(ThumbnailCache, BytesThatAreNoPictureGiveNothing) {
    const Bytes text{'h', 'e', 'l', 'l', 'o'};
    const Bytes svg = [] {
        const std::string source = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)";
        return Bytes(source.begin(), source.end());
    }();
    Bytes truncated = TestPictures::make(64, 64, ".jpg");
    truncated.resize(20);
    for (const Bytes& bytes : {Bytes{}, text, svg, truncated, TestPictures::declaringSize(".png", 60000, 60000)}) {
        EXPECT_FALSE(shown(bytes, 88));
        EXPECT_FALSE(Thumbnails::isCached(bytes, 88));
    }
}

TEST_F(ThumbnailCache, AShownPictureIsDecodedOnceOffTheCallersThreadAndAFailureIsNotRetried) {
    const Bytes picture = TestPictures::make(400, 200, ".jpg");
    QObject first;
    std::vector<QSize> arrived;
    const auto tell = [&](const std::optional<QImage>& image) { arrived.push_back(image ? image->size() : QSize()); };
    // A miss returns at once; the widget that asks twice meanwhile is told once,
    // another asker too, and one that has gone is not called.
    EXPECT_FALSE(Thumbnails::shownImage(lane, picture, 88, &first, tell));
    EXPECT_FALSE(Thumbnails::shownImage(lane, picture, 88, &first, tell));
    auto gone = std::make_unique<QObject>();
    const auto never = [](const std::optional<QImage>&) { ADD_FAILURE(); };
    EXPECT_FALSE(Thumbnails::shownImage(lane, picture, 88, gone.get(), never));
    gone.reset();
    QObject second;
    EXPECT_FALSE(Thumbnails::shownImage(lane, picture, 88, &second, tell));
    Thumbnails::finishDecodes();
    EXPECT_EQ(arrived, (std::vector<QSize>{{88, 44}, {88, 44}}));
    const auto held = Thumbnails::shownImage(lane, picture, 88, &first, never);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->size(), QSize(88, 44));

    // Bytes that are no picture: the asker is told there is none, once, and
    // asking again starts no decode and tells nobody.
    const Bytes text{'n', 'o', 'n', 'e'};
    int told = 0;
    const auto count = [&](const std::optional<QImage>& image) { told += image ? 10 : 1; };
    EXPECT_FALSE(Thumbnails::shownImage(lane, text, 88, &first, count));
    Thumbnails::finishDecodes();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(Thumbnails::decodeFailed(text, 88));
    EXPECT_FALSE(Thumbnails::shownImage(lane, text, 88, &first, count));
    Thumbnails::finishDecodes();
    EXPECT_EQ(told, 1);
    Thumbnails::clearCache();
    EXPECT_FALSE(Thumbnails::decodeFailed(text, 88));
}

TEST_F(ThumbnailCache, PicturesComeBackUprightInSRGBWithTheirTransparency) {
    // Stored 40 × 20 with the top-left quarter red, tagged "turn 90° clockwise to show".
    const TestPictures::RGB8 red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    const Bytes turned =
        TestPictures::make(40, 20, ".jpg", {.orientation = 6, .quarters = std::array{red, green, blue, white}});
    const auto upright = shown(turned, 240);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(20, 40));
    // Turned clockwise, the stored bottom-left (blue) comes to the top left, the top left (red) to the top right.
    const QColor topLeft = upright->pixelColor(2, 2);
    const QColor topRight = upright->pixelColor(17, 2);
    EXPECT_GT(topLeft.blue(), 200);
    EXPECT_LT(topLeft.red(), 60);
    EXPECT_GT(topRight.red(), 200);
    EXPECT_LT(topRight.blue(), 60);

    const Bytes clear = TestPictures::make(40, 40, ".png", {.bands = 4, .transparentCorner = true});
    const auto withAlpha = shown(clear, 88);
    ASSERT_TRUE(withAlpha);
    EXPECT_TRUE(withAlpha->hasAlphaChannel());
    EXPECT_EQ(withAlpha->pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(withAlpha->pixelColor(37, 37).alpha(), 255);

    const auto grey = shown(TestPictures::make(30, 10, ".webp", {.bands = 1}), 88);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->size(), QSize(30, 10));
}

} // namespace
} // namespace tessary

/*
 * Checks that pictures with a colour profile look the same after they are cropped, scaled or
 * converted. source makes a picture of four coloured quarters and works out from the stored pixels
 * what a colour-managed viewer would show; expectSameColours samples the same quarters in an
 * output and measures the visible difference. The remaining tests cover transparency, pictures
 * that must pass through byte for byte, and an sRGB profile that must make no difference.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "support/ColourProfiles.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tessary {
namespace {

using namespace ArtworkProcessor;
using ColourProfiles::RGB;
using TestPictures::RGB8;

// Each quarter is 128 × 96 pixels, so the sampled centres, at 64 or 192 across and 48 or 144 down,
// lie far from the borders where lossy compression mixes neighbouring colours.
constexpr int sourceWidth = 256;
constexpr int sourceHeight = 192;
// sRGB colours well inside every gamut here: a warm orange, sky blue, leaf green and near white.
constexpr std::array<RGB8, 4> colours{{{200, 100, 50}, {70, 130, 200}, {60, 160, 80}, {235, 235, 235}}};

struct Source {
    std::string name;
    Bytes data;
    std::array<RGB, 4> seen; // each quarter as a colour-managed viewer shows it
};

// A picture of the four colours stored as values under the profile, each shown
// as the viewer would, from the values really stored (after lossy compression).
Source source(std::string name, const Bytes& profile, const std::string& suffix, TestPictures::Options options = {}) {
    std::array<RGB8, 4> values{};
    // The colours are converted into values of the profile, so pictures under different profiles
    // store different numbers but aim at the same visible colours.
    for (std::size_t i = 0; i < 4; ++i) values[i] = ColourProfiles::fromSRGB(profile, colours[i]);
    options.iccProfile = profile;
    options.quarters = values;
    Source made{.name = std::move(name),
                .data = TestPictures::make(sourceWidth, sourceHeight, suffix, options),
                .seen = {}};
    // A 16-bit sample is 257 times its 8-bit counterpart (65535 / 255 = 257); dividing brings both
    // depths to the range 0 to 255.
    const double scale = options.sixteenBit ? 257.0 : 1.0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The index runs top left, top right, bottom left, bottom right: i = 2 is sampled at x 64,
        // y 144. The checks on the outputs use the same order.
        const auto stored = TestPictures::pixel(made.data, i % 2 == 0 ? sourceWidth / 4 : sourceWidth * 3 / 4,
                                                i < 2 ? sourceHeight / 4 : sourceHeight * 3 / 4);
        // Three channels are read below, so fewer must stop here. It throws because a gtest ASSERT
        // can only be used in a function returning void.
        if (stored.size() < 3) throw std::runtime_error("unreadable sample " + made.name);
        made.seen[i] = ColourProfiles::toSRGB(profile, {stored[0] / scale, stored[1] / scale, stored[2] / scale});
    }
    return made;
}

// The quarters of an untagged output (shown as sRGB) against the source as seen.
// `turned`: the output was turned upright from orientation 6, which moves the
// stored bottom-left quarter to the top left, and so on.
void expectSameColours(const Source& from, const std::string& operation, const Output& out, bool turned = false) {
    // Gives for each quarter of the upright output the stored quarter it shows: top left shows
    // stored 2, top right 0, bottom left 3 and bottom right 1.
    constexpr std::array<std::size_t, 4> fromTurned{2, 0, 3, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        // The positions follow from the size of the output, so one check serves every scale: an
        // output of 128 × 96 is sampled at 32 or 96 across and 24 or 72 down.
        const int x = static_cast<int>(out.width * (i % 2 == 0 ? 1 : 3) / 4);
        const int y = static_cast<int>(out.height * (i < 2 ? 1 : 3) / 4);
        const auto shown = TestPictures::pixel(out.data, x, y);
        // Guards the three indexed reads below. A failure leaves this function only, and the
        // calling test goes on with its next operation.
        ASSERT_GE(shown.size(), 3u) << from.name << ", " << operation;
        const RGB& expected = from.seen[turned ? fromTurned[i] : i];
        const double difference = ColourProfiles::deltaE2000({shown[0], shown[1], shown[2]}, expected);
        // Lossy outputs cannot match exactly, so a small colour difference below 2.0 is accepted.
        EXPECT_LT(difference, 2.0) << from.name << ", " << operation << ": quarter " << i << " shows (" << shown[0]
                                   << ", " << shown[1] << ", " << shown[2] << ") for (" << expected[0] << ", "
                                   << expected[1] << ", " << expected[2] << ")";
    }
}

TEST(ArtworkColour, ReencodedPicturesShowWhatTheirProfileShowed) {
    const Bytes p3 = ColourProfiles::displayP3();
    const Bytes adobe = ColourProfiles::adobeRGB();
    const Source sources[] = {
        source("Display P3 PNG", p3, ".png"),
        source("Adobe RGB JPEG", adobe, ".jpg"),
        source("Display P3 WebP", p3, ".webp"),
        source("Adobe RGB JPEG stored sideways", adobe, ".jpg", {.orientation = 6}),
    };
    // The sample stored sideways is compared unturned for all four operations here; only
    // normalised, further down, is expected to turn it upright.
    for (const auto& from : sources) {
        expectSameColours(from, "render scaled", render(from.data, 128, 128, OutputFormat::jpeg(0.9), {}, false));
        expectSameColours(from, "render as PNG", render(from.data, 1000, 1000, OutputFormat::png(), {}, false));
        // The crop takes the middle 128 × 96 from (64, 48). Its centre is the centre of the
        // source, so each quarter of the crop still shows the colour of the same quarter.
        expectSameColours(from, "crop",
                          crop(from.data, {sourceWidth / 4, sourceHeight / 4, sourceWidth / 2, sourceHeight / 2},
                               OutputFormat::jpeg(0.92)));
        expectSameColours(from, "thumbnail", renderThumbnail(from.data, 120, 0.86));
    }
    // Loading converts what is not JPEG or PNG, and a JPEG that must be turned.
    for (const auto* from : {&sources[2], &sources[3]}) {
        const auto loaded = normalised(from->data);
        ASSERT_TRUE(loaded) << from->name;
        EXPECT_EQ(loaded->mimeType, "image/jpeg") << from->name;
        expectSameColours(*from, "normalised", *loaded, from == &sources[3]);
    }
}

TEST(ArtworkColour, DeepPicturesKeepTheirTransparencyThroughConversion) {
    const Source from = source("16-bit Display P3 PNG, half transparent", ColourProfiles::displayP3(), ".png",
                               {.bands = 4, .alpha = 128, .sixteenBit = true});
    // PNG is used for all outputs here because JPEG cannot store transparency.
    const auto png = OutputFormat::png();
    const std::pair<std::string, Output> outputs[] = {
        {"render as PNG", render(from.data, 1000, 1000, png, {}, false)},
        {"render scaled", render(from.data, 128, 128, png, {}, false)},
        {"crop", crop(from.data, {sourceWidth / 4, sourceHeight / 4, sourceWidth / 2, sourceHeight / 2}, png)},
    };
    for (const auto& [operation, out] : outputs) {
        expectSameColours(from, operation, out);
        const auto shown =
            TestPictures::pixel(out.data, static_cast<int>(out.width / 4), static_cast<int>(out.height / 4));
        // The fourth channel is the alpha. The outputs are read without the factor 257 used for
        // the source, so it should come back as 128, with one step allowed for rounding.
        ASSERT_EQ(shown.size(), 4u) << operation;
        EXPECT_NEAR(shown[3], 128, 1) << operation;
    }
}

TEST(ArtworkColour, PicturesPassingThroughKeepTheirBytesAndProfile) {
    const Bytes p3JPEG = TestPictures::make(200, 300, ".jpg", {.iccProfile = ColourProfiles::displayP3()});
    // At 200 × 300 the picture already has the 2:3 shape and fits into 1000 × 1500, so nothing
    // calls for encoding it again, and the profile stays within the unchanged bytes.
    EXPECT_EQ(render(p3JPEG, 1000, 1500, OutputFormat::jpeg(0.9), ArtworkShape::poster2x3, false).data, p3JPEG);
    // On an absent result value() throws, which gtest reports as a failure of this test.
    EXPECT_EQ(normalised(p3JPEG).value().data, p3JPEG);
    const Bytes adobePNG = TestPictures::make(64, 48, ".png", {.iccProfile = ColourProfiles::adobeRGB()});
    EXPECT_EQ(normalised(adobePNG).value().data, adobePNG);
}

TEST(ArtworkColour, SRGBPicturesKeepTheirValuesExactly) {
    // The same gradient untagged and tagged with an sRGB profile: every output is the same to the byte.
    const Bytes untagged = TestPictures::make(256, 256, ".png");
    const Bytes tagged = TestPictures::make(256, 256, ".png", {.iccProfile = ColourProfiles::sRGB()});
    // If the profile had not been stored, both inputs would be equal and the comparisons below
    // would prove nothing.
    ASSERT_NE(untagged, tagged);
    const auto png = OutputFormat::png();
    const auto jpeg = OutputFormat::jpeg(0.9);
    const std::vector<std::pair<std::string, std::function<Output(const Bytes&)>>> operations{
        {"crop", [&](const Bytes& data) { return crop(data, {10, 10, 200, 200}, png); }},
        {"render as PNG", [&](const Bytes& data) { return render(data, 1000, 1000, png, {}, false); }},
        {"render scaled", [&](const Bytes& data) { return render(data, 100, 100, jpeg, {}, false); }},
        {"thumbnail", [&](const Bytes& data) { return renderThumbnail(data, 60, 0.86); }},
    };
    // The bytes are compared inside EXPECT_TRUE, so a failure prints the name of the operation and
    // not two whole pictures.
    for (const auto& [name, operation] : operations)
        EXPECT_TRUE(operation(tagged).data == operation(untagged).data) << name;
}

} // namespace
} // namespace tessary

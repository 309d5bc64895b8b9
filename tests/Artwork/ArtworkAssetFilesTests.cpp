/*
 * Tests how artwork is loaded from files: how a type is chosen, which pictures are converted, and
 * what happens when nothing can be read. The fixture tests write their input into a scratch folder
 * and examine the asset that comes back. A file that cannot be read makes fromFile throw, while
 * loaded gives an absent value.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "Model/ArtworkAsset.hpp"
#include "Platform/FileError.hpp"
#include "Platform/Text.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessary {
namespace {

namespace fs = std::filesystem;

class ArtworkAssetFiles : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const Bytes& data) const { return scratch.write(name, data); }

    testing::ScratchFolder scratch;
    // Must stay declared after scratch: members are initialised in the order of declaration, and
    // this one takes its value from it.
    const fs::path folder = scratch.path();
};

TEST_F(ArtworkAssetFiles, BytesThatAreNoPictureAreTypedByTheFileName) {
    const Bytes junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    struct Row {
        std::string name;
        std::string mimeType;
    };
    // Only the last extension counts, in either case. "Cover.PNG" is typed as PNG, while
    // "cover.png.txt", a name without an extension and even ".webp" fall back to JPEG.
    const Row rows[] = {{"Cover.PNG", "image/png"}, {"cover.webp", "image/jpeg"}, {"cover", "image/jpeg"},
                        {"cover.png.txt", "image/jpeg"}};
    for (const auto& row : rows) {
        const auto asset = ArtworkAsset::fromFile(write(row.name, junk));
        // The bytes must come back untouched, and the size stays absent because there is no
        // picture to measure.
        EXPECT_EQ(asset, (ArtworkAsset{.data = junk, .mimeType = row.mimeType, .width = std::nullopt,
                                       .height = std::nullopt, .sourceLabel = row.name}));
    }
}

TEST_F(ArtworkAssetFiles, PicturesAreNormalised) {
    const Bytes jpeg = TestPictures::make(64, 48, ".jpg");
    // A JPEG is expected back byte for byte, unlike the WebP and HEIC files below, which become
    // JPEG.
    EXPECT_EQ(ArtworkAsset::fromFile(write("poster.jpg", jpeg)),
              (ArtworkAsset{.data = jpeg, .mimeType = "image/jpeg", .width = 64, .height = 48,
                            .sourceLabel = "poster.jpg"}));

    const auto webp = ArtworkAsset::fromFile(write("Fan Art.webp", TestPictures::make(64, 48, ".webp")));
    EXPECT_EQ(webp.mimeType, "image/jpeg");
    EXPECT_EQ(webp.width, 64);
    EXPECT_EQ(webp.height, 48);
    EXPECT_EQ(webp.sourceLabel, "Fan Art.webp");
    // Compared by what inspect reports and not by bytes, as a picture that went through WebP need
    // not encode to the same JPEG.
    EXPECT_EQ(ArtworkProcessor::inspect(webp.data), (ArtworkProcessor::inspect(TestPictures::make(64, 48, ".jpg"))));

    const auto loaded = ArtworkAsset::loaded(write("logo.heic", TestPictures::make(30, 20, ".heic")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mimeType, "image/jpeg");
    EXPECT_EQ(loaded->width, 30);
}

TEST_F(ArtworkAssetFiles, AMissingFileThrowsButLoadsAsAbsent) {
    EXPECT_THROW((void)ArtworkAsset::fromFile(folder / "missing.jpg"), FileError);
    EXPECT_EQ(ArtworkAsset::loaded(folder / "missing.jpg"), std::nullopt);
    EXPECT_EQ(ArtworkAsset::loaded(folder), std::nullopt); // a folder cannot be read as a file
}

TEST(ArtworkAsset, ImageFileExtensions) {
    const auto& extensions = ArtworkAsset::imageFileExtensions();
    // Together with the eleven names below this fixes the whole set, so an extension added to it
    // fails here.
    EXPECT_EQ(extensions.size(), 11u);
    for (const char* accepted : {"jpg", "jpeg", "png", "webp", "avif", "heic", "heif", "tif", "tiff", "gif", "bmp"})
        EXPECT_TRUE(extensions.contains(accepted)) << accepted;
    for (const char* refused : {"jpe", "svg", "pdf"}) EXPECT_FALSE(extensions.contains(refused)) << refused;
    // Callers lower-case the extension first, so Poster.TIFF is accepted.
    EXPECT_TRUE(extensions.contains(Text::lowercased("TIFF")));
}

} // namespace
} // namespace tessary

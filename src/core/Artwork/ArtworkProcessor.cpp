/*
 * Turns encoded artwork bytes into measured, converted, trimmed, cropped or scaled pictures. The
 * bytes are decoded, the pixels changed where needed, and the result goes through encode; nothing
 * is kept between calls. Several paths hand the original bytes on instead, because every new JPEG
 * encoding costs quality. render works in a fixed order: the unchanged-JPEG shortcut, the cut to
 * the shape, the scaling, then the encoding. An unreadable picture gives an absent value from
 * inspect and normalised, while the other functions throw through fail.
 */
#include "Artwork/ArtworkProcessor.hpp"

#include "EBML/MatroskaError.hpp"
#include "Platform/Image.hpp"
#include "Sidecars/SidecarMark.hpp"

#include <algorithm>
#include <cmath>

namespace tessary::ArtworkProcessor {
namespace {

using std::int64_t;

// An inclusive fraction of the shape's own ratio. For 16:9 (1.778), a 1920 × 1088 picture has
// 1.765, about 0.7 % off, and is cut; 1440 × 1080 has 1.333, 25 % off, and stays whole unless
// cropping is asked for.
constexpr double shapeTolerance = 0.01;
constexpr double normalisedJPEGQuality = 0.95;
// Applies when trimToExactShapeIfNeeded gets no format and the picture is not a PNG.
constexpr double trimJPEGQuality = 0.92;

// Being noreturn, it lets callers use an optional straight after the check that calls it.
// normalised catches this error type and turns it into an absent result.
[[noreturn]] void fail(std::string message) { throw MatroskaError::encodingError(std::move(message)); }

std::string mimeTypeOf(const Image& image) {
    return image.format() == Image::Format::png ? "image/png" : "image/jpeg";
}

// Whether the picture really uses its alpha channel. A picture whose alpha
// cannot be read counts as transparent, so it is kept as PNG rather than lose it.
bool hasTransparency(const Image& image, bool said) {
    // Without a declared alpha channel the pixel scan is skipped.
    if (!said) return false;
    return image.hasTransparentPixel().value_or(true);
}

// The variant holds either JPEG or PNG, so a null pointer from get_if means PNG. An encoder that
// yields nothing becomes an exception, so callers need no check of their own.
Bytes encode(const Image& image, const OutputFormat& format) {
    const auto* jpeg = std::get_if<OutputFormat::JPEG>(&format.value);
    auto bytes = jpeg != nullptr ? image.encodedJPEG(jpeg->quality) : image.encodedPNG();
    if (!bytes) fail("Failed to finalise encoded image (" + format.mimeType() + ")");
    return std::move(*bytes);
}

// Nearest whole size, at least 1 (halves away from zero); absurd sizes are held
// in range and then refused by the resampler.
int64_t roundedSize(double value) {
    // The upper bound lies below the int64_t maximum of about 9.22e18, so a value held there still
    // fits the cast. The lower bound matters for thin pictures: a height of 2 at scale 0.1 is 0.2,
    // rounds to 0 and becomes 1.
    return static_cast<int64_t>(std::clamp(std::round(value), 1.0, 9.0e18));
}

// A picture that is not exactly the shape is cut to it when asked, or when it is
// so close that the difference is a mistake rather than a choice.
bool shouldCropToShape(int64_t width, int64_t height, const ArtworkShape& shape, bool cropToShape) {
    // An empty picture counts as not exact, so with cropToShape set the answer for it is true;
    // render therefore checks the rectangle and the size again.
    const bool exact = width >= 1 && height >= 1 && shape.isExact(width, height);
    return !exact && (cropToShape || shape.matchesWithinTolerance(width, height, shapeTolerance));
}

// A JPEG that already fits is passed on without re-encoding, so saving again and
// again does not wear it down. Only our own old ownership mark is taken out.
std::optional<Output> unchangedJPEG(const Image& image, ByteView data, int64_t maxWidth, int64_t maxHeight,
                                    const OutputFormat& format, const std::optional<ArtworkShape>& targetShape,
                                    bool cropToShape) {
    // An absent result sends render on to its full path. The bytes can stand in for a new encoding
    // only when both the source and the requested output are JPEG.
    if (!format.isJPEG() || image.format() != Image::Format::jpeg) return std::nullopt;
    const int64_t width = image.width();
    const int64_t height = image.height();
    if (width <= 0 || height <= 0 || width > maxWidth || height > maxHeight) return std::nullopt;
    // A missing orientation does not rule the shortcut out; any stored value other than 1 does.
    if (const auto orientation = image.orientation(); orientation && *orientation != 1) return std::nullopt;
    const auto model = image.colourModel();
    if (model != Image::ColourModel::rgb && model != Image::ColourModel::gray) return std::nullopt;
    if (image.isProgressive()) return std::nullopt;
    // The same test on the same sizes as in render, so the shortcut cannot skip a cut that render
    // would have made.
    if (targetShape && shouldCropToShape(width, height, *targetShape, cropToShape)) return std::nullopt;
    return Output{.data = SidecarMark::removingMark(data), .width = width, .height = height, .mimeType = "image/jpeg"};
}

Image resizedOrFail(const Image& image, int64_t width, int64_t height) {
    auto resized = image.resized(width, height);
    if (!resized) fail("Could not create graphics context for artwork scaling");
    return std::move(*resized);
}

} // namespace

std::optional<ImageDimensions> inspect(ByteView data) {
    const auto image = Image::decode(data);
    if (!image) return std::nullopt;
    return ImageDimensions{.width = image->width(), .height = image->height(), .mimeType = mimeTypeOf(*image)};
}

std::optional<Output> normalised(ByteView data) {
    const auto image = Image::decode(data);
    if (!image) return std::nullopt;
    const auto orientation = image->orientation();
    // Orientation 1 is upright, 2 to 8 are turned or mirrored. Values outside 1 to 8 are treated
    // as upright.
    const bool turned = orientation && *orientation >= 2 && *orientation <= 8;
    // Orientation counts for JPEG alone here: a PNG keeps its bytes whatever it declares.
    const bool passesThrough = image->format() == Image::Format::png ||
                               (image->format() == Image::Format::jpeg && !turned);
    if (passesThrough)
        return Output{.data = Bytes(data.begin(), data.end()), .width = image->width(), .height = image->height(),
                      .mimeType = mimeTypeOf(*image)};
    if (image->width() <= 0 || image->height() <= 0) return std::nullopt;
    // Other formats, and a JPEG stored sideways, are made upright: the pictures
    // leave here without orientation data, so the pixels must be the right way up.
    const auto upright = image->upright();
    if (!upright) return std::nullopt;
    // JPEG has no alpha channel, so it is chosen only when no transparency was found. The declared
    // alpha comes from the decoded picture, the pixels from its upright copy.
    const auto format = hasTransparency(*upright, image->hasAlphaChannel()) ? OutputFormat::png()
                                                                           : OutputFormat::jpeg(normalisedJPEGQuality);
    try {
        return Output{.data = encode(*upright, format), .width = upright->width(), .height = upright->height(),
                      .mimeType = format.mimeType()};
    } catch (const MatroskaError&) {
        return std::nullopt; // a picture that cannot be converted is loaded as it is
    }
}

TrimOutput trimToExactShapeIfNeeded(ByteView data, const ArtworkShape& shape, double tolerance,
                                    const std::optional<OutputFormat>& format) {
    const auto dimensions = inspect(data);
    if (!dimensions) fail("Could not inspect artwork image");
    const auto [width, height, mimeType] = *dimensions;
    const TrimOutput unchanged{
        .data = Bytes(data.begin(), data.end()), .width = width, .height = height, .mimeType = mimeType,
        .wasTrimmed = false};
    // Only a near miss goes on. With 16:9 and a tolerance of 0.01, 1920 × 1088 is cut to 1920 ×
    // 1080 (120 whole steps), while 1920 × 1080 is exact and comes back as it is.
    if (!(width >= 1 && height >= 1 && !shape.isExact(width, height) &&
          shape.matchesWithinTolerance(width, height, tolerance)))
        return unchanged;
    const auto rect = ArtworkCropMath::initialCropRect(width, height, shape);
    // A rectangle covering the whole picture leaves nothing to cut, and encoding again would only
    // cost quality.
    if (rect.width == width && rect.height == height) return unchanged;
    const auto outputFormat =
        format.value_or(mimeType == "image/png" ? OutputFormat::png() : OutputFormat::jpeg(trimJPEGQuality));
    // crop decodes the bytes a second time, since inspect hands back measurements and not the
    // picture.
    auto cropped = crop(data, rect, outputFormat);
    return {.data = std::move(cropped.data), .width = cropped.width, .height = cropped.height,
            .mimeType = std::move(cropped.mimeType), .wasTrimmed = true};
}

Output crop(ByteView data, const PixelCropRect& rect, const OutputFormat& format) {
    const auto image = Image::decode(data);
    if (!image) fail("Could not decode artwork image for cropping");
    const int64_t imageWidth = image->width();
    const int64_t imageHeight = image->height();
    // Size is settled before position, because the furthest allowed x depends on the width. In a
    // picture 100 wide, x = 90 with width 30 keeps its width and moves to x = 70; a negative x
    // becomes 0.
    const int64_t width = std::min(imageWidth, std::max<int64_t>(1, rect.width));
    const int64_t height = std::min(imageHeight, std::max<int64_t>(1, rect.height));
    const int64_t x = std::min(imageWidth - width, std::max<int64_t>(rect.x, 0));
    const int64_t y = std::min(imageHeight - height, std::max<int64_t>(rect.y, 0));
    const auto part = image->cropped(x, y, width, height);
    if (!part) fail("Could not crop artwork image");
    return {.data = encode(*part, format), .width = part->width(), .height = part->height(),
            .mimeType = format.mimeType()};
}

Output render(ByteView data, int64_t maxWidth, int64_t maxHeight, const OutputFormat& format,
              const std::optional<ArtworkShape>& targetShape, bool cropToShape) {
    const auto image = Image::decode(data);
    if (!image) fail("Could not decode artwork image");
    // Has to come before the cut and the scaling: it hands on the caller's own bytes, which match
    // the picture only while its pixels are untouched.
    if (auto unchanged = unchangedJPEG(*image, data, maxWidth, maxHeight, format, targetShape, cropToShape))
        return std::move(*unchanged);

    Image picture = *image;
    if (targetShape && shouldCropToShape(picture.width(), picture.height(), *targetShape, cropToShape)) {
        // The rectangle consists of whole ratio steps, so a picture cut here passes the isExact
        // test below and keeps its shape through the scaling.
        const auto rect = ArtworkCropMath::initialCropRect(picture.width(), picture.height(), *targetShape);
        if (rect.width >= 1 && rect.height >= 1) {
            // A failed cut is not an error: the picture is used as it is.
            if (auto part = picture.cropped(rect.x, rect.y, rect.width, rect.height)) picture = std::move(*part);
        }
    }

    // Read after the cut, since picture may now be the smaller part.
    const int64_t width = picture.width();
    const int64_t height = picture.height();
    if (width < 1 || height < 1) fail("Artwork image has invalid dimensions");
    // The smaller factor makes both sides fit, and the 1.0 stops small pictures from growing. 4000
    // × 3000 in a 1920 × 1080 box gives min(0.36, 0.48, 1.0) = 0.36 and so 1440 × 1080.
    const double scale = std::min({static_cast<double>(maxHeight) / static_cast<double>(height),
                                   static_cast<double>(maxWidth) / static_cast<double>(width), 1.0});
    int64_t newWidth = roundedSize(scale * static_cast<double>(width));
    int64_t newHeight = roundedSize(scale * static_cast<double>(height));
    // Cross-multiplying compares the two ratios in integers, free of rounding error.
    if (targetShape && targetShape->isExact(width, height) &&
        newWidth * targetShape->ratioHeight != newHeight * targetShape->ratioWidth) {
        // Rounding each side separately can leave the shape; step back to whole ratio steps.
        const int64_t k = std::max<int64_t>(
            1, std::min(newHeight / targetShape->ratioHeight, newWidth / targetShape->ratioWidth));
        // A 2:3 picture of 2000 × 3000 in a 1000 × 1000 box first rounds to 667 × 1000; k is
        // min(333, 333), which gives 666 × 999. The divisions round down, so neither side grows
        // unless the minimum of one step applies.
        newWidth = targetShape->ratioWidth * k;
        newHeight = targetShape->ratioHeight * k;
    }

    // At an unchanged size the resampler is skipped, which leaves the pixels as decoded or cut.
    const Image scaled = (newWidth == width && newHeight == height) ? picture
                                                                     : resizedOrFail(picture, newWidth, newHeight);
    return {.data = encode(scaled, format), .width = newWidth, .height = newHeight, .mimeType = format.mimeType()};
}

Output renderThumbnail(ByteView data, int64_t targetShortSide, double quality) {
    const auto image = Image::decode(data);
    if (!image) fail("Could not decode artwork image for thumbnail");
    const int64_t width = image->width();
    const int64_t height = image->height();
    if (width < 1 || height < 1) fail("Artwork image has invalid dimensions");
    // The short side sets the scale and, unlike in render, nothing caps it at 1. With a target of
    // 150, 600 × 900 gives 0.25 and 150 × 225, while 100 × 200 gives 1.5 and 150 × 300.
    const double scale = static_cast<double>(targetShortSide) / static_cast<double>(std::min(width, height));
    const int64_t newWidth = roundedSize(scale * static_cast<double>(width));
    const int64_t newHeight = roundedSize(scale * static_cast<double>(height));
    const auto format = OutputFormat::jpeg(quality);
    return {.data = encode(resizedOrFail(*image, newWidth, newHeight), format), .width = newWidth,
            .height = newHeight, .mimeType = format.mimeType()};
}

} // namespace tessary::ArtworkProcessor

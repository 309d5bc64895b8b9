#pragma once

#include "Platform/Base64.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace tessary {

// A picture read by one of the raster decoders we accept: JPEG, PNG, WebP,
// HEIF/AVIF, GIF, TIFF and BMP. Vector and document formats (SVG, PDF and the
// like) are refused even though the codec library could render them. Only the
// first image of a file is used. The header is read at once and the pixels only
// when an operation needs them, so the header facts cost no pixel decoding.
//
// Values are immutable and cheap to copy, and may be used from any thread.
// Pixel operations work in 8-bit RGB (grey and CMYK pictures are converted),
// keeping an alpha channel where there is one; they give no result when the
// pixels cannot be decoded or produced. Colours stated against an embedded
// colour profile are converted to sRGB on the way, so pictures encoded here,
// which carry no profile, look as they did.
class Image {
public:
    enum class Format { jpeg, png, webp, heif, gif, tiff, bmp };
    enum class ColourModel { gray, rgb, cmyk, other };

    // Pictures declaring more pixels than this are refused from their header:
    // decoding costs time and memory in proportion to the declared size, which a
    // file of a few bytes can set at will.
    static constexpr std::int64_t maximumPixelCount = 100'000'000;

    // Absent for bytes that no accepted decoder recognises, whose header is
    // unreadable, or whose header declares more than maximumPixelCount pixels.
    [[nodiscard]] static std::optional<Image> decode(ByteView bytes);

    // 8-bit sRGB pixels packed row after row: three bands, or four with a
    // straight (not premultiplied) alpha channel.
    struct Pixels {
        std::int64_t width;
        std::int64_t height;
        int bands;
        Bytes data;
    };

    // A small upright copy of the first image, neither side over maxSide pixels
    // (never enlarged), decoded with the decoders' own reduction where they have
    // one, so that a large JPEG is never decoded at full size. Absent for the same
    // bytes as decode(), and when the pixels cannot be produced.
    [[nodiscard]] static std::optional<Pixels> thumbnail(ByteView bytes, std::int64_t maxSide);

    // The format of the file this picture was decoded from.
    [[nodiscard]] Format format() const noexcept;
    [[nodiscard]] std::int64_t width() const noexcept;
    [[nodiscard]] std::int64_t height() const noexcept;
    // The orientation (1 to 8, as in EXIF) when the file states one.
    [[nodiscard]] std::optional<int> orientation() const;
    [[nodiscard]] ColourModel colourModel() const;
    [[nodiscard]] bool hasAlphaChannel() const;
    // True for a JPEG stored in several scans.
    [[nodiscard]] bool isProgressive() const;

    // The picture turned as its orientation says; the result states no orientation.
    [[nodiscard]] std::optional<Image> upright() const;
    // The rectangle must lie inside the picture and be at least 1 × 1.
    [[nodiscard]] std::optional<Image> cropped(std::int64_t x, std::int64_t y, std::int64_t width,
                                               std::int64_t height) const;
    // Resampled to exactly this size with a high-quality filter (alpha premultiplied meanwhile).
    [[nodiscard]] std::optional<Image> resized(std::int64_t width, std::int64_t height) const;
    // Alpha removed by drawing over opaque black.
    [[nodiscard]] std::optional<Image> flattenedOnBlack() const;
    // True when some pixel's alpha is below full; false without an alpha channel.
    [[nodiscard]] std::optional<bool> hasTransparentPixel() const;

    // Encoders write no metadata, colour profile included: the pixels are sRGB.
    // JPEG has no alpha: transparent parts become black.
    [[nodiscard]] std::optional<Bytes> encodedJPEG(double quality) const;
    [[nodiscard]] std::optional<Bytes> encodedPNG() const;

private:
    struct State;
    explicit Image(std::shared_ptr<const State> state);

    std::shared_ptr<const State> state_;
};

} // namespace tessary

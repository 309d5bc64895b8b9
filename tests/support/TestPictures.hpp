#pragma once

#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sample pictures made in memory for the tests, written by the codec library
// directly (independently of the core's own image layer). Pixel (x, y) has red
// x % 256, green y % 256 and blue 128, so a cut can be located from its pixels.
namespace tessary::TestPictures {

using RGB8 = std::array<std::uint8_t, 3>;

struct Options {
    int bands = 3;                   // 1 grey, 3 RGB, 4 RGB with alpha
    bool transparentCorner = false;  // with 4 bands: the top-left quarter fully transparent, the rest opaque
    bool cmyk = false;               // a four-channel CMYK JPEG
    bool progressive = false;        // JPEG in several scans
    std::optional<int> orientation{}; // an EXIF orientation tag
    std::optional<Bytes> iccProfile{}; // an embedded colour profile
    // Instead of the gradient, four flat quarters: top left, top right, bottom left, bottom right.
    std::optional<std::array<RGB8, 4>> quarters{};
    std::uint8_t alpha = 255; // with 4 bands: the alpha of every pixel not made transparent
    bool sixteenBit = false;  // 16 bits per channel (PNG, TIFF), each 8-bit value × 257
};

// suffix: ".jpg", ".png", ".webp", ".heic", ".avif", ".gif", ".tif", ".bmp"
[[nodiscard]] Bytes make(int width, int height, const std::string& suffix, const Options& options = {});

// A small real picture (".gif", ".png" or ".jpg") whose header declares this
// size: the pixel data is that of a tiny picture, so decoding it would have to
// invent every other pixel.
[[nodiscard]] Bytes declaringSize(const std::string& suffix, std::uint16_t width, std::uint16_t height);

// The channel values of one decoded pixel as stored, no colour profile applied;
// empty when the bytes cannot be decoded.
[[nodiscard]] std::vector<double> pixel(ByteView encoded, int x, int y);

} // namespace tessary::TestPictures

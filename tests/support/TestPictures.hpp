#pragma once

#include "Platform/Base64.hpp"

#include <optional>
#include <string>
#include <vector>

// Sample pictures made in memory for the tests, written by the codec library
// directly (independently of the core's own image layer). Pixel (x, y) has red
// x % 256, green y % 256 and blue 128, so a cut can be located from its pixels.
namespace tessary::TestPictures {

struct Options {
    int bands = 3;                   // 1 grey, 3 RGB, 4 RGB with alpha
    bool transparentCorner = false;  // with 4 bands: the top-left quarter fully transparent, the rest opaque
    bool cmyk = false;               // a four-channel CMYK JPEG
    bool progressive = false;        // JPEG in several scans
    std::optional<int> orientation{}; // an EXIF orientation tag
};

// suffix: ".jpg", ".png", ".webp", ".heic", ".avif", ".gif", ".tif", ".bmp"
[[nodiscard]] Bytes make(int width, int height, const std::string& suffix, const Options& options = {});

// The channel values of one decoded pixel; empty when the bytes cannot be decoded.
[[nodiscard]] std::vector<double> pixel(ByteView encoded, int x, int y);

} // namespace tessary::TestPictures

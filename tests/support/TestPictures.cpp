/*
 * Builds encoded sample pictures with libvips and decodes single pixels back from encoded bytes.
 * make paints an interleaved 8-bit buffer, wraps it in an image, attaches the requested metadata
 * and encodes it to memory. declaringSize writes a GIF by hand, or takes a tiny picture from make
 * and overwrites the size in its header. The library is started on first use by make and pixel; a
 * picture that cannot be made throws, while one that cannot be decoded yields an empty result.
 */
#include "support/TestPictures.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>

// The HEVC encoder used to make HEIC samples keeps a small allocation it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace tessary::TestPictures {
namespace {

void quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void start() {
    static std::once_flag once;
    // If the start throws, call_once leaves the flag unset, so the next caller tries again and
    // gets the error too.
    std::call_once(once, [] {
        if (VIPS_INIT("tessary-tests") != 0) throw std::runtime_error("libvips did not start");
        // Only warnings and messages are dropped; critical and error logs of the library keep
        // their usual handler.
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          quiet, nullptr);
    });
}

// Lets unique_ptr give back the image reference on every way out, including the throws.
struct Unref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};

} // namespace

Bytes make(int width, int height, const std::string& suffix, const Options& options) {
    start();
    // CMYK needs four channels, so it overrides the requested band count.
    const int bands = options.cmyk ? 4 : options.bands;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                     static_cast<std::size_t>(bands));
    // Runs on across rows without padding, the packed layout that libvips expects from memory.
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto red = static_cast<std::uint8_t>(x % 256);
            const auto green = static_cast<std::uint8_t>(y % 256);
            if (options.quarters) {
                // The lower half adds 2 and the right half adds 1: in a 10 by 10 picture, (7, 2)
                // gives index 1, top right.
                const auto& colour = (*options.quarters)[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
                for (std::uint8_t v : colour) pixels[i++] = v;
                if (bands == 4) pixels[i++] = options.alpha;
            } else if (options.cmyk) {
                for (std::uint8_t v : {red, green, std::uint8_t{128}, std::uint8_t{0}}) pixels[i++] = v;
            } else if (bands == 1) {
                pixels[i++] = red;
            } else {
                pixels[i++] = red;
                pixels[i++] = green;
                pixels[i++] = 128;
                if (bands == 4) {
                    const bool clear = options.transparentCorner && x < width / 2 && y < height / 2;
                    pixels[i++] = clear ? 0 : options.alpha;
                }
            }
        }
    }
    std::unique_ptr<VipsImage, Unref> image;
    if (options.sixteenBit) {
        std::vector<std::uint16_t> deep(pixels.begin(), pixels.end());
        // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes
        // 32896, covering the full 16-bit range.
        for (auto& v : deep) v = static_cast<std::uint16_t>(v * 257);
        // The size is in bytes, two per sample. The library takes a copy, since deep ends with
        // this block.
        image.reset(vips_image_new_from_memory_copy(deep.data(), deep.size() * 2, width, height, bands,
                                                    VIPS_FORMAT_USHORT));
    } else {
        image.reset(
            vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, bands, VIPS_FORMAT_UCHAR));
    }
    if (!image) throw std::runtime_error("could not make a picture");
    // Raw memory says nothing about colour, so the interpretation is set by hand for the encoder
    // to treat the channels properly.
    if (options.cmyk)
        image->Type = VIPS_INTERPRETATION_CMYK;
    else if (bands == 1)
        image->Type = options.sixteenBit ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
    else
        image->Type = options.sixteenBit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
    if (options.orientation) vips_image_set_int(image.get(), VIPS_META_ORIENTATION, *options.orientation);
    if (options.iccProfile)
        vips_image_set_blob_copy(image.get(), VIPS_META_ICC_NAME, options.iccProfile->data(),
                                 options.iccProfile->size());
    std::string format = suffix;
    if (suffix == ".jpg") format += options.progressive ? "[Q=90,interlace]" : "[Q=90]";
    void* buffer = nullptr;
    std::size_t size = 0;
    if (vips_image_write_to_buffer(image.get(), format.c_str(), &buffer, &size, nullptr) != 0) {
        // The text is copied before the clear, which empties the library's buffer.
        const std::string error = vips_error_buffer();
        vips_error_clear();
        throw std::runtime_error("could not encode a " + suffix + " picture: " + error);
    }
    const auto* begin = static_cast<const std::uint8_t*>(buffer);
    // The encoder hands over a GLib allocation, so the bytes are copied out before it is freed.
    Bytes bytes(begin, begin + size);
    g_free(buffer);
    return bytes;
}

Bytes declaringSize(const std::string& suffix, std::uint16_t width, std::uint16_t height) {
    // 300 is 0x012C, so low gives 0x2C and high gives 0x01. GIF stores the low byte first, PNG and
    // JPEG the high byte.
    const auto low = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    const auto high = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    if (suffix == ".gif") {
        // 35 bytes: a two-colour palette, one frame as large as the screen, one pixel of data.
        return Bytes{'G', 'I', 'F', '8', '9', 'a', low(width), high(width), low(height), high(height), 0x80, 0, 0,
                     0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0, low(width), high(width), low(height),
                     high(height), 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    }
    Bytes bytes = make(8, 8, suffix);
    if (suffix == ".png") {
        // IHDR follows the signature; its CRC covers the chunk type and data.
        constexpr std::size_t widthAt = 16;
        constexpr std::size_t crcAt = 29;
        // PNG sizes are four bytes each; a 16-bit value leaves the upper two zero.
        const std::uint8_t size[8] = {0, 0, high(width), low(width), 0, 0, high(height), low(height)};
        std::copy(std::begin(size), std::end(size), bytes.begin() + widthAt);
        std::uint32_t crc = 0xFFFFFFFFu;
        // Starts at the chunk type, after the 8-byte signature and 4-byte length, and stops where
        // the stored CRC begins. Without a new CRC, decoders could reject the changed header.
        for (std::size_t i = 12; i < crcAt; ++i) {
            crc ^= bytes[i];
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int i = 0; i < 4; ++i) bytes[crcAt + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        return bytes;
    }
    if (suffix == ".jpg") {
        // The frame header (SOF0 to SOF2): marker, length, precision, height, width.
        for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xC2) {
                // Height precedes width here, the reverse of PNG. The loop bound keeps the last of
                // these offsets inside the buffer.
                bytes[i + 5] = high(height);
                bytes[i + 6] = low(height);
                bytes[i + 7] = high(width);
                bytes[i + 8] = low(width);
                return bytes;
            }
        }
    }
    // Also reached by a JPEG in which no such frame header was found.
    throw std::runtime_error("cannot declare a size in a " + suffix + " picture");
}

std::vector<double> pixel(ByteView encoded, int x, int y) {
    start();
    std::unique_ptr<VipsImage, Unref> image(vips_image_new_from_buffer(encoded.data(), encoded.size(), "", nullptr));
    if (!image) {
        // Clearing keeps this failure out of the error text that a later make would report.
        vips_error_clear();
        return {};
    }
    double* values = nullptr;
    int count = 0;
    // Fails for a point outside the picture too, which gives the same empty result as undecodable
    // bytes.
    if (vips_getpoint(image.get(), &values, &count, x, y, nullptr) != 0) {
        vips_error_clear();
        return {};
    }
    std::vector<double> out(values, values + count);
    g_free(values);
    return out;
}

} // namespace tessary::TestPictures

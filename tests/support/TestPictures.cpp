#include "support/TestPictures.hpp"

#include <vips/vips.h>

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
    std::call_once(once, [] {
        if (VIPS_INIT("tessary-tests") != 0) throw std::runtime_error("libvips did not start");
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          quiet, nullptr);
    });
}

struct Unref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};

} // namespace

Bytes make(int width, int height, const std::string& suffix, const Options& options) {
    start();
    const int bands = options.cmyk ? 4 : options.bands;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                     static_cast<std::size_t>(bands));
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto red = static_cast<std::uint8_t>(x % 256);
            const auto green = static_cast<std::uint8_t>(y % 256);
            if (options.cmyk) {
                for (std::uint8_t v : {red, green, std::uint8_t{128}, std::uint8_t{0}}) pixels[i++] = v;
            } else if (bands == 1) {
                pixels[i++] = red;
            } else {
                pixels[i++] = red;
                pixels[i++] = green;
                pixels[i++] = 128;
                if (bands == 4) {
                    const bool clear = options.transparentCorner && x < width / 2 && y < height / 2;
                    pixels[i++] = clear ? 0 : 255;
                }
            }
        }
    }
    std::unique_ptr<VipsImage, Unref> image(
        vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, bands, VIPS_FORMAT_UCHAR));
    if (!image) throw std::runtime_error("could not make a picture");
    image->Type = options.cmyk ? VIPS_INTERPRETATION_CMYK
                  : bands == 1 ? VIPS_INTERPRETATION_B_W
                               : VIPS_INTERPRETATION_sRGB;
    if (options.orientation) vips_image_set_int(image.get(), VIPS_META_ORIENTATION, *options.orientation);
    std::string format = suffix;
    if (suffix == ".jpg") format += options.progressive ? "[Q=90,interlace]" : "[Q=90]";
    void* buffer = nullptr;
    std::size_t size = 0;
    if (vips_image_write_to_buffer(image.get(), format.c_str(), &buffer, &size, nullptr) != 0) {
        const std::string error = vips_error_buffer();
        vips_error_clear();
        throw std::runtime_error("could not encode a " + suffix + " picture: " + error);
    }
    const auto* begin = static_cast<const std::uint8_t*>(buffer);
    Bytes bytes(begin, begin + size);
    g_free(buffer);
    return bytes;
}

std::vector<double> pixel(ByteView encoded, int x, int y) {
    start();
    std::unique_ptr<VipsImage, Unref> image(vips_image_new_from_buffer(encoded.data(), encoded.size(), "", nullptr));
    if (!image) {
        vips_error_clear();
        return {};
    }
    double* values = nullptr;
    int count = 0;
    if (vips_getpoint(image.get(), &values, &count, x, y, nullptr) != 0) {
        vips_error_clear();
        return {};
    }
    std::vector<double> out(values, values + count);
    g_free(values);
    return out;
}

} // namespace tessary::TestPictures

#include "Platform/Image.hpp"

#include "Platform/LazyLibrary.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace tessary {
namespace {

void discardMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The picture library and the hundred libraries of its codecs are loaded when the
// first picture needs them (Platform/LazyLibrary).
#define TESSARY_VIPS_FUNCTIONS(X)                                                                               \
    X(vips_version) X(vips_init) X(vips_error_clear) X(vips_cache_set_max) X(vips_concurrency_set)            \
    X(vips_operation_block_set)                                                                                 \
    X(vips_autorot) X(vips_black) X(vips_cast_uchar) X(vips_colourspace) X(vips_copy) X(vips_extract_area)     \
    X(vips_extract_band) X(vips_flatten) X(vips_foreign_find_load_buffer) X(vips_gifload_buffer)               \
    X(vips_gravity) X(vips_heifload_buffer) X(vips_icc_transform) X(vips_image_get_bands)                      \
    X(vips_image_get_blob) X(vips_image_get_format) X(vips_image_get_height) X(vips_image_get_int)             \
    X(vips_image_get_interpretation) X(vips_image_get_typeof) X(vips_image_get_width)                          \
    X(vips_image_guess_interpretation) X(vips_image_hasalpha) X(vips_image_new_from_memory_copy)               \
    X(vips_image_remove) X(vips_image_set_blob_copy) X(vips_image_write_to_memory) X(vips_jpegload_buffer)     \
    X(vips_jpegsave_buffer) X(vips_magickload_buffer) X(vips_min) X(vips_pngload_buffer) X(vips_pngsave_buffer) \
    X(vips_premultiply) X(vips_resize) X(vips_round) X(vips_thumbnail_buffer) X(vips_tiffload_buffer)         \
    X(vips_unpremultiply) X(vips_webpload_buffer) X(g_object_ref) X(g_object_unref)

// Set once, by the first start, before any picture exists; read-only after.
TESSARY_VIPS_FUNCTIONS(TESSARY_LAZY_POINTER)

TESSARY_LAZY_LOAD_FUNCTION(TESSARY_VIPS_FUNCTIONS, TESSARY_VIPS_LIBRARY)

// The loader classes we accept. Everything else the library could load (SVG,
// PDF, the catch-all ImageMagick formats, ...) stays blocked. ImageMagick is
// left open only because it is the library's one BMP reader; decode() hands it
// nothing but bytes with the BMP signature.
constexpr std::array acceptedLoaders{
    "VipsForeignLoadJpeg", "VipsForeignLoadPng",  "VipsForeignLoadWebp",   "VipsForeignLoadHeif",
    "VipsForeignLoadNsgif", "VipsForeignLoadTiff", "VipsForeignLoadMagick",
};

// Starts the library once per process; false when it could not start, which
// callers see as pictures that cannot be decoded.
bool startLibrary() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (!load()) return;
        // The check VIPS_INIT makes: a library of another ABI than the headers' is not used.
        if (vips_version(3) - vips_version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE) return;
        if (vips_init("tessary") != 0) {
            vips_error_clear();
            return;
        }
        // Warnings about odd files are not errors of ours: every failure is reported by a result.
        g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                      G_LOG_LEVEL_DEBUG),
                          discardMessage, nullptr);
        // Operation caching keys on buffer addresses, which are reused after a free.
        vips_cache_set_max(0);
        // One thread per picture: our pictures spend their time in decoders and
        // encoders, which extra pixel threads do not speed up (measured: as fast
        // or faster on 2 and 8 cores), while they take the processor from the
        // window's thread. Pictures decoded side by side still run in parallel.
        vips_concurrency_set(1);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* name : acceptedLoaders) vips_operation_block_set(name, FALSE);
        started = true;
    });
    return started;
}

struct Unref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using Handle = std::unique_ptr<VipsImage, Unref>;

// Turns a libvips status and output into a handle; the library's error text is
// not used (callers report their own), so it is cleared to keep the shared buffer small.
Handle checked(int status, VipsImage* out) {
    if (status != 0) {
        if (out != nullptr) g_object_unref(out);
        vips_error_clear();
        return nullptr;
    }
    return Handle(out);
}

// Runs one libvips operation that writes its result through an out-parameter.
template <typename Operation>
Handle produce(Operation&& operation) {
    VipsImage* out = nullptr;
    const int status = operation(&out);
    return checked(status, out);
}

std::optional<Image::Format> formatOf(std::string_view loader, ByteView bytes) {
    struct Entry {
        std::string_view prefix;
        Image::Format format;
    };
    constexpr std::array entries{
        Entry{"VipsForeignLoadJpeg", Image::Format::jpeg}, Entry{"VipsForeignLoadPng", Image::Format::png},
        Entry{"VipsForeignLoadWebp", Image::Format::webp}, Entry{"VipsForeignLoadHeif", Image::Format::heif},
        Entry{"VipsForeignLoadNsgif", Image::Format::gif}, Entry{"VipsForeignLoadTiff", Image::Format::tiff},
        Entry{"VipsForeignLoadMagick", Image::Format::bmp},
    };
    for (const auto& entry : entries) {
        if (!loader.starts_with(entry.prefix)) continue;
        if (entry.format == Image::Format::bmp && !(bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'))
            return std::nullopt;
        return entry.format;
    }
    return std::nullopt;
}

Handle load(Image::Format format, ByteView bytes) {
    void* data = const_cast<std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    VipsImage* out = nullptr;
    int status = -1;
    switch (format) {
    case Image::Format::jpeg: status = vips_jpegload_buffer(data, size, &out, nullptr); break;
    case Image::Format::png: status = vips_pngload_buffer(data, size, &out, nullptr); break;
    case Image::Format::webp: status = vips_webpload_buffer(data, size, &out, nullptr); break;
    case Image::Format::heif: status = vips_heifload_buffer(data, size, &out, nullptr); break;
    case Image::Format::gif: status = vips_gifload_buffer(data, size, &out, nullptr); break;
    case Image::Format::tiff: status = vips_tiffload_buffer(data, size, &out, nullptr); break;
    case Image::Format::bmp: status = vips_magickload_buffer(data, size, &out, nullptr); break;
    }
    return checked(status, out);
}

// 8-bit RGB with the alpha channel kept when there is one; RGB values are kept
// as stored, whatever profile the picture carries.
Handle eightBitRGB(VipsImage* in) {
    Handle current(in);
    g_object_ref(in);
    const VipsInterpretation interpretation = vips_image_guess_interpretation(in);
    if (interpretation != VIPS_INTERPRETATION_sRGB || vips_image_get_bands(in) < 3) {
        current = produce([&](VipsImage** out) {
            return vips_colourspace(current.get(), out, VIPS_INTERPRETATION_sRGB, nullptr);
        });
        if (!current) return nullptr;
    }
    if (vips_image_get_format(current.get()) != VIPS_FORMAT_UCHAR)
        current = produce([&](VipsImage** out) { return vips_cast_uchar(current.get(), out, nullptr); });
    return current;
}

bool hasProfile(VipsImage* in) { return vips_image_get_typeof(in, VIPS_META_ICC_NAME) != 0; }

Handle withoutProfile(VipsImage* in) {
    Handle copy = produce([&](VipsImage** out) { return vips_copy(in, out, nullptr); });
    if (copy) vips_image_remove(copy.get(), VIPS_META_ICC_NAME);
    return copy;
}

// Our pictures leave without a profile, so they are shown as sRGB. One whose
// profile is sRGB already keeps its values exactly: converting would move some by
// a level through rounding. This asks the colour engine itself, over a grid of
// colours, whether the profile shows every one of them within a level as sRGB.
bool showsAsSRGB(VipsImage* in) {
    const int colourBands = vips_image_get_bands(in) - (vips_image_hasalpha(in) ? 1 : 0);
    const VipsInterpretation interpretation = vips_image_get_interpretation(in);
    if (colourBands != 3 || (interpretation != VIPS_INTERPRETATION_sRGB && interpretation != VIPS_INTERPRETATION_RGB &&
                             interpretation != VIPS_INTERPRETATION_RGB16))
        return false;
    const void* profile = nullptr;
    std::size_t length = 0;
    if (vips_image_get_blob(in, VIPS_META_ICC_NAME, &profile, &length) != 0) {
        vips_error_clear();
        return false;
    }
    constexpr int levels = 8;
    std::array<std::uint8_t, levels * levels * levels * 3> grid{};
    std::size_t i = 0;
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                for (int level : {r, g, b}) grid[i++] = static_cast<std::uint8_t>(level * 255 / (levels - 1));
    Handle probe(vips_image_new_from_memory_copy(grid.data(), grid.size(), levels * levels * levels, 1, 3,
                                                 VIPS_FORMAT_UCHAR));
    if (!probe) {
        vips_error_clear();
        return false;
    }
    probe->Type = VIPS_INTERPRETATION_sRGB;
    vips_image_set_blob_copy(probe.get(), VIPS_META_ICC_NAME, profile, length);
    const Handle shown = produce([&](VipsImage** out) {
        return vips_icc_transform(probe.get(), out, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_RELATIVE,
                                  "depth", 8, nullptr);
    });
    if (!shown || vips_image_get_bands(shown.get()) != 3 || vips_image_get_format(shown.get()) != VIPS_FORMAT_UCHAR)
        return false;
    std::size_t size = 0;
    void* values = vips_image_write_to_memory(shown.get(), &size);
    if (values == nullptr) {
        vips_error_clear();
        return false;
    }
    const auto* shownValues = static_cast<const std::uint8_t*>(values);
    bool same = size == grid.size();
    for (std::size_t k = 0; same && k < size; ++k) same = std::abs(shownValues[k] - grid[k]) <= 1;
    g_free(values);
    return same;
}

// The picture with its colours as its embedded profile shows them, in sRGB, and
// the profile removed, so that the values are never converted twice. A profile
// the colour engine cannot use is ignored, as viewers do: the values count as sRGB.
Handle colourManaged(VipsImage* in) {
    if (!hasProfile(in)) {
        g_object_ref(in);
        return Handle(in);
    }
    if (showsAsSRGB(in)) return withoutProfile(in);
    // Deeper pictures keep their depth here, so that the alpha channel is scaled
    // with the colours when they are brought down to 8 bits.
    const int depth = vips_image_get_format(in) == VIPS_FORMAT_UCHAR ? 8 : 16;
    const Handle converted = produce([&](VipsImage** out) {
        return vips_icc_transform(in, out, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_RELATIVE, "depth", depth,
                                  nullptr);
    });
    return withoutProfile(converted ? converted.get() : in);
}

// 8-bit sRGB, with the alpha channel kept when there is one.
Handle standardised(VipsImage* in) {
    const Handle managed = colourManaged(in);
    if (!managed) return nullptr;
    return eightBitRGB(managed.get());
}

Handle withoutAlpha(VipsImage* in) {
    if (!vips_image_hasalpha(in)) {
        g_object_ref(in);
        return Handle(in);
    }
    return produce([&](VipsImage** out) { return vips_flatten(in, out, nullptr); });
}

std::optional<Bytes> takeBuffer(int status, void* buffer, std::size_t size) {
    if (status != 0) {
        g_free(buffer);
        vips_error_clear();
        return std::nullopt;
    }
    const auto* begin = static_cast<const std::uint8_t*>(buffer);
    Bytes bytes(begin, begin + size);
    g_free(buffer);
    return bytes;
}

// The JPEG decoder can scale by 1/2, 1/4 or 1/8 while it decodes, which costs a
// fraction of decoding every pixel. It is used for at most half the reduction,
// so the resampler still does the last factor of two and the result stays as
// smooth as a resampled full decode. Null when it does not pay or the decoder
// refuses; the full picture is then resampled as it is.
Handle shrunkJPEG(const Bytes& source, VipsImage* full, std::int64_t width, std::int64_t height) {
    const double reduction =
        std::min(static_cast<double>(vips_image_get_width(full)) / static_cast<double>(width),
                 static_cast<double>(vips_image_get_height(full)) / static_cast<double>(height));
    const int shrink = reduction >= 16 ? 8 : reduction >= 8 ? 4 : reduction >= 4 ? 2 : 1;
    if (shrink == 1) return nullptr;
    VipsImage* out = nullptr;
    const int status =
        vips_jpegload_buffer(const_cast<std::uint8_t*>(source.data()), source.size(), &out, "shrink", shrink, nullptr);
    return checked(status, out);
}

} // namespace

struct Image::State {
    std::shared_ptr<const Bytes> source; // the decoder reads from these bytes lazily
    Handle image;
    Format format;
    bool asLoaded = false; // the picture as decoded, not cut or turned: it may be decoded again smaller
};

Image::Image(std::shared_ptr<const State> state) : state_(std::move(state)) {}

std::optional<Image> Image::decode(ByteView bytes) {
    if (!startLibrary() || bytes.empty()) return std::nullopt;
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (loader == nullptr) {
        vips_error_clear();
        return std::nullopt;
    }
    const auto format = formatOf(loader, bytes);
    if (!format) return std::nullopt;
    auto source = std::make_shared<const Bytes>(bytes.begin(), bytes.end());
    Handle image = load(*format, *source);
    if (!image) return std::nullopt;
    // Only the header has been read so far; the pixels are decoded when first needed.
    if (static_cast<std::int64_t>(vips_image_get_width(image.get())) * vips_image_get_height(image.get()) >
        maximumPixelCount)
        return std::nullopt;
    return Image(std::make_shared<const State>(State{std::move(source), std::move(image), *format, true}));
}

std::optional<Image::Pixels> Image::thumbnail(ByteView bytes, std::int64_t maxSide) {
    if (!startLibrary() || bytes.empty() || maxSide < 1 || maxSide > VIPS_MAX_COORD) return std::nullopt;
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (loader == nullptr) {
        vips_error_clear();
        return std::nullopt;
    }
    const auto format = formatOf(loader, bytes);
    if (!format) return std::nullopt;
    {
        // The header alone, so that a picture declaring an absurd size is refused before any pixel work.
        const Handle header = load(*format, bytes);
        if (!header || static_cast<std::int64_t>(vips_image_get_width(header.get())) *
                               vips_image_get_height(header.get()) >
                           maximumPixelCount)
            return std::nullopt;
    }
    const int side = static_cast<int>(maxSide);
    const Handle small = produce([&](VipsImage** out) {
        return vips_thumbnail_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), out, side, "height", side,
                                     "size", VIPS_SIZE_DOWN, nullptr);
    });
    if (!small) return std::nullopt;
    const Handle pixels = standardised(small.get());
    if (!pixels) return std::nullopt;
    const int bands = vips_image_get_bands(pixels.get());
    if (bands != 3 && bands != 4) return std::nullopt;
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(pixels.get(), &size);
    if (memory == nullptr) {
        vips_error_clear();
        return std::nullopt;
    }
    const auto* begin = static_cast<const std::uint8_t*>(memory);
    Pixels result{.width = vips_image_get_width(pixels.get()), .height = vips_image_get_height(pixels.get()),
                  .bands = bands, .data = Bytes(begin, begin + size)};
    g_free(memory);
    if (static_cast<std::int64_t>(result.data.size()) != result.width * result.height * bands) return std::nullopt;
    return result;
}

Image::Format Image::format() const noexcept { return state_->format; }
std::int64_t Image::width() const noexcept { return vips_image_get_width(state_->image.get()); }
std::int64_t Image::height() const noexcept { return vips_image_get_height(state_->image.get()); }

std::optional<int> Image::orientation() const {
    int value = 0;
    if (vips_image_get_typeof(state_->image.get(), VIPS_META_ORIENTATION) == 0) return std::nullopt;
    if (vips_image_get_int(state_->image.get(), VIPS_META_ORIENTATION, &value) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    return value;
}

Image::ColourModel Image::colourModel() const {
    switch (vips_image_get_interpretation(state_->image.get())) {
    case VIPS_INTERPRETATION_B_W:
    case VIPS_INTERPRETATION_GREY16: return ColourModel::gray;
    case VIPS_INTERPRETATION_sRGB:
    case VIPS_INTERPRETATION_RGB:
    case VIPS_INTERPRETATION_RGB16:
    case VIPS_INTERPRETATION_scRGB: return ColourModel::rgb;
    case VIPS_INTERPRETATION_CMYK: return ColourModel::cmyk;
    default: return ColourModel::other;
    }
}

bool Image::hasAlphaChannel() const { return vips_image_hasalpha(state_->image.get()) != 0; }

bool Image::isProgressive() const {
    // The JPEG reader records a multi-scan file as "interlaced" (the PNG reader
    // uses the same name for Adam7, which is not what is asked here).
    return state_->format == Format::jpeg && vips_image_get_typeof(state_->image.get(), "interlaced") != 0;
}

std::optional<Image> Image::upright() const {
    Handle turned = produce([&](VipsImage** out) { return vips_autorot(state_->image.get(), out, nullptr); });
    if (!turned) return std::nullopt;
    return Image(std::make_shared<const State>(State{state_->source, std::move(turned), state_->format}));
}

std::optional<Image> Image::cropped(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const {
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > this->width() - width || y > this->height() - height)
        return std::nullopt;
    Handle part = produce([&](VipsImage** out) {
        return vips_extract_area(state_->image.get(), out, static_cast<int>(x), static_cast<int>(y),
                                 static_cast<int>(width), static_cast<int>(height), nullptr);
    });
    if (!part) return std::nullopt;
    return Image(std::make_shared<const State>(State{state_->source, std::move(part), state_->format}));
}

std::optional<Image> Image::resized(std::int64_t width, std::int64_t height) const {
    if (width < 1 || height < 1 || width > VIPS_MAX_COORD || height > VIPS_MAX_COORD) return std::nullopt;
    const Handle shrunk = state_->asLoaded && state_->format == Format::jpeg
                              ? shrunkJPEG(*state_->source, state_->image.get(), width, height)
                              : nullptr;
    VipsImage* const start = shrunk ? shrunk.get() : state_->image.get();
    Handle current = standardised(start);
    if (!current) return std::nullopt;
    const bool alpha = vips_image_hasalpha(current.get()) != 0;
    // Resampling straight alpha would bleed the colour of transparent pixels into the edges.
    if (alpha) {
        current = produce([&](VipsImage** out) { return vips_premultiply(current.get(), out, nullptr); });
        if (!current) return std::nullopt;
    }
    const double hscale = static_cast<double>(width) / static_cast<double>(vips_image_get_width(start));
    const double vscale = static_cast<double>(height) / static_cast<double>(vips_image_get_height(start));
    current = produce([&](VipsImage** out) {
        return vips_resize(current.get(), out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
    });
    if (!current) return std::nullopt;
    // The resampler rounds its output size itself; pin it to the size asked for.
    if (vips_image_get_width(current.get()) != width || vips_image_get_height(current.get()) != height) {
        current = produce([&](VipsImage** out) {
            return vips_gravity(current.get(), out, VIPS_COMPASS_DIRECTION_NORTH_WEST, static_cast<int>(width),
                                static_cast<int>(height), "extend", VIPS_EXTEND_COPY, nullptr);
        });
        if (!current) return std::nullopt;
    }
    if (alpha) {
        current = produce([&](VipsImage** out) { return vips_unpremultiply(current.get(), out, nullptr); });
        if (!current) return std::nullopt;
        // Round rather than truncate, so that an opaque pixel stays at full alpha.
        current = produce(
            [&](VipsImage** out) { return vips_round(current.get(), out, VIPS_OPERATION_ROUND_RINT, nullptr); });
        if (!current) return std::nullopt;
    }
    current = produce([&](VipsImage** out) { return vips_cast_uchar(current.get(), out, nullptr); });
    if (!current) return std::nullopt;
    return Image(std::make_shared<const State>(State{state_->source, std::move(current), state_->format}));
}

std::optional<Image> Image::flattenedOnBlack() const {
    Handle current = standardised(state_->image.get());
    if (!current) return std::nullopt;
    current = withoutAlpha(current.get());
    if (!current) return std::nullopt;
    return Image(std::make_shared<const State>(State{state_->source, std::move(current), state_->format}));
}

std::optional<bool> Image::hasTransparentPixel() const {
    if (!hasAlphaChannel()) return false;
    // Only the alpha channel is read, which colour management leaves as it is.
    Handle current = eightBitRGB(state_->image.get());
    if (!current) return std::nullopt;
    const int bands = vips_image_get_bands(current.get());
    Handle alpha = produce([&](VipsImage** out) { return vips_extract_band(current.get(), out, bands - 1, nullptr); });
    if (!alpha) return std::nullopt;
    double minimum = 0;
    if (vips_min(alpha.get(), &minimum, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    return minimum < 255.0;
}

std::optional<Bytes> Image::encodedJPEG(double quality) const {
    Handle current = standardised(state_->image.get());
    if (!current) return std::nullopt;
    current = withoutAlpha(current.get());
    if (!current) return std::nullopt;
    const int q = std::clamp(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0)), 1, 100);
    void* buffer = nullptr;
    std::size_t size = 0;
    const int status = vips_jpegsave_buffer(current.get(), &buffer, &size, "Q", q, "strip", TRUE, nullptr);
    return takeBuffer(status, buffer, size);
}

std::optional<Bytes> Image::encodedPNG() const {
    Handle current = standardised(state_->image.get());
    if (!current) return std::nullopt;
    void* buffer = nullptr;
    std::size_t size = 0;
    const int status = vips_pngsave_buffer(current.get(), &buffer, &size, "strip", TRUE, nullptr);
    return takeBuffer(status, buffer, size);
}

} // namespace tessary

#include "Artwork/ArtworkProcessor.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

using namespace tessary;

constexpr std::int64_t posterWidth = 4000;
constexpr std::int64_t posterHeight = 6000;

void appendLittleEndian(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An uncompressed 24-bit BMP: the one format simple enough to write here, so the
// poster is made through the core's own decoder and encoder.
Bytes bitmap(std::int64_t width, std::int64_t height) {
    const auto rowSize = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
    const auto pixelBytes = rowSize * static_cast<std::uint32_t>(height);
    Bytes out{'B', 'M'};
    out.reserve(54 + pixelBytes);
    appendLittleEndian(out, 54 + pixelBytes, 4);
    appendLittleEndian(out, 0, 4);
    appendLittleEndian(out, 54, 4);
    appendLittleEndian(out, 40, 4);
    appendLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    appendLittleEndian(out, static_cast<std::uint32_t>(height), 4);
    appendLittleEndian(out, 1, 2);
    appendLittleEndian(out, 24, 2);
    for (int i = 0; i < 6; ++i) appendLittleEndian(out, 0, 4);
    // Smooth gradients with grain, so the JPEG carries about as much detail as a photograph.
    std::uint32_t noise = 12345;
    for (std::int64_t y = 0; y < height; ++y) {
        std::int64_t x = 0;
        for (; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28) - 8;
            const auto channel = [&](std::int64_t value) {
                return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value % 256 + grain, 0, 255));
            };
            out.push_back(channel(x / 16 + y / 24));
            out.push_back(channel(y / 24));
            out.push_back(channel(x / 16));
        }
        for (std::int64_t pad = width * 3; pad < rowSize; ++pad) out.push_back(0);
    }
    return out;
}

// A 4000 × 6000 baseline JPEG poster, made once.
const Bytes& posterJPEG() {
    static const Bytes poster = [] {
        const auto whole = ArtworkProcessor::crop(bitmap(posterWidth, posterHeight),
                                                  {0, 0, posterWidth, posterHeight},
                                                  ArtworkProcessor::OutputFormat::jpeg(0.9));
        if (whole.width != posterWidth || whole.height != posterHeight)
            throw std::runtime_error("the poster was not made at full size");
        return whole.data;
    }();
    return poster;
}

// The embedded cover: decoded at half size, resampled to a quarter and re-encoded.
void renderPosterToEmbeddedCover(benchmark::State& state) {
    const Bytes& poster = posterJPEG();
    for (auto _ : state) {
        auto out = ArtworkProcessor::render(poster, 1000, 1500, ArtworkProcessor::OutputFormat::jpeg(0.9),
                                            ArtworkShape::poster2x3, false);
        benchmark::DoNotOptimize(out);
    }
    state.counters["posterBytes"] = static_cast<double>(poster.size());
}
BENCHMARK(renderPosterToEmbeddedCover)->Unit(benchmark::kMillisecond)->UseRealTime();

// The small copy beside the cover: decoded at an eighth of the size, so it costs far
// less than decoding all 24 million pixels.
void renderPosterThumbnail(benchmark::State& state) {
    const Bytes& poster = posterJPEG();
    for (auto _ : state) {
        auto out = ArtworkProcessor::renderThumbnail(poster, 120, 0.86);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(renderPosterThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

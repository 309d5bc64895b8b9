/*
 * Times the matcher filling a film's cast with photos and sets that beside a baseline run of the
 * same downloads. Each iteration builds one Setup for the matcher, and boundSeconds() builds
 * another, so neither run starts with the other's cache folder, server or limiter. The matcher's
 * seconds become the reported time, while the baseline reaches the report only through the
 * counters. Setups are built before their clock starts, so starting the server is not counted.
 */
#include "BenchFiles.hpp"

#include "Artwork/ArtworkProcessor.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Model/MediaMetadata.hpp"
#include "Network/CurlTransport.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "support/FakeServer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// The goal of the cast photos of one file: 60 distinct photos from the fake
// server on 127.0.0.1, each answered after 100 ms, through the application's
// limiter (4 at once, 20 starts a second). fillMissingCastPhotos takes at most
// 1.15 times the bound that limiter sets, measured as the same 60 pictures asked
// of a client of its own by 60 threads at once (counter ratioToBound).
namespace {

namespace fs = std::filesystem;
using namespace tessary;
using namespace tessary::testing;

// The cast built for the matcher and the threads in boundSeconds() both count to this, so the two
// runs stay comparable when it changes.
constexpr int photoCount = 60;
// Four downloads at once of 100 ms each could pass 40 a second, so the 20 starts a second are the
// tighter limit. From 200 ms up, the four slots would hold the run back instead (4 / 0.2 s = 20).
constexpr auto photoLatency = std::chrono::milliseconds(100);

using tessary::BenchFiles::TemporaryFolder;

// A real 1 × 1 JPEG, so that every download counts as a picture.
const std::string& smallJPEG() {
    // Built once, on the first call, even if several threads make it together. Every call returns
    // the same string, which is why begin() and end() taken from two separate calls still form one
    // range.
    static const std::string bytes = [] {
        const unsigned char data[] = {
            0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
            0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08, 0x07, 0x07,
            0x07, 0x09, 0x09, 0x08, 0x0A, 0x0C, 0x14, 0x0D, 0x0C, 0x0B, 0x0B, 0x0C, 0x19, 0x12, 0x13, 0x0F, 0x14,
            0x1D, 0x1A, 0x1F, 0x1E, 0x1D, 0x1A, 0x1C, 0x1C, 0x20, 0x24, 0x2E, 0x27, 0x20, 0x22, 0x2C, 0x23, 0x1C,
            0x1C, 0x28, 0x37, 0x29, 0x2C, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1F, 0x27, 0x39, 0x3D, 0x38, 0x32, 0x3C,
            0x2E, 0x33, 0x34, 0x32, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00,
            0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xFF,
            0xC4, 0x00, 0xB5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00,
            0x00, 0x01, 0x7D, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51,
            0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1,
            0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
            0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A,
            0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73,
            0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93,
            0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2,
            0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
            0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
            0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFF, 0xDA, 0x00, 0x08, 0x01,
            0x01, 0x00, 0x00, 0x3F, 0x00, 0xFB, 0xD3, 0xFF, 0xD9};
        // The length is given because the data holds zero bytes: read as a C string, it would end
        // after the first four.
        return std::string(reinterpret_cast<const char*>(data), sizeof data);
    }();
    return bytes;
}

// The fake server answering every picture after the latency, with a client of its own.
struct Setup {
    // Members are destroyed in reverse order, so the folder is removed only after the cache kept
    // in it is gone. The server must also stand before the client, whose options take its URLs.
    TemporaryFolder folder;
    FakeServer server{FakeServerOptions{.fixtures = {}, .apiKey = {}, .bearerToken = {},
                                        .responder = [](const LoggedRequest&) {
                                            // The request is ignored, so each path gets this same
                                            // picture after the same delay.
                                            return std::optional(ScriptedAnswer{
                                                .headers = {{"Content-Type", "image/jpeg"}},
                                                .body = smallJPEG(),
                                                .delay = photoLatency});
                                        }}};
    CurlTransport transport;
    TMDBCache cache{folder.path() / "cache"};
    TMDBRateLimiter limiter{4, 20, 1.0};
    TMDBClient client{transport, cache, limiter, std::nullopt, false, false, 1,
                      TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")}};
};

std::string photoPath(int index) { return fmt::format("/actor{}.jpg", index); }

// The steady clock keeps a change of the system time out of the figure, and the double keeps the
// fractions of a second.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The limiter's bound: every picture asked for at once, the limiter alone holding them back.
double boundSeconds() {
    Setup setup;
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner scope matters: its end joins all the threads, so the clock is read after the
        // last picture. It also keeps setup alive for as long as a thread refers to it.
        std::vector<std::jthread> threads;
        for (int i = 0; i < photoCount; ++i) {
            threads.emplace_back([&setup, i] { (void)setup.client.fetchImage(photoPath(i), "h632", {}); });
        }
    }
    return secondsSince(start);
}

void fillMissingCastPhotos(benchmark::State& state) {
    MediaMetadata metadata{.kind = MediaKind::film(), .item = ItemMetadata{.title = "Film"}};
    for (int i = 0; i < photoCount; ++i) {
        // Only the URL is set, not the photo, so each member counts as missing one. The index
        // makes the 60 paths distinct and the same as those boundSeconds() asks for.
        metadata.item.cast.push_back(CastMember{.actor = fmt::format("Actor {}", i),
                                                .thumbURL = "https://image.tmdb.org/t/p/w185" + photoPath(i)});
    }
    // Checked once before any timing, since the run means nothing if the sample is not accepted as
    // a picture.
    if (!ArtworkProcessor::inspect(Bytes(smallJPEG().begin(), smallJPEG().end()))) {
        state.SkipWithError("the sample picture does not decode");
        return;
    }
    double total = 0;
    double bound = 0;
    for (auto _ : state) {
        // A new Setup for each iteration, as pictures cached by the one before would spare the
        // downloads being timed.
        auto setup = std::make_unique<Setup>();
        TMDBMatcher matcher(setup->client);
        const auto start = std::chrono::steady_clock::now();
        const auto filled = matcher.fillMissingCastPhotos(metadata);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        for (const auto& member : filled.item.cast) {
            // A download that failed early could make the run look fast, so an unfilled photo is
            // reported as an error. The check comes after the clock was read and costs the figure
            // nothing.
            if (!member.photo) state.SkipWithError("a photo was not filled");
        }
        total += seconds;
        // Measured anew beside each matcher run, so that a slow spell of the machine tends to
        // weigh on both sums.
        bound += boundSeconds();
    }
    state.counters["boundSeconds"] = bound / static_cast<double>(state.iterations());
    // Both sums cover the same iterations, so this equals the ratio of the means: 9.9 s against
    // 9.0 s over three iterations gives 1.1.
    state.counters["ratioToBound"] = total / bound;
}

} // namespace

// Manual time makes the library report what SetIterationTime was given, leaving out the setup and
// the baseline run. The fixed count keeps it from choosing its own number of iterations, each of
// which downloads the 60 photos twice.
BENCHMARK(fillMissingCastPhotos)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

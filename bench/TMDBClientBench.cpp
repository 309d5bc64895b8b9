#include "BenchFiles.hpp"
#include "LiveTMDB.hpp"

#include "Network/CurlTransport.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "support/FakeServer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// The two goals of the TMDB client:
// - rateLimitedLookups: 500 distinct searches from 8 threads against the fake
//   server on 127.0.0.1, which answers at once, through the application's
//   limiter (4 at once, 20 starts a second). Goal: at least 95 % of 20 starts a
//   second (the counter startsPerSecond at least 19) with at most 4 requests open
//   on the server at once (peakOpenRequests).
// - freshCacheReads against directFileReads: 10,000 fresh answers of 8 KB read
//   through the cache, and the same files read whole directly. Goal: the cache
//   takes at most 1.3 times as long.
namespace {

namespace fs = std::filesystem;

using tessary::BenchFiles::TemporaryFolder;

void rateLimitedLookups(benchmark::State& state) {
    constexpr int lookups = 500;
    constexpr int threads = 8;
    for (auto _ : state) {
        state.PauseTiming();
        TemporaryFolder folder;
        tessary::testing::FakeServer server;
        for (int i = 0; i < lookups; ++i) {
            server.script("/3/search/movie", tessary::testing::ScriptedAnswer{
                                                 .body = R"({"page": 1, "results": [], "total_results": 0})"});
        }
        tessary::CurlTransport transport;
        tessary::TMDBCache cache(folder.path() / "cache");
        tessary::TMDBRateLimiter limiter(4, 20, 1.0);
        tessary::TMDBClient client(transport, cache, limiter, std::nullopt, false, false, 1,
                                   tessary::TMDBClientOptions{.apiBaseURL = server.url("/3/"),
                                                              .imageBaseURL = server.url("/t/p/"),
                                                              .sleep = {}});
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        tessary::BenchFiles::searchFromThreads(client, lookups, threads);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        if (server.requests().size() != lookups) throw std::runtime_error("every lookup should send one request");
        state.counters["startsPerSecond"] = lookups / seconds;
        state.counters["peakOpenRequests"] = static_cast<double>(server.peakOpenRequests());
    }
}
BENCHMARK(rateLimitedLookups)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

constexpr int cachedAnswers = 10'000;

// One cache of 10,000 fresh answers, made once for both benchmarks.
struct FilledCache {
    TemporaryFolder folder;
    tessary::TMDBCache cache{folder.path() / "cache"};
    std::vector<std::string> keys;
    std::vector<fs::path> files;

    FilledCache() {
        const auto now = std::chrono::system_clock::now();
        for (int i = 0; i < cachedAnswers; ++i) {
            std::string body = R"({"id": )" + std::to_string(i) + R"(, "overview": ")" + std::string(8'000, 'x') + "\"}";
            keys.push_back("/3/movie/" + std::to_string(i) + "?language=en-GB");
            cache.writeResponse(tessary::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                                keys.back(), tessary::TMDBCache::stableTTL, tessary::TMDBCache::CacheNamespace::tmdb,
                                now);
        }
        for (const auto& entry : fs::directory_iterator(cache.responsesDirectory())) files.push_back(entry.path());
        if (files.size() != keys.size()) throw std::runtime_error("the cache should hold every answer");
    }
};

FilledCache& filledCache() {
    static FilledCache instance;
    return instance;
}

void freshCacheReads(benchmark::State& state) {
    FilledCache& filled = filledCache();
    for (auto _ : state) {
        const auto now = std::chrono::system_clock::now();
        for (const auto& key : filled.keys) {
            auto body = filled.cache.readResponse(key, tessary::TMDBCache::CacheNamespace::tmdb, now);
            if (!body) throw std::runtime_error("a fresh answer was missed");
            benchmark::DoNotOptimize(body);
        }
    }
    state.SetItemsProcessed(state.iterations() * cachedAnswers);
}
BENCHMARK(freshCacheReads)->Unit(benchmark::kMillisecond);

void directFileReads(benchmark::State& state) {
    FilledCache& filled = filledCache();
    for (auto _ : state) {
        for (const auto& file : filled.files) benchmark::DoNotOptimize(tessary::FileSystemCalls::readWholeFile(file));
    }
    state.SetItemsProcessed(state.iterations() * cachedAnswers);
}
BENCHMARK(directFileReads)->Unit(benchmark::kMillisecond);

} // namespace

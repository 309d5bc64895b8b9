#include "LiveTMDB.hpp"
#include "Network/HTTPTransport.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBRateLimiter.hpp"

#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

// What the on-disk cache adds to a batch look-up: 200 distinct searches from 4
// threads (the width of the application's limiter) through the TMDB client, over
// a transport that answers at once, so that each answer's way into the cache is
// all that is measured.
// - searchesCachedOnDisk: a new cache in a folder on a disk: under
//   $TESSARY_BENCH_DISK_FOLDER, else /var/tmp (a tmpfs there is refused, since it
//   never waits for a disk).
// - searchesWithoutCache: the same searches with a cache whose root lies under a
//   plain file, so that every write fails at once.
// Counter msPerAnswer: the wall time per search.
namespace {

namespace fs = std::filesystem;
using namespace tessary;

constexpr int searches = 200;
constexpr int threads = 4;

class InstantTransport final : public HTTPTransport {
public:
    [[nodiscard]] HTTPResponse send(const HTTPRequest&, std::stop_token) override {
        static constexpr std::string_view body = R"({"page": 1, "results": [], "total_pages": 1, "total_results": 0})";
        return HTTPResponse{.statusCode = 200, .headers = {}, .data = Bytes(body.begin(), body.end())};
    }
};

fs::path diskFolder() {
    const char* chosen = std::getenv("TESSARY_BENCH_DISK_FOLDER");
    return chosen != nullptr && chosen[0] != '\0' ? fs::path(chosen) : fs::path("/var/tmp");
}

bool isMemoryFolder(const fs::path& folder) {
    struct statfs status {};
    return ::statfs(folder.c_str(), &status) == 0 && status.f_type == TMPFS_MAGIC;
}

// The batch's wall time in seconds, handed to the benchmark as the iteration's.
double searchBatch(benchmark::State& state, const fs::path& cacheRoot) {
    InstantTransport transport;
    TMDBCache cache(cacheRoot);
    // As wide as the application's, with room for every start at once.
    TMDBRateLimiter limiter(threads, 1'000'000, 1.0);
    TMDBClient client(transport, cache, limiter, std::nullopt, false, false, 1);
    const auto start = std::chrono::steady_clock::now();
    BenchFiles::searchFromThreads(client, searches, threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    return seconds;
}

void countPerAnswer(benchmark::State& state, double totalSeconds) {
    state.counters["msPerAnswer"] = totalSeconds * 1000 / (static_cast<double>(state.iterations()) * searches);
}

void searchesCachedOnDisk(benchmark::State& state) {
    const fs::path folder = diskFolder();
    if (isMemoryFolder(folder)) {
        state.SkipWithError("the disk folder is a tmpfs: set TESSARY_BENCH_DISK_FOLDER to a folder on a disk");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const BenchFiles::TemporaryFolder scratch(folder);
        total += searchBatch(state, scratch.path() / "cache");
    }
    countPerAnswer(state, total);
}
BENCHMARK(searchesCachedOnDisk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void searchesWithoutCache(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        const BenchFiles::TemporaryFolder scratch(diskFolder());
        std::ofstream(scratch.path() / "file") << "not a folder";
        total += searchBatch(state, scratch.path() / "file" / "cache");
    }
    countPerAnswer(state, total);
}
BENCHMARK(searchesWithoutCache)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

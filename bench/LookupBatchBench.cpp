#include "LiveTMDB.hpp"
#include "Lookup/LookupFileInput.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "support/FakeServer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The goal of a lookup batch: 500 film files in 100 folders, each film its own
// TMDB id, against the fake server on 127.0.0.1 with no added latency, through
// the application's limiter (4 at once, 20 starts a second). The batch takes at
// most 1.2 times the bound that limiter alone sets on the requests it made,
// measured as the same film requests asked of a client of its own by one thread
// per request at once (counter ratioToBound).
namespace {

namespace fs = std::filesystem;
using namespace tessary;
using namespace tessary::testing;

constexpr int folderCount = 100;
constexpr int filmsPerFolder = 5;
constexpr int filmCount = folderCount * filmsPerFolder;

std::int64_t filmID(int index) { return 1000 + index; }

// The recorded film answers, one per film, with a poster each.
void writeAnswers(const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 0; i < filmCount; ++i) {
        std::ofstream(folder / fmt::format("movie_{}.json", filmID(i)))
            << fmt::format(R"({{"id":{0},"title":"Film {0}","release_date":"2001-01-01","overview":"About it",)"
                           R"("images":{{"posters":[{{"file_path":"/p{0}.jpg","width":200,"height":300}}]}}}})",
                           filmID(i));
    }
}

// The fake server over the answers, with a client of its own.
struct Setup {
    explicit Setup(const fs::path& root) : answers(root / "answers") {}
    fs::path answers;
    FakeServer server{FakeServerOptions{.fixtures = answers, .apiKey = {}, .bearerToken = {}, .responder = {}}};
    BenchFiles::LiveTMDB tmdb{server};
};

std::vector<LookupFileInput> makeInputs(const fs::path& library) {
    std::vector<LookupFileInput> inputs;
    for (int i = 0; i < filmCount; ++i) {
        const auto folder = library / fmt::format("Folder {}", i / filmsPerFolder);
        fs::create_directories(folder);
        const auto video = folder / fmt::format("Film {0} {{tmdb-{0}}}.mkv", filmID(i));
        std::ofstream{video};
        inputs.push_back(LookupFileInput{.id = UUID::random(), .url = video, .metadata = PlexNameParser::parse(video)});
    }
    return inputs;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The limiter's bound: every film asked for at once, the limiter alone holding them back.
double boundSeconds(const fs::path& root) {
    Setup setup(root);
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < filmCount; ++i) {
            threads.emplace_back([&setup, i] { (void)setup.tmdb.client.fetchMovie(filmID(i), "en-US", true, {}); });
        }
    }
    return secondsSince(start);
}

void lookupBatchOf500Films(benchmark::State& state) {
    BenchFiles::TemporaryFolder root;
    writeAnswers(root.path() / "answers");
    const auto inputs = makeInputs(root.path() / "library");
    double total = 0;
    double bound = 0;
    for (auto _ : state) {
        Setup setup(root.path());
        TMDBMatcher matcher(setup.tmdb.client);
        const auto start = std::chrono::steady_clock::now();
        const auto results = matcher.lookupBatch(inputs, "en-US", "US", false, false);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        for (const auto& result : results) {
            if (!result.status.asMatched()) state.SkipWithError("a film was not matched");
        }
        total += seconds;
        bound += boundSeconds(root.path());
    }
    state.counters["boundSeconds"] = bound / static_cast<double>(state.iterations());
    state.counters["ratioToBound"] = total / bound;
}

} // namespace

BENCHMARK(lookupBatchOf500Films)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

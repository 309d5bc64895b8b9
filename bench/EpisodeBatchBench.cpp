#include "BenchFiles.hpp"
#include "LiveTMDB.hpp"
#include "Lookup/LookupFileInput.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/WebAddress.hpp"
#include "support/FakeServer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The goal of a lookup batch of episodes: 1,000 episode files of one show (10
// seasons of 100 episodes, spread over 5 show folders) with artwork downloaded,
// against the fake server on 127.0.0.1 with no added latency, through the
// application's limiter (4 at once, 20 starts a second). The batch takes at most
// 1.2 times the bound that limiter alone sets on the requests it made, measured
// as the same requests, taken from the server's log, sent through a limiter of
// their own by many threads at once (counter ratioToBound).
namespace {

namespace fs = std::filesystem;
using namespace tessary;
using namespace tessary::testing;

constexpr std::int64_t seriesID = 500;
constexpr int seasonCount = 10;
constexpr int episodesPerSeason = 100;
constexpr int folderCount = 5;

std::string stillName(int season, int episode) { return fmt::format("st{}_{}_{}.jpg", seriesID, season, episode); }

void writeAnswers(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / fmt::format("tv_{}.json", seriesID))
        << fmt::format(R"({{"id":{0},"name":"Show","overview":"About it","first_air_date":"2008-01-20",)"
                       R"("status":"Returning Series","poster_path":"/sp{0}.jpg","backdrop_path":"/sb{0}.jpg"}})",
                       seriesID);
    for (int season = 1; season <= seasonCount; ++season) {
        std::string episodes;
        for (int episode = 1; episode <= episodesPerSeason; ++episode) {
            if (!episodes.empty()) episodes += ",";
            episodes += fmt::format(R"({{"id":{},"episode_number":{},"season_number":{},"name":"Episode {}",)"
                                    R"("overview":"Plot","still_path":"/{}"}})",
                                    season * 1000 + episode, episode, season, episode, stillName(season, episode));
        }
        std::ofstream(folder / fmt::format("tv_{}_season_{}.json", seriesID, season))
            << fmt::format(R"({{"season_number":{1},"name":"Season {1}","overview":"Plot",)"
                           R"("poster_path":"/pp{0}_{1}.jpg","episodes":[{2}]}})",
                           seriesID, season, episodes);
    }
}

struct Pictures {
    Bytes still = BenchFiles::coverPicture(1280, 720, 90);
    Bytes poster = BenchFiles::coverPicture(200, 300, 140);
};

// The fake server over the answers and pictures, with a client of its own.
struct Setup {
    Setup(const fs::path& answers, const Pictures& pictures)
        : server(FakeServerOptions{.fixtures = answers, .apiKey = {}, .bearerToken = {}, .responder = {}}) {
        server.addPicture(fmt::format("sp{}.jpg", seriesID), pictures.poster);
        server.addPicture(fmt::format("sb{}.jpg", seriesID), pictures.still);
        for (int season = 1; season <= seasonCount; ++season) {
            server.addPicture(fmt::format("pp{}_{}.jpg", seriesID, season), pictures.poster);
            for (int episode = 1; episode <= episodesPerSeason; ++episode) {
                server.addPicture(stillName(season, episode), pictures.still);
            }
        }
    }
    FakeServer server;
    BenchFiles::LiveTMDB tmdb{server};
};

// Each season's episodes spread over the show's folders, so that the folders'
// series groups share every season.
std::vector<LookupFileInput> makeInputs(const fs::path& library) {
    std::vector<LookupFileInput> inputs;
    for (int season = 1; season <= seasonCount; ++season) {
        for (int episode = 1; episode <= episodesPerSeason; ++episode) {
            const auto folder = library / fmt::format("Folder {}", episode % folderCount) /
                                fmt::format("Show {{tmdb-{}}}", seriesID) / fmt::format("Season {}", season);
            fs::create_directories(folder);
            const auto video = folder / fmt::format("Show - S{:02}E{:02}.mkv", season, episode);
            std::ofstream{video};
            inputs.push_back(
                LookupFileInput{.id = UUID::random(), .url = video, .metadata = PlexNameParser::parse(video)});
        }
    }
    return inputs;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The limiter's bound: the logged requests sent again, many threads asking at
// once, the limiter alone holding them back.
double boundSeconds(const std::vector<LoggedRequest>& requests, const fs::path& answers, const Pictures& pictures) {
    Setup setup(answers, pictures);
    std::vector<std::string> addresses;
    for (const auto& request : requests) {
        auto address = setup.server.url(WebAddress::percentEncodedPath(request.path));
        if (!request.query.empty()) address = WebAddress::replacingQuery(address, request.query).value_or(address);
        addresses.push_back(std::move(address));
    }
    std::atomic<std::size_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < 64; ++i) {
            workers.emplace_back([&] {
                for (std::size_t at = next++; at < addresses.size(); at = next++) {
                    (void)setup.tmdb.limiter.withPermit({}, [&] {
                        return setup.tmdb.transport.send(HTTPRequest{.url = addresses[at]}, {});
                    });
                }
            });
        }
    }
    return secondsSince(start);
}

void lookupBatchOf1000Episodes(benchmark::State& state) {
    BenchFiles::TemporaryFolder root;
    const auto answers = root.path() / "answers";
    writeAnswers(answers);
    const Pictures pictures;
    const auto inputs = makeInputs(root.path() / "library");
    double total = 0;
    double bound = 0;
    std::size_t requestCount = 0;
    for (auto _ : state) {
        Setup setup(answers, pictures);
        TMDBMatcher matcher(setup.tmdb.client);
        const auto start = std::chrono::steady_clock::now();
        const auto results = matcher.lookupBatch(inputs, "en-US", "US", true, false);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        for (const auto& result : results) {
            if (!result.status.asMatched() || !result.metadata.artwork.landscape) {
                state.SkipWithError("an episode was not matched with its still");
                return;
            }
        }
        total += seconds;
        const auto requests = setup.server.requests();
        requestCount = requests.size();
        bound += boundSeconds(requests, answers, pictures);
    }
    state.counters["requests"] = static_cast<double>(requestCount);
    state.counters["boundSeconds"] = bound / static_cast<double>(state.iterations());
    state.counters["ratioToBound"] = total / bound;
}

} // namespace

BENCHMARK(lookupBatchOf1000Episodes)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

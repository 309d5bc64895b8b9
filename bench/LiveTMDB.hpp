#pragma once

#include "BenchFiles.hpp"
#include "Network/CurlTransport.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "support/FakeServer.hpp"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tessary::BenchFiles {

// A TMDB client as the application makes it (libcurl, a cache of its own, at
// most 4 requests at once and 20 starts a second), aimed at a fake server.
struct LiveTMDB {
    explicit LiveTMDB(const testing::FakeServer& server)
        : client{transport,
                 cache,
                 limiter,
                 TMDBKey::parse("0123456789abcdef0123456789abcdef"),
                 false,
                 true,
                 0,
                 TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")}} {}

    TemporaryFolder cacheFolder;
    CurlTransport transport;
    TMDBCache cache{cacheFolder.path() / "cache"};
    TMDBRateLimiter limiter{4, 20, 1.0};
    TMDBClient client;
};

// Film searches for "Title 0", "Title 1" and so on, each asked once, shared out
// among threads that each take the next until none is left.
inline void searchFromThreads(TMDBClient& client, int searches, int threads) {
    std::atomic<int> next{0};
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < searches; i = next++) {
                (void)client.searchMovies("Title " + std::to_string(i), std::nullopt, "en-GB", false, {});
            }
        });
    }
}

} // namespace tessary::BenchFiles

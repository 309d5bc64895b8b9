#pragma once

#include "BenchFiles.hpp"
#include "Network/CurlTransport.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "support/FakeServer.hpp"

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

} // namespace tessary::BenchFiles

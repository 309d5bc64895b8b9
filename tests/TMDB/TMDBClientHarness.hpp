#pragma once

#include "Network/CurlTransport.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "support/FakeServer.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A TMDB client against the fake server, with a cache of its own, a limiter that
// never holds the tests back and a sleeper that records the retry pauses.
namespace tessary::testing {

inline constexpr std::string_view apiKeyText = "0123456789abcdef0123456789abcdef";

inline TMDBKey apiKey() { return TMDBKey::parse(apiKeyText); }

// The pauses a client asked for, in order; none is slept.
class RecordingSleeper {
public:
    std::function<bool(std::chrono::duration<double>, std::stop_token)> function() {
        return [this](std::chrono::duration<double> pause, std::stop_token stop) {
            const std::lock_guard lock(mutex_);
            pauses_.push_back(pause.count());
            return !stop.stop_requested();
        };
    }
    [[nodiscard]] std::vector<double> pauses() const {
        const std::lock_guard lock(mutex_);
        return pauses_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<double> pauses_;
};

struct HarnessSettings {
    std::optional<TMDBKey> key = apiKey();
    bool isBuiltInKey = false;
    bool requiresKey = true;
    double retryDelayScale = 1;
    CurlTransportOptions transport = {};
    // The recorded answers of tests/data/tmdb unless told otherwise.
    bool serveFixtures = true;
};

class ClientHarness {
public:
    explicit ClientHarness(HarnessSettings settings = {})
        : server(FakeServerOptions{.fixtures = settings.serveFixtures ? TestData::path("tmdb")
                                                                      : std::filesystem::path(),
                                   .apiKey = std::string(apiKeyText),
                                   .bearerToken = {}}),
          transport(settings.transport),
          cache(scratch / "cache"),
          client(std::make_unique<TMDBClient>(transport, cache, limiter, settings.key, settings.isBuiltInKey,
                                              settings.requiresKey, settings.retryDelayScale,
                                              TMDBClientOptions{.apiBaseURL = server.url("/3/"),
                                                                .imageBaseURL = server.url("/t/p/"),
                                                                .sleep = sleeper.function()})) {}

    // The requests the server received so far.
    [[nodiscard]] std::size_t sent() const { return server.requests().size(); }

    ScratchFolder scratch;
    FakeServer server;
    CurlTransport transport;
    TMDBCache cache;
    TMDBRateLimiter limiter{4, 1000, 1.0};
    RecordingSleeper sleeper;
    std::unique_ptr<TMDBClient> client;
};

// The failure a call ends with; fails the test when it succeeds or fails otherwise.
template <typename Call>
TMDBError tmdbFailure(Call&& call) {
    try {
        call();
        ADD_FAILURE() << "the call succeeded";
    } catch (const TMDBError& error) {
        return error;
    }
    return TMDBError::cancelled();
}

// Runs the call on a thread of its own.
template <typename Call>
auto onThread(Call&& call) {
    return std::async(std::launch::async, std::forward<Call>(call));
}

// Waits until the condition holds, as long as only a test that would otherwise
// hang waits; whether it held.
template <typename Condition>
[[nodiscard]] bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tessary::testing

namespace tessary {

// Reads the client's requests under way, which only tests need.
struct TMDBClientRequestsProbe {
    // The calls waiting now, a call counted once per request it waits for.
    [[nodiscard]] static std::size_t waitingCalls(const TMDBClient& client) {
        const std::lock_guard lock(client.mutex_);
        std::size_t waiting = 0;
        for (const auto& request : client.unended_) waiting += request->waiters;
        return waiting;
    }
};

} // namespace tessary

namespace tessary::testing {

// Waits until this many calls wait for the client's requests: calls started on
// other threads have joined the requests they share.
[[nodiscard]] inline bool callsWaiting(const TMDBClient& client, std::size_t count) {
    return eventually([&] { return TMDBClientRequestsProbe::waitingCalls(client) == count; });
}

} // namespace tessary::testing

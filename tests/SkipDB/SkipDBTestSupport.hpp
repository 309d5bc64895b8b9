#pragma once

#include "Model/SkipSegment.hpp"
#include "SkipDB/SkipDBClient.hpp"
#include "SkipDB/SkipLookupOutcome.hpp"
#include "TMDB/TMDBCache.hpp"
#include "support/FakeServer.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace tessary {

inline void PrintTo(const SkipLookupState& state, std::ostream* os) {
    if (state.isIdle()) *os << "idle";
    if (state.isLooking()) *os << "looking";
    if (state.isDone()) *os << "done";
    if (const auto* unavailable = state.asUnavailable()) *os << "unavailable(" << unavailable->reason << ")";
    if (const auto* failed = state.asFailed()) *os << "failed(" << failed->message << ")";
}

inline void PrintTo(const SkipLookupOutcome& outcome, std::ostream* os) {
    PrintTo(outcome.state, os);
    *os << ", key " << outcome.queryKey.value_or("none") << ", ";
    if (!outcome.segments) {
        *os << "no segments";
        return;
    }
    *os << outcome.segments->size() << " segments:";
    for (const auto& segment : *outcome.segments) {
        *os << "\n";
        PrintTo(segment, os);
    }
}

} // namespace tessary

// A SkipDB client over the live transport, talking to the fake server, with a
// cache of its own.
namespace tessary::testing {

inline const std::chrono::system_clock::time_point skipNow =
    std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

inline SkipSegment skipSegment(SkipKind kind, std::int64_t startMs, std::int64_t endMs, std::string match = "exact",
                               double confidence = 0.9, bool include = true) {
    return {.kind = kind,
            .startMs = startMs,
            .endMs = endMs,
            .match = std::move(match),
            .confidence = confidence,
            .source = "SkipDB",
            .include = include};
}

struct SkipHarness {
    ScratchFolder scratch;
    FakeServer server;
    TMDBCache cache{scratch / "cache"};
    SkipDBClient client{&cache, SkipDBClient::cacheTTL, server.url("")};

    [[nodiscard]] std::size_t sent() const { return server.requests().size(); }
    // A stored answer of the key, fresh or not.
    [[nodiscard]] std::optional<Bytes> stored(const std::string& key) {
        return cache.readResponse(key, TMDBCache::CacheNamespace::skipDB, skipNow);
    }
};

// Waits until the gate has this many callers queued behind its holder; false
// only after a bound that ends a test that would otherwise hang.
inline bool waitForQueue(const SkipSerialGate& gate, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (gate.waiting() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tessary::testing

#pragma once

#include "Model/SkipSegment.hpp"
#include "Network/HTTPRequest.hpp"
#include "Network/HTTPResponse.hpp"
#include "Platform/Base64.hpp"
#include "SkipDB/SkipSerialGate.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class TMDBCache;

// The client of the SkipDB web service: the intro, recap, credits and preview
// timings of one film, or of one episode by its series' IMDb ID, season and
// episode, for a copy of a given length.
//
// A plain value. Copies share the cache, the fetch and the gate, so one request
// at a time holds for every copy. Answers are kept in the cache's SkipDB
// namespace as the bodies received, and read back before waiting for the gate
// and once more inside it, so that lookups queued for the same query send one
// request between them. Lookups block (cache, gate, network): call them from a
// worker thread.
class SkipDBClient {
public:
    // Performs one request and gives its answer, whatever the status; throws
    // when no answer came. Called on the looking-up thread, under its stop.
    using Fetch = std::function<HTTPResponse(const HTTPRequest&, std::stop_token)>;

    // The source of every segment this client makes.
    static constexpr std::string_view sourceName = "SkipDB";
    // How long the application keeps an answer: thirty days.
    static constexpr double cacheTTL = 2'592'000;
    // The longest wait for the service's next byte.
    static constexpr std::chrono::seconds requestTimeout{20};

    // baseURL is the service's origin (an https address); "api/segments" is
    // appended to it. A null cache reads and stores nothing. The cache must
    // outlive the client and its copies.
    SkipDBClient(TMDBCache* cache, double ttl, std::string baseURL, Fetch fetch = defaultFetch());

    // A fetch over a live transport of its own, kept by every copy of the
    // client: redirects followed, time-outs as the request says.
    [[nodiscard]] static Fetch defaultFetch();

    [[nodiscard]] TMDBCache* cache() const noexcept { return cache_; }
    [[nodiscard]] double ttl() const noexcept { return ttl_; }
    [[nodiscard]] const std::string& baseURL() const noexcept { return baseURL_; }
    [[nodiscard]] const Fetch& fetch() const noexcept { return fetch_; }
    [[nodiscard]] SkipSerialGate& gate() const noexcept { return *gate_; }

    // The length in whole milliseconds, and in whole seconds, rounded half away
    // from zero; absent when it is not finite or its milliseconds do not fit in
    // 64 signed bits.
    [[nodiscard]] static std::optional<std::int64_t> wholeMilliseconds(double seconds) noexcept;
    [[nodiscard]] static std::optional<std::int64_t> wholeSeconds(double seconds) noexcept;

    // "imdbID|season|episode|seconds", -1 for an absent season or episode.
    // Throws SkipQueryProblem for a length without whole milliseconds.
    [[nodiscard]] static std::string cacheKey(std::string_view imdbID, std::optional<std::int64_t> season,
                                              std::optional<std::int64_t> episode, double durationSeconds);
    // The GET request of a query: "imdb_id", then "season" and "episode" when both
    // are known, "duration" in whole seconds and "adjust". Throws SkipQueryProblem
    // as cacheKey.
    [[nodiscard]] HTTPRequest request(std::string_view imdbID, std::optional<std::int64_t> season,
                                      std::optional<std::int64_t> episode, double durationSeconds) const;
    // The segments of an answer body, sorted by start (stable: intro, recap,
    // credits, preview among equal starts). Segments shorter than a second, or
    // with a time that does not fit in 64 bits once rounded, are dropped.
    // Throws SkipLookupError::badResponse when the body is not such an answer.
    [[nodiscard]] static std::vector<SkipSegment> parse(ByteView body, std::int64_t durationMs,
                                                        bool clampEndToDuration);

    // The query's segments: from the cache while fresh (unless bypassCache),
    // else from the service, whose good answer is stored (bypassCache included).
    // Throws SkipQueryProblem for a length without whole milliseconds (before any
    // cache access or request), SkipLookupError, the fetch's own failure, or
    // Cancelled when stopped before its turn at the gate.
    [[nodiscard]] std::vector<SkipSegment> lookUp(std::string_view imdbID, std::optional<std::int64_t> season,
                                                  std::optional<std::int64_t> episode, double durationSeconds,
                                                  bool bypassCache, std::chrono::system_clock::time_point now,
                                                  std::stop_token stop) const;

private:
    // The stored answer's segments while fresh and readable.
    [[nodiscard]] std::optional<std::vector<SkipSegment>> cached(const std::string& key, std::int64_t durationMs,
                                                                 std::chrono::system_clock::time_point now) const;
    // Sends the request and stores the good answer; runs inside the gate.
    [[nodiscard]] std::vector<SkipSegment> fetchAndStore(const HTTPRequest& request, const std::string& key,
                                                         std::int64_t durationMs,
                                                         std::chrono::system_clock::time_point now,
                                                         std::stop_token stop) const;

    TMDBCache* cache_;
    double ttl_;
    std::string baseURL_;
    Fetch fetch_;
    std::shared_ptr<SkipSerialGate> gate_;
};

} // namespace tessary

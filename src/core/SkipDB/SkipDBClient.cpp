/*
 * Answers a query from a stored body or over HTTP. A lookup first checks the length and forms its
 * key, then tries the cache, enters the gate, tries the cache again and only then sends the
 * request. Stored and fresh bodies go through the same parse, so both give segments by the same
 * rules. Bypassing the cache skips both reads but not the store.
 */
#include "SkipDB/SkipDBClient.hpp"

#include "Network/CurlTransport.hpp"
#include "Platform/WebAddress.hpp"
#include "SkipDB/SkipLookupError.hpp"
#include "SkipDB/SkipQueryProblem.hpp"
#include "TMDB/TMDBCache.hpp"

#include <utility>

namespace tessary {

namespace {

constexpr auto skipNamespace = TMDBCache::CacheNamespace::skipDB;

// Gives the length in milliseconds or throws, so that lookUp stops before it touches the cache or
// builds a request. A length of 1320.5 seconds gives 1320500; NaN, infinity and values beyond 64
// signed bits throw.
std::int64_t usableMilliseconds(double seconds) {
    const auto ms = SkipDBClient::wholeMilliseconds(seconds);
    if (!ms) throw SkipQueryProblem(std::string(SkipQueryProblem::unknownLength));
    return *ms;
}

} // namespace

SkipDBClient::SkipDBClient(TMDBCache* cache, double ttl, std::string baseURL, Fetch fetch)
    : cache_(cache),
      ttl_(ttl),
      baseURL_(std::move(baseURL)),
      fetch_(std::move(fetch)),
      gate_(std::make_shared<SkipSerialGate>()) {}

SkipDBClient::Fetch SkipDBClient::defaultFetch() {
    // Redirects are followed, so a moved service is not read as an error status.
    auto transport = std::make_shared<CurlTransport>(CurlTransportOptions{
        .defaultHeaders = {}, .idleTimeout = requestTimeout, .totalTimeout = std::chrono::seconds(60),
        .redirects = RedirectPolicy::follow});
    // Held by shared pointer because std::function needs a copyable target; copies of the fetch
    // then use one transport.
    return [transport](const HTTPRequest& request, std::stop_token stop) {
        return transport->send(request, std::move(stop));
    };
}

// The length enters the key in whole seconds, so 1320.2 and 1320.4 both end in 1320 and share one
// stored body. A film of 5400 seconds gives the ID followed by "|-1|-1|5400".
std::string SkipDBClient::cacheKey(std::string_view imdbID, std::optional<std::int64_t> season,
                                   std::optional<std::int64_t> episode, double durationSeconds) {
    const auto seconds = wholeSeconds(durationSeconds);
    if (!seconds) throw SkipQueryProblem(std::string(SkipQueryProblem::unknownLength));
    return std::string(imdbID) + "|" + std::to_string(season.value_or(-1)) + "|" +
           std::to_string(episode.value_or(-1)) + "|" + std::to_string(*seconds);
}

HTTPRequest SkipDBClient::request(std::string_view imdbID, std::optional<std::int64_t> season,
                                  std::optional<std::int64_t> episode, double durationSeconds) const {
    const auto seconds = wholeSeconds(durationSeconds);
    if (!seconds) throw SkipQueryProblem(std::string(SkipQueryProblem::unknownLength));
    std::vector<WebAddress::QueryItem> items{{.name = "imdb_id", .value = std::string(imdbID)}};
    // Neither number is sent unless both are known.
    if (season && episode) {
        items.push_back({.name = "season", .value = std::to_string(*season)});
        items.push_back({.name = "episode", .value = std::to_string(*episode)});
    }
    items.push_back({.name = "duration", .value = std::to_string(*seconds)});
    items.push_back({.name = "adjust", .value = "conservative"});

    std::string address = baseURL_;
    // Adds the slash only when it is missing, so an origin written with or without one gives the
    // same path.
    if (!address.ends_with('/')) address += '/';
    address += "api/segments";
    return HTTPRequest{.method = "GET",
                       .url = WebAddress::replacingQuery(address, items).value_or(address),
                       .headers = {{"Accept", "application/json"}, {"User-Agent", "Tessary"}},
                       .timeout = std::chrono::duration_cast<std::chrono::milliseconds>(requestTimeout),
                       .body = {}};
}

std::optional<std::vector<SkipSegment>> SkipDBClient::cached(const std::string& key, std::int64_t durationMs,
                                                             std::chrono::system_clock::time_point now) const {
    if (cache_ == nullptr) return std::nullopt;
    const auto body = cache_->readResponse(key, skipNamespace, now);
    if (!body) return std::nullopt;
    try {
        // The body is read with this caller's length, not that of the caller who stored it: a
        // segment without an end runs to 1320400 for a copy of 1320.4 seconds, even if a lookup
        // for 1320.2 seconds fetched the body.
        return parse(*body, durationMs, false);
    } catch (const SkipLookupError&) {
        // A stored answer that no longer reads is a miss; a good answer replaces it.
        return std::nullopt;
    }
}

std::vector<SkipSegment> SkipDBClient::fetchAndStore(const HTTPRequest& request, const std::string& key,
                                                     std::int64_t durationMs,
                                                     std::chrono::system_clock::time_point now,
                                                     std::stop_token stop) const {
    const HTTPResponse response = fetch_(request, std::move(stop));
    // Tested before the general check, which would otherwise report 429 as a plain server error.
    if (response.statusCode == 429) throw SkipLookupError::rateLimited();
    if (response.statusCode != 200) throw SkipLookupError::server(response.statusCode);
    // Parsing comes before storing: an unreadable body throws here and never reaches the cache.
    auto segments = parse(response.data, durationMs, false);
    // The body as received, never the segments: a later reading rule applies to
    // it as well.
    if (cache_ != nullptr) cache_->writeResponse(response.data, key, ttl_, skipNamespace, now);
    return segments;
}

std::vector<SkipSegment> SkipDBClient::lookUp(std::string_view imdbID, std::optional<std::int64_t> season,
                                              std::optional<std::int64_t> episode, double durationSeconds,
                                              bool bypassCache, std::chrono::system_clock::time_point now,
                                              std::stop_token stop) const {
    const std::int64_t durationMs = usableMilliseconds(durationSeconds);
    const std::string key = cacheKey(imdbID, season, episode, durationSeconds);
    if (!bypassCache) {
        if (auto segments = cached(key, durationMs, now)) return std::move(*segments);
    }
    const HTTPRequest sent = request(imdbID, season, episode, durationSeconds);
    return gate_->withExclusiveAccess(
        [&]() -> std::vector<SkipSegment> {
            // A caller ahead in the queue may have stored this very answer.
            if (!bypassCache) {
                if (auto segments = cached(key, durationMs, now)) return std::move(*segments);
            }
            // The stop token is copied here and into the gate, not moved: the lambda refers to
            // lookUp's own variable, and a moved-from token would no longer report a stop to the
            // transfer.
            return fetchAndStore(sent, key, durationMs, now, stop);
        },
        stop);
}

} // namespace tessary

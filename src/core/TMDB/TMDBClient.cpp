#include "TMDB/TMDBClient.hpp"

#include "Network/HTTPTransportError.hpp"
#include "Platform/JSON.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBRedaction.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tessary {

namespace {

// The pauses after a server error or a time-out, by the attempt index.
constexpr std::array<double, 2> retryPauses{1.0, 3.0};
constexpr int rateLimitRetries = 3;
// Retry-After when it is missing or no number of seconds (an HTTP date, "inf").
constexpr double defaultRateLimitPause = 2.0;
constexpr std::chrono::seconds requestTimeout{60};
// The system's sleep never waits longer, whatever the scale makes of a pause.
constexpr double longestSleep = 86'400;

bool sleepFor(std::chrono::duration<double> pause, std::stop_token stop) {
    static const auto sleep = TMDBRateLimiter::systemTiming().sleep;
    const std::chrono::duration<double> bounded(std::min(pause.count(), longestSleep));
    return sleep(std::chrono::duration_cast<std::chrono::nanoseconds>(bounded), std::move(stop));
}

// Retry-After as a finite number of seconds, negative counting as 0; absent for
// anything else.
std::optional<double> retryAfterSeconds(const HTTPResponse& response) {
    const auto header = response.header("Retry-After");
    if (!header) return std::nullopt;
    std::string_view text(*header);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return std::max(value, 0.0);
}

// The path of the request's address, free of its key, as errors name it.
std::string addressPath(std::string_view address) {
    if (address.empty()) return {};
    return WebAddress::path(TMDBRedaction::sanitiseURL(address)).value_or("");
}

bool isOffline(HTTPTransportErrorCode code) noexcept {
    switch (code) {
    case HTTPTransportErrorCode::notConnectedToInternet:
    case HTTPTransportErrorCode::networkConnectionLost:
    case HTTPTransportErrorCode::cannotFindHost:
    case HTTPTransportErrorCode::cannotConnectToHost: return true;
    case HTTPTransportErrorCode::timedOut:
    case HTTPTransportErrorCode::cancelled:
    case HTTPTransportErrorCode::other: return false;
    }
    return false;
}

// Takes the key out of the table when it still names that request: a request
// stopped and forgotten may end after a fresh one took its key.
template <typename Table, typename Request>
void forgetTMDBRequest(Table* table, const std::string& key, const Request& request) {
    if (table == nullptr) return;
    if (const auto found = table->find(key); found != table->end() && found->second == request) table->erase(found);
}

// A 200 answer of the API is a JSON object or array.
bool isJSONDocument(ByteView body) {
    return JSON::isObjectOrArray(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

} // namespace

TMDBClient::TMDBClient(HTTPTransport& transport, TMDBCache& cache, TMDBRateLimiter& rateLimiter,
                       std::optional<TMDBKey> key, bool isBuiltInKey, bool requiresKey, double retryDelayScale,
                       TMDBClientOptions options)
    : transport_(transport),
      cache_(cache),
      rateLimiter_(rateLimiter),
      retryDelayScale_(std::isnan(retryDelayScale) || retryDelayScale < 0 ? 0 : retryDelayScale),
      requiresKey_(requiresKey),
      options_(std::move(options)),
      activeKey_(std::move(key)),
      activeKeyIsBuiltIn_(isBuiltInKey),
      requestThreads_("tessary-tmdb", static_cast<std::size_t>(rateLimiter.maxConcurrent())) {}

TMDBClient::~TMDBClient() {
    std::list<std::shared_ptr<Request>> unended;
    {
        // Under the lock: no request is posted after this.
        const std::lock_guard lock(mutex_);
        stopSource_.request_stop();
        unended = unended_;
    }
    // Outside the lock: the stops run the transport's callbacks, and each
    // request takes the lock once more as it ends. The requests still waiting
    // for a thread run too, stopped, so that their callers hear the end.
    for (const auto& request : unended) request->stop.request_stop();
    requestThreads_.close();
    // Callers waiting on those requests have their outcome now; the object stays
    // whole until the last of them has left.
    std::unique_lock lock(mutex_);
    callsEnded_.wait(lock, [&] { return activeCalls_ == 0; });
}

TMDBClient::CallScope TMDBClient::enter(const std::stop_token& callerStop) {
    if (callerStop.stop_requested()) throw Cancelled();
    const std::lock_guard lock(mutex_);
    if (stopSource_.stop_requested()) throw TMDBError::cancelled();
    ++activeCalls_;
    return CallScope(*this);
}

TMDBClient::CallScope::~CallScope() {
    const std::lock_guard lock(client_.mutex_);
    --client_.activeCalls_;
    // Under the lock: the destructor cannot go on before this is done.
    client_.callsEnded_.notify_all();
}

void TMDBClient::setKey(std::optional<TMDBKey> key, bool isBuiltIn) {
    const std::lock_guard lock(mutex_);
    activeKey_ = std::move(key);
    activeKeyIsBuiltIn_ = isBuiltIn;
}

std::pair<std::optional<TMDBKey>, bool> TMDBClient::activeKey() const {
    const std::lock_guard lock(mutex_);
    return {activeKey_, activeKeyIsBuiltIn_};
}

bool TMDBClient::hasUsableKey() const {
    const std::lock_guard lock(mutex_);
    return !requiresKey_ || activeKey_.has_value();
}

void TMDBClient::clearCache() {
    const CallScope call = enter({});
    {
        const std::lock_guard lock(mutex_);
        sessionNotFoundKeys_.clear();
    }
    cache_.clearAll();
}

std::uint64_t TMDBClient::cacheSizeBytes() {
    const CallScope call = enter({});
    return cache_.totalSizeBytes(std::chrono::system_clock::now());
}

bool TMDBClient::isCancellation(const std::exception& error) noexcept {
    if (dynamic_cast<const Cancelled*>(&error) != nullptr) return true;
    if (const auto* tmdb = dynamic_cast<const TMDBError*>(&error)) return tmdb->kind() == TMDBError::Kind::cancelled;
    if (const auto* transport = dynamic_cast<const HTTPTransportError*>(&error)) {
        return transport->code() == HTTPTransportErrorCode::cancelled;
    }
    return false;
}

TMDBClient::APIPath TMDBClient::apiPath(std::initializer_list<std::string_view> segments) {
    APIPath path;
    for (const std::string_view segment : segments) {
        if (!path.text.empty()) {
            path.text += '/';
            path.encoded += '/';
        }
        path.text += segment;
        // One segment each: a "/" inside an identifier is no separator.
        for (const char c : WebAddress::percentEncodedPath(segment)) {
            if (c == '/') {
                path.encoded += "%2F";
            } else {
                path.encoded += c;
            }
        }
    }
    return path;
}

std::string TMDBClient::buildAPIURL(const APIPath& path, const QueryItems& queryItems) const {
    std::string address = options_.apiBaseURL;
    if (!address.ends_with('/')) address += '/';
    address += path.encoded;
    if (queryItems.empty()) return address;
    return WebAddress::replacingQuery(address, queryItems).value_or(address);
}

void TMDBClient::rememberNotFound(std::string key) {
    const std::lock_guard lock(mutex_);
    sessionNotFoundKeys_.insert(std::move(key));
}

TMDBClient::Joined TMDBClient::joinOrStart(InFlight* table, const std::string& key,
                                           std::function<Bytes(std::stop_token)> work) {
    const std::lock_guard lock(mutex_);
    // The destructor may already have collected the requests to stop.
    if (stopSource_.stop_requested()) throw TMDBError::cancelled();
    if (table != nullptr) {
        // A request whose last waiter left is no longer in the table, so one
        // found here is still going.
        if (const auto running = table->find(key); running != table->end()) {
            ++running->second->waiters;
            return {running->second, false};
        }
    }

    auto request = std::make_shared<Request>();
    request->waiters = 1;
    if (table != nullptr) table->emplace(key, request);
    const auto unended = unended_.insert(unended_.end(), request);
    try {
        // The pool never waits for a job here: the lock may be held.
        requestThreads_.post([this, table, key, unended, request, work = std::move(work)](std::stop_token) {
            std::exception_ptr failure;
            Bytes bytes;
            try {
                bytes = work(request->stop.get_token());
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard ending(mutex_);
            forgetTMDBRequest(table, key, request);
            unended_.erase(unended);
            request->bytes = std::move(bytes);
            request->failure = failure;
            request->ended = true;
            request->endedSignal.notify_all();
            someRequestEnded_.notify_all();
        });
    } catch (...) {
        forgetTMDBRequest(table, key, request);
        unended_.erase(unended);
        throw;
    }
    return {std::move(request), true};
}

Bytes TMDBClient::awaitOutcome(InFlight* table, const std::string& key, const std::shared_ptr<Request>& request,
                               const std::stop_token& stop) {
    bool stopped = false;
    bool abandoned = false;
    {
        std::unique_lock lock(mutex_);
        request->endedSignal.wait(lock, stop, [&] { return request->ended; });
        --request->waiters;
        // A stopped caller gets no outcome, even one that came at the same moment.
        stopped = stop.stop_requested();
        if (stopped) {
            // Out of the table under the lock, so that no later call joins a
            // request about to be stopped.
            abandoned = request->waiters == 0 && !request->ended;
            if (abandoned) forgetTMDBRequest(table, key, request);
        }
    }
    if (stopped) {
        // Outside the lock: the stop runs the transport's callbacks.
        if (abandoned) request->stop.request_stop();
        throw Cancelled();
    }
    // Ended: the outcome is written and no longer changes.
    if (request->failure) std::rethrow_exception(request->failure);
    return request->bytes;
}

bool TMDBClient::pause(double seconds, std::stop_token stop) const {
    const std::chrono::duration<double> duration(seconds);
    return options_.sleep ? options_.sleep(duration, stop) : sleepFor(duration, stop);
}

HTTPResponse TMDBClient::executeWithRetries(const HTTPRequest& request,
                                            const std::optional<std::string>& keyForRedaction, std::stop_token stop) {
    std::size_t attempt = 0;
    int rateLimitRetriesMade = 0;
    // The pause after a server error or a time-out; false when the attempts are spent.
    const auto nextAttempt = [&](bool& stopped) {
        stopped = false;
        if (attempt >= retryPauses.size()) return false;
        const double seconds = retryPauses[attempt] * retryDelayScale_;
        if (seconds > 0 && !pause(seconds, stop)) stopped = true;
        ++attempt;
        return true;
    };
    for (;;) {
        if (stop.stop_requested()) throw Cancelled();
        HTTPResponse response;
        try {
            response = rateLimiter_.withPermit(stop, [&] { return transport_.send(request, stop); });
        } catch (const TMDBError&) {
            throw;
        } catch (const Cancelled&) {
            throw TMDBError::cancelled();
        } catch (const HTTPTransportError& error) {
            if (error.code() == HTTPTransportErrorCode::cancelled) throw TMDBError::cancelled();
            if (error.code() == HTTPTransportErrorCode::timedOut) {
                bool stopped = false;
                if (!nextAttempt(stopped)) throw TMDBError::offline();
                if (stopped) throw Cancelled();
                continue;
            }
            if (isOffline(error.code())) throw TMDBError::offline();
            throw TMDBError::serverError(TMDBRedaction::sanitiseText(describe(error).technical, keyForRedaction));
        } catch (const NonHTTPResponseError&) {
            throw TMDBError::invalidResponse(std::string(NonHTTPResponseError::text));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            throw TMDBError::serverError(TMDBRedaction::sanitiseText(describe(error).technical, keyForRedaction));
        }

        if (response.statusCode == 429) {
            if (rateLimitRetriesMade == rateLimitRetries) throw TMDBError::rateLimited();
            const double seconds = retryAfterSeconds(response).value_or(defaultRateLimitPause) * retryDelayScale_;
            // A server asking for a long rest is not waited for: every caller
            // joined to this request would wait with it.
            if (seconds > longestRateLimitPause) throw TMDBError::rateLimited();
            if (seconds > 0 && !pause(seconds, stop)) throw TMDBError::cancelled();
            ++rateLimitRetriesMade;
            continue;
        }
        if (response.statusCode >= 500 && response.statusCode <= 599) {
            bool stopped = false;
            if (!nextAttempt(stopped)) {
                throw TMDBError::serverError("HTTP " + std::to_string(response.statusCode) + " for " +
                                             addressPath(request.url));
            }
            if (stopped) throw TMDBError::cancelled();
            continue;
        }
        return response;
    }
}

TMDBError TMDBClient::mapStatusError(std::int64_t status, std::string_view path, bool isBuiltInKey) {
    switch (status) {
    case 401: return TMDBError::unauthorized(isBuiltInKey);
    case 404: return TMDBError::notFound(std::string(path));
    case 429: return TMDBError::rateLimited();
    default: return TMDBError::serverError("HTTP " + std::to_string(status) + " for " + std::string(path));
    }
}

Bytes TMDBClient::fetchJSON(const APIPath& path, const QueryItems& queryItems, std::optional<double> ttl,
                            TTLResolver ttlResolver, bool bypassCache, std::stop_token stop) {
    // Also between the requests of one endpoint: a stopped caller sends no more.
    if (stop.stop_requested()) throw Cancelled();
    std::optional<TMDBKey> key;
    bool isBuiltIn = false;
    {
        const std::lock_guard lock(mutex_);
        if (requiresKey_ && !activeKey_) throw TMDBError::noKeyConfigured();
        // The request keeps this key even if another is set while it runs.
        key = activeKey_;
        isBuiltIn = activeKeyIsBuiltIn_;
    }
    const std::string address = buildAPIURL(path, queryItems);
    const std::string cacheKey = TMDBCache::cacheKey(address);

    if (bypassCache) {
        const std::lock_guard lock(mutex_);
        sessionNotFoundKeys_.erase(cacheKey);
    } else {
        {
            const std::lock_guard lock(mutex_);
            if (sessionNotFoundKeys_.contains(cacheKey)) throw TMDBError::notFound(path.text);
        }
        // Entries are not synced, so a crash may leave one cut short: that is no
        // answer, and the request goes out again.
        if (auto cached = cache_.readResponse(cacheKey, TMDBCache::CacheNamespace::tmdb,
                                              std::chrono::system_clock::now());
            cached && isJSONDocument(*cached)) {
            return std::move(*cached);
        }
    }

    auto work = [this, address, cacheKey, path, key = std::move(key), isBuiltIn, ttl,
                 ttlResolver = std::move(ttlResolver)](std::stop_token ownStop) -> Bytes {
        HTTPRequest request{.method = "GET",
                            .url = address,
                            .headers = {{"Accept", "application/json"}},
                            .timeout = requestTimeout};
        if (key) key->apply(request.url, request.headers);
        const HTTPResponse response =
            executeWithRetries(request, key ? std::optional<std::string>(key->value()) : std::nullopt, ownStop);
        if (response.statusCode == 404) {
            rememberNotFound(cacheKey);
            throw TMDBError::notFound(path.text);
        }
        if (response.statusCode != 200) throw mapStatusError(response.statusCode, path.text, isBuiltIn);
        if (!isJSONDocument(response.data)) throw TMDBError::invalidResponse("Invalid JSON payload for " + path.text);
        const double lifetime = ttlResolver ? ttlResolver(response.data) : ttl.value_or(TMDBCache::ongoingTTL);
        cache_.writeResponse(response.data, cacheKey, lifetime, TMDBCache::CacheNamespace::tmdb,
                             std::chrono::system_clock::now());
        return response.data;
    };
    const Joined joined = joinOrStart(&inFlightAPI_, cacheKey, std::move(work));
    return awaitOutcome(&inFlightAPI_, cacheKey, joined.request, stop);
}

void TMDBClient::testKey(const TMDBKey& key, bool isBuiltIn, std::stop_token stop) {
    const CallScope call = enter(stop);
    const APIPath path = apiPath({"authentication"});
    HTTPRequest request{.method = "GET",
                        .url = buildAPIURL(path, {}),
                        .headers = {{"Accept", "application/json"}},
                        .timeout = requestTimeout};
    key.apply(request.url, request.headers);
    // On the client's threads like every request: a limiter permit,
    // once queued for, is waited for whatever the stop, and the caller must not be.
    auto work = [this, request = std::move(request), keyText = key.value(), path,
                 isBuiltIn](std::stop_token ownStop) -> Bytes {
        const HTTPResponse response = executeWithRetries(request, keyText, ownStop);
        if (response.statusCode != 200) throw mapStatusError(response.statusCode, path.text, isBuiltIn);
        return {};
    };
    const Joined joined = joinOrStart(nullptr, {}, std::move(work));
    (void)awaitOutcome(nullptr, {}, joined.request, stop);
}

} // namespace tessary

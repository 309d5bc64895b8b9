#pragma once

#include "Model/MetadataLanguage.hpp"
#include "Network/HTTPTransport.hpp"
#include "Platform/Base64.hpp"
#include "Platform/ThreadPool.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBFailedFollowUps.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"
#include "TMDB/TMDBSharedRecords.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

// Where a TMDB client sends its requests and how it pauses between retries.
struct TMDBClientOptions {
    // The base addresses of the web API and of the picture service; a path is
    // appended to them. Tests point them at a local server.
    std::string apiBaseURL = "https://api.themoviedb.org/3/";
    std::string imageBaseURL = "https://image.tmdb.org/t/p/";
    // TMDB's web site, which credits and links to titles name; no request goes there.
    std::string websiteURL = "https://www.themoviedb.org";
    // Sleeps for a retry pause; false when the stop came first. Empty: the
    // system's sleep. Tests record the pauses instead.
    std::function<bool(std::chrono::duration<double>, std::stop_token)> sleep;
};

// The client of the TMDB web API and image service; the application makes one
// and every part of it calls that one.
//
// Every API request goes through one chain: the key check, the memory of 404
// answers, the on-disk cache, the request already under way for the same call
// (joined instead of sent again), and the retry loop, each attempt inside a
// permit of the shared rate limiter. Pictures go through the picture cache, the
// same 404 memory and sharing, and the same retries, without a credential.
//
// Calls block, so make them from a worker thread; any number of threads may
// call at once. A request that is sent runs as a job of the client's own
// threads ("tessary-tmdb", as many as the limiter lets send at once, started
// as requests come and kept until the client goes), under a stop source of its
// own, and is shared by every identical call; requests beyond them wait their
// turn there, first come, first served. A request that finds none of those
// threads and can start none fails at once (the start's std::system_error),
// rather than wait for one that may never come. Those threads wait for nothing but
// the network, the limiter and the cache, so a caller may wait for a request
// queued there from a job of any other pool. A
// caller's stop ends that caller's wait at once with Cancelled, and nothing of
// the request reaches it; the request goes on for the callers still waiting,
// and its answer fills the cache for everyone. When the last caller waiting
// for a request stops, nobody would read its answer, so the request is stopped
// too and forgotten: a later identical call sends afresh. Each call also looks
// at its caller's stop as it begins, so a stopped caller's next call sends
// nothing.
//
// The destructor stops the client's requests, joins its threads once every
// request has ended, and waits for the calls still inside the client, which end with
// TMDBError::cancelled; so a client may be destroyed while other threads are
// blocked in it, as long as none starts a call after the destructor began.
//
// The transport, the cache and the limiter must outlive the client.
class TMDBClient {
public:
    // The defaults of TMDBClientOptions.
    static constexpr std::string_view apiBaseURL = "https://api.themoviedb.org/3/";
    // The image service's base address; a picture's address is this, a size name
    // ("original", "w185", …) and the picture's file path without its leading "/".
    static constexpr std::string_view imageBaseURL = "https://image.tmdb.org/t/p/";

    // How long a paused retry after 429 may wait: an answer asking for longer
    // ends the call at once with rateLimited.
    static constexpr double longestRateLimitPause = 60;

    // A retry delay scale below 0, or not a number, is 0 (no pauses at all).
    TMDBClient(HTTPTransport& transport, TMDBCache& cache, TMDBRateLimiter& rateLimiter, std::optional<TMDBKey> key,
               bool isBuiltInKey, bool requiresKey, double retryDelayScale, TMDBClientOptions options = {});
    ~TMDBClient();
    TMDBClient(const TMDBClient&) = delete;
    TMDBClient& operator=(const TMDBClient&) = delete;

    [[nodiscard]] HTTPTransport& transport() const noexcept { return transport_; }
    [[nodiscard]] TMDBCache& cache() const noexcept { return cache_; }
    [[nodiscard]] TMDBRateLimiter& rateLimiter() const noexcept { return rateLimiter_; }
    [[nodiscard]] double retryDelayScale() const noexcept { return retryDelayScale_; }
    [[nodiscard]] bool requiresKey() const noexcept { return requiresKey_; }
    [[nodiscard]] const TMDBClientOptions& options() const noexcept { return options_; }

    // Replaces the key put on later requests; requests already started keep the
    // key they began with, and the caches stay.
    void setKey(std::optional<TMDBKey> key, bool isBuiltIn);
    // The key later requests carry, and whether it is the built-in one.
    [[nodiscard]] std::pair<std::optional<TMDBKey>, bool> activeKey() const;
    // True when no key is required or one is set.
    [[nodiscard]] bool hasUsableKey() const;
    // Forgets the 404 answers, then empties the response, SkipDB and picture
    // folders of the cache. Requests under way are not touched.
    void clearCache();
    // The cache's size, measured now (TMDBCache::totalSizeBytes).
    [[nodiscard]] std::uint64_t cacheSizeBytes();

    // Asks TMDB whether it accepts the key ("authentication"), with the retries
    // and the limiter but without cache, 404 memory or sharing; a request of its
    // own that the caller's stop ends. Returns when it is accepted; throws
    // TMDBError (unauthorized with isBuiltIn for a refused key), or Cancelled.
    void testKey(const TMDBKey& key, bool isBuiltIn, std::stop_token stop);

    // The endpoints. Each sends its path and query items (the language as given),
    // keeps the answer for its lifetime and decodes it; the detail endpoints then
    // replace the record's pictures with the title's full picture list when that
    // loads. Throw TMDBError, or Cancelled when the caller's stop came before the
    // call. bypassCache sends again instead of reading the cache or the 404
    // memory, and still joins an identical request under way. With
    // failedFollowUps, a picture list that failed before under it is not asked
    // for again and one that fails now is added to it (the client itself
    // remembers no failure but a 404).
    [[nodiscard]] TMDBMovieDetail fetchMovie(std::int64_t id, std::string_view language, bool bypassCache,
                                             std::stop_token stop, TMDBFailedFollowUps* failedFollowUps = nullptr);
    [[nodiscard]] TMDBCollectionDetail fetchCollection(std::int64_t id, std::string_view language, bool bypassCache,
                                                       std::stop_token stop,
                                                       TMDBFailedFollowUps* failedFollowUps = nullptr);
    // Kept for seven days when the series has ended or was cancelled, else one day.
    [[nodiscard]] TMDBSeriesDetail fetchSeries(std::int64_t id, std::string_view language, bool bypassCache,
                                               std::stop_token stop, TMDBFailedFollowUps* failedFollowUps = nullptr);
    [[nodiscard]] TMDBSeasonDetail fetchSeason(std::int64_t seriesID, std::int64_t seasonNumber,
                                               std::string_view language, bool seriesEndedOrCancelled,
                                               bool bypassCache, std::stop_token stop,
                                               TMDBFailedFollowUps* failedFollowUps = nullptr);
    // The language is not sent: stills are asked for in every language.
    [[nodiscard]] TMDBEpisodeImagesResponse fetchEpisodeImages(std::int64_t seriesID, std::int64_t seasonNumber,
                                                               std::int64_t episodeNumber, std::string_view language,
                                                               bool seriesEndedOrCancelled, bool bypassCache,
                                                               std::stop_token stop);
    // The identifier goes into the path as one segment, percent-encoded.
    [[nodiscard]] TMDBFindResponse find(std::string_view externalID, TMDBExternalSource source,
                                        std::string_view language, bool bypassCache, std::stop_token stop);
    [[nodiscard]] TMDBMovieSearchResponse searchMovies(std::string_view query, std::optional<std::int64_t> year,
                                                       std::string_view language, bool bypassCache,
                                                       std::stop_token stop);
    [[nodiscard]] TMDBTVSearchResponse searchTV(std::string_view query, std::optional<std::int64_t> year,
                                                std::string_view language, bool bypassCache, std::stop_token stop);

    // A picture's bytes at a size, downloaded once and then served from the
    // picture cache. A picture TMDB does not have fails with notFound "Image not
    // found." and is not asked for again until clearCache (a caller that joined
    // the download under way hears notFound with the address path instead).
    [[nodiscard]] Bytes fetchImage(std::string_view filePath, std::string_view size, std::stop_token stop);
    // Many pictures at one size, each as fetchImage gives it, with at most
    // `atOnce` of their downloads under way at a time (on the client's threads,
    // like every request), all waited for on the calling thread alone, a new
    // one starting as soon as any of them ends, so that one slow picture never
    // holds up the others. A
    // picture that fails, and every one still missing when the caller's stop
    // comes, is absent. Throws Cancelled only when the stop came before the call.
    [[nodiscard]] std::vector<std::optional<Bytes>> fetchImages(std::span<const std::string> filePaths,
                                                                std::string_view size, std::size_t atOnce,
                                                                std::stop_token stop);

    // The address of a picture at a size, without any request. One leading "/" is
    // dropped from the file path; nothing left, a further "/", a control character,
    // "." or ".." gives no address. The size and the path are appended as path
    // segments, percent-encoded, so that TMDBMetadataMapper::tmdbFilePath gives the
    // file path back from every address made.
    [[nodiscard]] static std::optional<std::string> imageURL(std::string_view filePath, std::string_view size);

    // The language part of a language tag (see MetadataLanguage::twoLetterLanguage).
    [[nodiscard]] static std::string twoLetterLanguage(std::string_view tag) {
        return MetadataLanguage::twoLetterLanguage(tag);
    }
    // The "include_image_language" value: "en,null" for English, else the
    // language, then ",en,null" ("de-DE" gives "de,en,null").
    [[nodiscard]] static std::string includeImageLanguageParam(std::string_view tag);

    // Whether a failure is a stop, in any of the forms a call can end with one:
    // Cancelled, TMDBError::cancelled or a transport failure with the code cancelled.
    [[nodiscard]] static bool isCancellation(const std::exception& error) noexcept;

    // The one way an answer body becomes a record: strictly, as a whole, with its
    // text in NFC. Any failure throws TMDBError::invalidResponse with the detail
    // "Decode failed: " and the reason, which names the key path
    // ("results[3].release_dates[0].type: expected an integer"); nothing is
    // decoded in part. Defined for the answers: TMDBMovieDetail,
    // TMDBCollectionDetail, TMDBMovieSearchResponse, TMDBSeriesDetail,
    // TMDBSeasonDetail, TMDBEpisodeImagesResponse, TMDBTVSearchResponse,
    // TMDBFindResponse and TMDBImagesBlock.
    template <typename Answer>
    [[nodiscard]] static Answer decode(ByteView body);

private:
    // Tests read the requests under way to know when a call on another thread
    // has joined one; the program has no use for that count.
    friend struct TMDBClientRequestsProbe;

    // imageURL over any base address ("/" is added to a base without one).
    [[nodiscard]] static std::optional<std::string> imageAddress(std::string_view base, std::string_view filePath,
                                                                 std::string_view size);

    // An API path as shown in errors ("find/tt0133093") and as sent, each
    // segment percent-encoded.
    struct APIPath {
        std::string text;
        std::string encoded;
    };
    using QueryItems = std::vector<WebAddress::QueryItem>;
    using TTLResolver = std::function<double(ByteView)>;
    // One request under way, with the callers waiting for it. Everything but
    // the stop source is guarded by the client's mutex; the outcome is written
    // once, before ended is set, and only read after.
    struct Request {
        std::stop_source stop;
        std::size_t waiters = 0;
        bool ended = false;
        Bytes bytes;
        std::exception_ptr failure;
        std::condition_variable_any endedSignal;
    };
    using InFlight = std::map<std::string, std::shared_ptr<Request>, std::less<>>;
    struct Joined {
        std::shared_ptr<Request> request;
        bool started = false;
    };
    // A picture asked for: its bytes when the cache had them, else the
    // download joined or started under its key.
    struct ImageFetch {
        std::optional<Bytes> ready;
        std::string key;
        Joined joined;
    };
    // Counts a public call from its start to its end, so that the destructor can
    // wait for it.
    class CallScope {
    public:
        explicit CallScope(TMDBClient& client) noexcept : client_(client) {}
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        TMDBClient& client_;
    };

    // Begins a public call: throws Cancelled when the caller's stop came, and
    // TMDBError::cancelled once the client is being destroyed.
    [[nodiscard]] CallScope enter(const std::stop_token& callerStop);

    [[nodiscard]] static APIPath apiPath(std::initializer_list<std::string_view> segments);
    [[nodiscard]] std::string buildAPIURL(const APIPath& path, const QueryItems& queryItems) const;
    // The request core: the raw bytes of a 200 answer, from the cache or from TMDB.
    [[nodiscard]] Bytes fetchJSON(const APIPath& path, const QueryItems& queryItems, std::optional<double> ttl,
                                  TTLResolver ttlResolver, bool bypassCache, std::stop_token stop);
    // Never fails: the title's full picture list, or nothing (at once when it
    // is among failedFollowUps, which a failure adds it to).
    [[nodiscard]] std::optional<TMDBImagesBlock> allImages(const APIPath& detailPath, double ttl, bool bypassCache,
                                                           std::stop_token stop,
                                                           TMDBFailedFollowUps* failedFollowUps);
    // Joins the request under way for the key in the table, or posts the work
    // to the client's threads, which take the key out of the table when it
    // ends; either way the caller counts as one of its waiters and must then
    // call awaitOutcome. The look and the insertion are one critical section.
    // Without a table the request is the caller's alone.
    [[nodiscard]] Joined joinOrStart(InFlight* table, const std::string& key,
                                     std::function<Bytes(std::stop_token)> work);
    // The request's outcome, or Cancelled as soon as the caller's stop comes; the
    // last waiter to leave that way stops the request and takes it out of the table.
    [[nodiscard]] Bytes awaitOutcome(InFlight* table, const std::string& key, const std::shared_ptr<Request>& request,
                                     const std::stop_token& stop);
    // The first half of fetchImage inside a call: throws what fetchImage
    // throws before any wait. Every fetch not ready must be awaited.
    [[nodiscard]] ImageFetch startImage(std::string_view filePath, std::string_view size);
    [[nodiscard]] Bytes awaitImage(const ImageFetch& fetch, const std::stop_token& stop);
    // Sends until an answer that is neither 429 nor 5xx comes, or fails.
    [[nodiscard]] HTTPResponse executeWithRetries(const HTTPRequest& request,
                                                  const std::optional<std::string>& keyForRedaction,
                                                  std::stop_token stop);
    [[nodiscard]] bool pause(double seconds, std::stop_token stop) const;
    [[nodiscard]] static TMDBError mapStatusError(std::int64_t status, std::string_view path, bool isBuiltInKey);
    void rememberNotFound(std::string key);

    HTTPTransport& transport_;
    TMDBCache& cache_;
    TMDBRateLimiter& rateLimiter_;
    const double retryDelayScale_;
    const bool requiresKey_;
    const TMDBClientOptions options_;

    mutable std::mutex mutex_;
    std::optional<TMDBKey> activeKey_;
    bool activeKeyIsBuiltIn_;
    InFlight inFlightAPI_;
    InFlight inFlightImages_;
    // 404 answers since the client was made or the cache cleared: API cache
    // keys, and picture keys after "img:".
    std::set<std::string, std::less<>> sessionNotFoundKeys_;
    std::stop_source stopSource_;
    // Every request posted and not yet ended, for the destructor to stop.
    std::list<std::shared_ptr<Request>> unended_;
    // Told as any request ends, for a caller waiting on whichever of several ends first.
    std::condition_variable_any someRequestEnded_;
    std::size_t activeCalls_ = 0;
    std::condition_variable callsEnded_;
    ThreadPool requestThreads_;
};

} // namespace tessary

/*
 * Builds the path, query and cache lifetime of each endpoint and turns the answers into records. A
 * public call first takes a CallScope from enter, then sends through fetchJSON and decodes;
 * movies, collections, series and seasons then ask allImages for the full picture list and swap it
 * in when it came. Pictures go another way: startImage settles what needs no waiting and otherwise
 * joins or starts a download, and awaitImage collects it. fetchImages runs many such pairs on one
 * thread, using the ended flags guarded by mutex_.
 */
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBRedaction.hpp"

#include <algorithm>
#include <deque>
#include <utility>

namespace tessary {

namespace {

constexpr std::string_view imageNotFound = "Image not found.";

// Copies the value, so an item kept in a list, such as the year in searchMovies, does not point
// into a temporary string.
WebAddress::QueryItem item(std::string name, std::string_view value) {
    return {.name = std::move(name), .value = std::string(value)};
}

double seriesTTL(bool endedOrCancelled) { return endedOrCancelled ? TMDBCache::stableTTL : TMDBCache::ongoingTTL; }

} // namespace

std::string TMDBClient::includeImageLanguageParam(std::string_view tag) {
    // The test is on the reduced language, so "en-GB" takes the short form as well; with the
    // general form it would name English twice, "en,en,null".
    const std::string language = twoLetterLanguage(tag);
    // Pictures without text ("null") suit every language; English ones are the
    // usual fallback.
    return language == "en" ? "en,null" : language + ",en,null";
}

std::optional<TMDBImagesBlock> TMDBClient::allImages(const APIPath& detailPath, double ttl, bool bypassCache,
                                                     std::stop_token stop, TMDBFailedFollowUps* failedFollowUps) {
    // Both forms grow alike: "movie/603" becomes "movie/603/images", whose plain text is also the
    // key in failedFollowUps.
    const APIPath path{.text = detailPath.text + "/images", .encoded = detailPath.encoded + "/images"};
    // The path carries no language, so a list that failed during a fetch in one language is
    // skipped in the next one too, even with bypassCache.
    if (failedFollowUps && failedFollowUps->paths.contains(path.text)) return std::nullopt;
    // The decoding is inside the try as well, so a list that arrives but cannot be read counts as
    // failed, just like one that never came.
    try {
        // Neither language nor picture-language filter: every picture of the title.
        return decode<TMDBImagesBlock>(fetchJSON(path, {}, ttl, nullptr, bypassCache, stop));
    } catch (const TMDBError&) {
        // The detail's own pictures stand in; the detail never fails for this.
        if (failedFollowUps) failedFollowUps->paths.insert(path.text);
    } catch (const Cancelled&) {
        // The same: the caller hears of its stop at its next check.
    }
    // Reached after both catches. Cancelled is not recorded, so a later call with the same
    // failedFollowUps asks for the list again.
    return std::nullopt;
}

TMDBMovieDetail TMDBClient::fetchMovie(std::int64_t id, std::string_view language, bool bypassCache,
                                       std::stop_token stop, TMDBFailedFollowUps* failedFollowUps) {
    // The scope needs a name: an unnamed one would end on this line, and the destructor would no
    // longer wait for the rest of the call.
    const CallScope call = enter(stop);
    const APIPath path = apiPath({"movie", std::to_string(id)});
    // The appended blocks come in the same answer, which saves a request for each. Its images are
    // limited to the languages named here and remain in the record when the full list does not
    // load.
    const Bytes body = fetchJSON(path,
                                 {item("language", language),
                                  item("append_to_response", "credits,release_dates,external_ids,images"),
                                  item("include_image_language", includeImageLanguageParam(language))},
                                 TMDBCache::stableTTL, nullptr, bypassCache, stop);
    // Decoded before the picture list is asked for, so an unreadable detail throws without a
    // second request.
    auto movie = decode<TMDBMovieDetail>(body);
    if (auto images = allImages(path, TMDBCache::stableTTL, bypassCache, stop, failedFollowUps)) {
        movie.images = std::move(images);
    }
    return movie;
}

TMDBCollectionDetail TMDBClient::fetchCollection(std::int64_t id, std::string_view language, bool bypassCache,
                                                 std::stop_token stop, TMDBFailedFollowUps* failedFollowUps) {
    const CallScope call = enter(stop);
    const APIPath path = apiPath({"collection", std::to_string(id)});
    const Bytes body = fetchJSON(path,
                                 {item("language", language), item("append_to_response", "images"),
                                  item("include_image_language", includeImageLanguageParam(language))},
                                 TMDBCache::stableTTL, nullptr, bypassCache, stop);
    auto collection = decode<TMDBCollectionDetail>(body);
    if (auto images = allImages(path, TMDBCache::stableTTL, bypassCache, stop, failedFollowUps)) {
        collection.images = std::move(images);
    }
    return collection;
}

TMDBSeriesDetail TMDBClient::fetchSeries(std::int64_t id, std::string_view language, bool bypassCache,
                                         std::stop_token stop, TMDBFailedFollowUps* failedFollowUps) {
    const CallScope call = enter(stop);
    const APIPath path = apiPath({"tv", std::to_string(id)});
    // A finished series changes little and is kept longer; an answer that is no
    // series is kept as a running one's.
    const auto lifetime = [](ByteView answer) {
        // fetchJSON takes this as its resolver in place of a fixed lifetime, because only the body
        // tells whether the series has ended. The error is swallowed here since the decode after
        // the fetch throws it to the caller.
        try {
            return seriesTTL(decode<TMDBSeriesDetail>(answer).isEndedOrCancelled());
        } catch (const TMDBError&) {
            return TMDBCache::ongoingTTL;
        }
    };
    const Bytes body = fetchJSON(
        path,
        {item("language", language),
         item("append_to_response", "credits,aggregate_credits,content_ratings,external_ids,images"),
         item("include_image_language", includeImageLanguageParam(language))},
        std::nullopt, lifetime, bypassCache, stop);
    auto series = decode<TMDBSeriesDetail>(body);
    // The picture list gets the same lifetime as the series it belongs to.
    if (auto images = allImages(path, seriesTTL(series.isEndedOrCancelled()), bypassCache, stop, failedFollowUps)) {
        series.images = std::move(images);
    }
    return series;
}

TMDBSeasonDetail TMDBClient::fetchSeason(std::int64_t seriesID, std::int64_t seasonNumber, std::string_view language,
                                         bool seriesEndedOrCancelled, bool bypassCache, std::stop_token stop,
                                         TMDBFailedFollowUps* failedFollowUps) {
    const CallScope call = enter(stop);
    const APIPath path = apiPath({"tv", std::to_string(seriesID), "season", std::to_string(seasonNumber)});
    // The lifetime comes from the caller's flag about the series, not from the season's answer,
    // and serves both the season and its picture list.
    const double ttl = seriesTTL(seriesEndedOrCancelled);
    const Bytes body = fetchJSON(path,
                                 {item("language", language), item("append_to_response", "credits,images"),
                                  item("include_image_language", includeImageLanguageParam(language))},
                                 ttl, nullptr, bypassCache, stop);
    auto season = decode<TMDBSeasonDetail>(body);
    if (auto images = allImages(path, ttl, bypassCache, stop, failedFollowUps)) season.images = std::move(images);
    return season;
}

TMDBEpisodeImagesResponse TMDBClient::fetchEpisodeImages(std::int64_t seriesID, std::int64_t seasonNumber,
                                                         std::int64_t episodeNumber, std::string_view /*language*/,
                                                         bool seriesEndedOrCancelled, bool bypassCache,
                                                         std::stop_token stop) {
    const CallScope call = enter(stop);
    // This path is a picture list itself, so no allImages follows, and with no query items the
    // request is the same for every language.
    const APIPath path = apiPath({"tv", std::to_string(seriesID), "season", std::to_string(seasonNumber), "episode",
                                  std::to_string(episodeNumber), "images"});
    return decode<TMDBEpisodeImagesResponse>(
        fetchJSON(path, {}, seriesTTL(seriesEndedOrCancelled), nullptr, bypassCache, stop));
}

TMDBFindResponse TMDBClient::find(std::string_view externalID, TMDBExternalSource source, std::string_view language,
                                  bool bypassCache, std::stop_token stop) {
    const CallScope call = enter(stop);
    // Every source but imdbID is sent as "tvdb_id", so a new enumerator needs a case of its own
    // here.
    const std::string_view sourceName = source == TMDBExternalSource::imdbID ? "imdb_id" : "tvdb_id";
    return decode<TMDBFindResponse>(fetchJSON(apiPath({"find", externalID}),
                                              {item("language", language), item("external_source", sourceName)},
                                              TMDBCache::ongoingTTL, nullptr, bypassCache, stop));
}

TMDBMovieSearchResponse TMDBClient::searchMovies(std::string_view query, std::optional<std::int64_t> year,
                                                 std::string_view language, bool bypassCache, std::stop_token stop) {
    const CallScope call = enter(stop);
    QueryItems items{item("language", language), item("query", query)};
    // Without a year the item is left out altogether, not sent empty.
    if (year) items.push_back(item("year", std::to_string(*year)));
    return decode<TMDBMovieSearchResponse>(
        fetchJSON(apiPath({"search", "movie"}), items, TMDBCache::searchTTL, nullptr, bypassCache, stop));
}

TMDBTVSearchResponse TMDBClient::searchTV(std::string_view query, std::optional<std::int64_t> year,
                                          std::string_view language, bool bypassCache, std::stop_token stop) {
    const CallScope call = enter(stop);
    QueryItems items{item("language", language), item("query", query)};
    // The series search names its year differently from the film search, which sends "year".
    if (year) items.push_back(item("first_air_date_year", std::to_string(*year)));
    return decode<TMDBTVSearchResponse>(
        fetchJSON(apiPath({"search", "tv"}), items, TMDBCache::searchTTL, nullptr, bypassCache, stop));
}

Bytes TMDBClient::fetchImage(std::string_view filePath, std::string_view size, std::stop_token stop) {
    const CallScope call = enter(stop);
    ImageFetch fetch = startImage(filePath, size);
    // A picture from the cache has no request behind it, so only a fetch that is not ready may go
    // to awaitImage.
    return fetch.ready ? std::move(*fetch.ready) : awaitImage(fetch, stop);
}

std::vector<std::optional<Bytes>> TMDBClient::fetchImages(std::span<const std::string> filePaths,
                                                          std::string_view size, std::size_t atOnce,
                                                          std::stop_token stop) {
    const CallScope call = enter(stop);
    // One slot for each path, in the same order; a slot that is never filled is how a failed or
    // skipped picture shows.
    std::vector<std::optional<Bytes>> pictures(filePaths.size());
    // Downloads end in any order, so each keeps the index of its slot.
    std::deque<std::pair<std::size_t, ImageFetch>> underWay;
    std::size_t next = 0;
    const auto startMore = [&] {
        // Cached pictures do not count towards the limit: with five paths, atOnce 2 and the first
        // one cached, this pass fills slot 0, starts 1 and 2 and stops with next at 3. An atOnce
        // of 0 counts as 1, as otherwise nothing would start.
        for (; next < filePaths.size() && underWay.size() < std::max<std::size_t>(1, atOnce); ++next) {
            if (stop.stop_requested()) return;
            // The try is inside the loop, so after a failure next still advances and the same path
            // is not tried again.
            try {
                ImageFetch fetch = startImage(filePaths[next], size);
                if (fetch.ready) {
                    pictures[next] = std::move(*fetch.ready);
                } else {
                    underWay.emplace_back(next, std::move(fetch));
                }
            } catch (const std::exception&) {
                // That picture's alone.
            }
        }
    };
    startMore();
    // Runs until every started fetch has been awaited, even after a stop, because joinOrStart
    // counted this caller as a waiter on each of them.
    while (!underWay.empty()) {
        // Whichever download ends first (the first under way once stopped).
        auto taken = underWay.begin();
        {
            // The ended flags are guarded by this mutex. The block closes before awaitImage, so
            // the lock is not held during that wait.
            std::unique_lock lock(mutex_);
            const auto ended = [&] {
                return std::ranges::find_if(underWay, [](const auto& entry) {
                    return entry.second.joined.request->ended;
                });
            };
            // The signal is told for any request of the client, so the predicate sifts out those
            // of other callers. It is also tested before sleeping, so a download that has already
            // ended is not missed.
            someRequestEnded_.wait(lock, stop, [&] { return ended() != underWay.end(); });
            if (const auto found = ended(); found != underWay.end()) taken = found;
        }
        // Moved out first, since the erase destroys the entry.
        auto [index, fetch] = std::move(*taken);
        underWay.erase(taken);
        try {
            // Once stopped, this leaves each download still awaited at once.
            pictures[index] = awaitImage(fetch, stop);
        } catch (const std::exception&) {
        }
        // Fills the slot just freed, after a failure too. Once stopped it starts nothing, so the
        // loop only drains what is left.
        startMore();
    }
    return pictures;
}

TMDBClient::ImageFetch TMDBClient::startImage(std::string_view filePath, std::string_view size) {
    std::optional<std::string> found = imageAddress(options_.imageBaseURL, filePath, size);
    // A path that gives no address fails like a missing picture, but nothing is sent or
    // remembered.
    if (!found) throw TMDBError::notFound(std::string(imageNotFound));
    std::string address = std::move(*found);
    std::string_view p = filePath;
    // Drops the same leading "/" as the address does, so "/a.jpg" and "a.jpg" at "w185" share the
    // key "w185/a.jpg", and with it one cache entry and one download.
    if (p.starts_with('/')) p.remove_prefix(1);
    std::string key = std::string(size) + "/" + std::string(p);
    const std::string notFoundKey = "img:" + key;

    {
        // Held for the look-up alone, so the cache read below does not block other calls.
        const std::lock_guard lock(mutex_);
        if (sessionNotFoundKeys_.contains(notFoundKey)) throw TMDBError::notFound(std::string(imageNotFound));
    }
    if (auto cached = cache_.readImage(key, std::chrono::system_clock::now())) {
        return {.ready = std::move(*cached), .key = {}, .joined = {}};
    }

    // Captures copies, because the work runs on a client thread and may go on after this caller
    // has left. The client itself outlives it, as its destructor joins those threads.
    auto work = [this, address, key, notFoundKey](std::stop_token ownStop) -> Bytes {
        // No credential and no header of its own: the picture service needs none.
        const HTTPRequest request{.method = "GET", .url = address, .headers = {}, .timeout = std::chrono::seconds(60)};
        // Uses the request's own stop, so one caller's stop does not end a download that others
        // share.
        const HTTPResponse response = executeWithRetries(request, std::nullopt, ownStop);
        if (response.statusCode == 200) {
            // Written before the work returns, so by the time the key leaves the table a later
            // call can find the picture in the cache.
            cache_.writeImage(response.data, key, std::chrono::system_clock::now());
            return response.data;
        }
        // Only a 404 is remembered; after any other failure the next call asks again.
        if (response.statusCode == 404) rememberNotFound(notFoundKey);
        throw mapStatusError(response.statusCode, WebAddress::path(TMDBRedaction::sanitiseURL(address)).value_or(""),
                             false);
    };
    Joined joined = joinOrStart(&inFlightImages_, key, std::move(work));
    return {.ready = std::nullopt, .key = std::move(key), .joined = std::move(joined)};
}

Bytes TMDBClient::awaitImage(const ImageFetch& fetch, const std::stop_token& stop) {
    // Only TMDBError is looked at here; Cancelled from the caller's own stop passes straight
    // through.
    try {
        return awaitOutcome(&inFlightImages_, fetch.key, fetch.joined.request, stop);
    } catch (const TMDBError& error) {
        // The caller that started the download words a missing picture as its
        // own; a caller that joined hears the download's failure as it is.
        if (fetch.joined.started && error.kind() == TMDBError::Kind::notFound) {
            throw TMDBError::notFound(std::string(imageNotFound));
        }
        throw;
    }
}

} // namespace tessary

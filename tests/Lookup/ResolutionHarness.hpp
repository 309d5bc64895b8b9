/*
 * Lets tests resolve films and series without any network, by writing the answers as JSON files
 * first and then running the matcher on an input. Small builders turn Item values into the JSON of
 * search, find and detail answers, and the harness saves them under the file names the fixture
 * transport looks up. Requests pass through StatusOverrides to that transport, which records them,
 * so a test can afterwards check the paths and query items. Answers and overrides must be in place
 * before resolveFilm or resolveSeries is called.
 */
#pragma once

#include "LookupTestSupport.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Network/HTTPTransport.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/FixtureTransport.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "support/ScratchFolder.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The matcher over a client that reads answers a test writes, in the shape of
// TMDB's, from a folder (FixtureTransport): what is not written is TMDB's 404.
namespace tessary::testing {

// Answers the paths it is told to with a status of its own (after the fixture
// transport recorded the request), everything else as the fixtures do.
class StatusOverrides final : public HTTPTransport {
public:
    // Only a reference is kept, so the fixture transport has to outlive this object.
    explicit StatusOverrides(FixtureTransport& fixtures) : fixtures_(fixtures) {}

    [[nodiscard]] HTTPResponse send(const HTTPRequest& request, std::stop_token stop) override {
        // The fixtures are asked first even when the answer is then thrown away, because that call
        // is what records the request.
        HTTPResponse response = fixtures_.send(request, stop);
        const auto path = FixtureTransport::pathAfterV3(WebAddress::path(request.url).value_or(""));
        if (const auto found = statuses.find(path); found != statuses.end()) {
            // The whole response is replaced, so an overridden path has neither headers nor a
            // body, even if a fixture file exists for it.
            response = HTTPResponse{.statusCode = found->second, .headers = {}, .data = {}};
        }
        return response;
    }

    // Keyed by the API path without the version prefix and without the query, so one entry covers
    // every request to that path, whatever its parameters.
    std::map<std::string, std::int64_t> statuses;

private:
    FixtureTransport& fixtures_;
};

// One search result or find result, as TMDB sends it.
struct Item {
    std::int64_t id;
    std::string title;
    std::optional<std::string> date = std::nullopt; // release or first-air date
    std::optional<double> popularity = std::nullopt;
    std::optional<std::string> originalTitle = std::nullopt;
};

// Nothing is escaped, so text with a double quote or a backslash would give broken JSON. Titles in
// tests have to do without them.
inline std::string quotedJSON(const std::string& text) { return "\"" + text + "\""; }

// As a film (title, release_date) or a series (name, first_air_date).
inline std::string itemJSON(const Item& item, bool film) {
    // A doubled brace is how fmt writes a single one. The object is left open here so that the
    // optional fields can follow, and the poster line closes it.
    std::string json = fmt::format(R"({{"id":{},"{}":{},"overview":"About {}")", item.id, film ? "title" : "name",
                                   quotedJSON(item.title), item.title);
    // A value that is not set leaves its key out altogether, rather than sending null.
    if (item.date) json += fmt::format(R"(,"{}":{})", film ? "release_date" : "first_air_date", quotedJSON(*item.date));
    if (item.popularity) json += fmt::format(R"(,"popularity":{})", *item.popularity);
    if (item.originalTitle) {
        json += fmt::format(R"(,"{}":{})", film ? "original_title" : "original_name", quotedJSON(*item.originalTitle));
    }
    // The poster address carries the id: item 603 gets "/search603.jpg", while the detail builders
    // write "/detail603.jpg", so a test can tell the two sources apart.
    json += fmt::format(R"(,"poster_path":"/search{}.jpg"}})", item.id);
    return json;
}

inline std::string listJSON(const std::vector<Item>& items, bool film) {
    std::string json = "[";
    // The comma goes before each item but the first, so an empty list gives "[]".
    for (std::size_t i = 0; i < items.size(); ++i) json += (i ? "," : "") + itemJSON(items[i], film);
    return json + "]";
}

class ResolutionHarness {
public:
    // Members are built in the order they are declared and not as listed here: the scratch folder
    // comes first because the fixtures and the cache live in it, and the transport, client and
    // matcher each need the one before. Reordering the declarations would break this.
    ResolutionHarness()
        : fixtures(scratch.folder("answers"), false),
          transport(fixtures),
          cache(scratch / "cache"),
          client(transport, cache, limiter, TMDBKey::parse("0123456789abcdef0123456789abcdef"), false, true, 0),
          matcher(client) {}

    void answer(const std::string& fileName, const std::string& json) const {
        (void)scratch.write("answers/" + fileName, json);
    }
    // movie_<id>.json, its details as fetched; with a collection reference when given.
    void film(const Item& item, std::optional<std::int64_t> collection = std::nullopt) const {
        std::string json = itemJSON(item, true);
        // The closing brace comes off so that more fields can be added, and goes back on when the
        // file is written.
        json.pop_back();
        json += fmt::format(R"(,"poster_path":"/detail{}.jpg")", item.id);
        if (collection) json += fmt::format(R"(,"belongs_to_collection":{{"id":{},"name":"Saga"}})", *collection);
        answer(fmt::format("movie_{}.json", item.id), json + "}");
    }
    // Pairs with the collection id given to film. Without this file the reference leads to a 404.
    void collection(std::int64_t id) const {
        answer(fmt::format("collection_{}.json", id), fmt::format(R"({{"id":{},"name":"Saga"}})", id));
    }
    void series(const Item& item) const {
        std::string json = itemJSON(item, false);
        json.pop_back();
        answer(fmt::format("tv_{}.json", item.id), json + fmt::format(R"(,"poster_path":"/detail{}.jpg"}})", item.id));
    }
    // The argument becomes part of the file name as it stands: "heat_1995" is saved as
    // "search_movie__heat_1995.json".
    void movieSearch(const std::string& slugAndYear, const std::vector<Item>& results) const {
        answer("search_movie__" + slugAndYear + ".json", R"({"page":1,"results":)" + listJSON(results, true) + "}");
    }
    void tvSearch(const std::string& slugAndYear, const std::vector<Item>& results) const {
        answer("search_tv__" + slugAndYear + ".json", R"({"page":1,"results":)" + listJSON(results, false) + "}");
    }
    // Both lists are written even when empty, so a find without a hit is still a successful answer
    // and not a 404.
    void find(const std::string& id, const std::vector<Item>& films, const std::vector<Item>& shows) const {
        answer("find_" + id + ".json",
               R"({"movie_results":)" + listJSON(films, true) + R"(,"tv_results":)" + listJSON(shows, false) + "}");
    }

    TMDBMatcher::FilmGroupOutcome resolveFilm(const LookupFileInput& input) {
        return TMDBMatcherInternal::resolveFilmGroup(matcher, input, "en-US", false);
    }
    TMDBMatcherInternal::TVSeriesOutcome resolveSeries(const LookupFileInput& input) {
        return TMDBMatcherInternal::resolveTVSeriesGroup(matcher, input, "en-US", false);
    }
    // Includes paths answered by an override, since those reach the fixtures too.
    [[nodiscard]] std::vector<std::string> paths() const { return fixtures.recordedAPIPaths(); }
    // The query items of the first request to the path.
    [[nodiscard]] std::vector<WebAddress::QueryItem> query(const std::string& path) const {
        for (const auto& request : fixtures.recordedRequests()) {
            if (FixtureTransport::pathAfterV3(WebAddress::path(request.url).value_or("")) == path) {
                return WebAddress::queryItems(request.url).value_or(std::vector<WebAddress::QueryItem>{});
            }
        }
        // Empty both when the path was never requested and when its request had no query, so a
        // test that must tell these apart should check paths as well.
        return {};
    }

    ScratchFolder scratch;
    FixtureTransport fixtures;
    StatusOverrides transport;
    TMDBCache cache;
    TMDBRateLimiter limiter{4, 1000, 1.0};
    TMDBClient client;
    TMDBMatcher matcher;
};

} // namespace tessary::testing

#pragma once

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Network/CurlTransport.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "support/FakeServer.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestPictures.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The matcher over a real client and transport, both pointed at the fake TMDB
// server on 127.0.0.1: its pictures under "/t/p/<size>/<name>", its API answers
// from files a test writes, and its log of every request.
namespace tessary::testing {

using Matcher = TMDBMatcherInternal;

struct PictureHarnessSettings {
    std::int64_t concurrent = 4;
    std::int64_t perSecond = 1000;
};

class PictureHarness {
public:
    explicit PictureHarness(PictureHarnessSettings settings = {})
        : server(FakeServerOptions{.fixtures = scratch.folder("answers"), .apiKey = {}, .bearerToken = {},
                                   .responder = [this](const LoggedRequest& request) { return respond(request); }}),
          cache(scratch / "cache"),
          limiter(settings.concurrent, settings.perSecond, 1.0),
          client(transport, cache, limiter, TMDBKey::parse("0123456789abcdef0123456789abcdef"), false, true, 0,
                 TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")}),
          matcher(client) {}

    // A picture of that size under the name; its suffix picks the format.
    void picture(const std::string& name, int width, int height) {
        const bool png = name.ends_with(".png") || name.ends_with(".PNG");
        server.addPicture(name, TestPictures::make(width, height, png ? ".png" : ".jpg"),
                          png ? "image/png" : "image/jpeg");
    }
    void pictureBytes(const std::string& name, const std::string& body) {
        server.addPicture(name, Bytes(body.begin(), body.end()), "image/jpeg");
    }
    // Every request for the name gets this answer (a status, a hold, a closed connection).
    void always(const std::string& name, ScriptedAnswer answer) { standing[name] = std::move(answer); }
    // An API answer, as the path names it ("tv/1/season/2" → tv_1_season_2.json).
    void answer(const std::string& apiPath, const std::string& json) {
        std::string name = apiPath;
        std::replace(name.begin(), name.end(), '/', '_');
        (void)scratch.write("answers/" + name + ".json", json);
    }

    // The names of the pictures asked for, at any size, in order.
    [[nodiscard]] std::vector<std::string> pictureRequests() const {
        std::vector<std::string> names;
        for (const auto& request : server.requests()) {
            if (request.path.starts_with("/t/p/")) names.push_back(request.path.substr(request.path.rfind('/') + 1));
        }
        return names;
    }
    // The API paths asked for, without "/3/", in order.
    [[nodiscard]] std::vector<std::string> apiRequests() const {
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) {
            if (request.path.starts_with("/3/")) paths.push_back(request.path.substr(3));
        }
        return paths;
    }
    [[nodiscard]] std::size_t count(const std::string& apiPath) const {
        const auto all = apiRequests();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), apiPath));
    }
    [[nodiscard]] std::optional<LoggedRequest> firstRequest(const std::string& path) const {
        for (const auto& request : server.requests()) {
            if (request.path == path) return request;
        }
        return std::nullopt;
    }

    ScratchFolder scratch;
    std::map<std::string, ScriptedAnswer> standing;
    FakeServer server;
    CurlTransport transport{CurlTransportOptions{}};
    TMDBCache cache;
    TMDBRateLimiter limiter;
    TMDBClient client;
    TMDBMatcher matcher;

private:
    std::optional<ScriptedAnswer> respond(const LoggedRequest& request) const {
        const auto name = request.path.substr(request.path.rfind('/') + 1);
        if (const auto found = standing.find(name); found != standing.end()) return found->second;
        return std::nullopt;
    }
};

// A TMDB candidate for the slot at the picture service's original size.
inline ArtworkCandidate candidate(ArtworkSlotKind slot, const std::string& name, std::int64_t width,
                                  std::int64_t height) {
    return ArtworkCandidate{.id = fmt::format("tmdb:{}:/{}", rawValue(slot), name),
                            .sourceID = "tmdb",
                            .slot = slot,
                            .imageURL = "https://image.tmdb.org/t/p/original/" + name,
                            .language = std::nullopt,
                            .width = width,
                            .height = height,
                            .voteAverage = std::nullopt,
                            .voteCount = std::nullopt};
}

inline ArtworkAsset labelled(const std::string& label, int width = 20, int height = 30) {
    return ArtworkAsset{.data = TestPictures::make(width, height, ".jpg"),
                        .mimeType = "image/jpeg",
                        .width = width,
                        .height = height,
                        .sourceLabel = label};
}

} // namespace tessary::testing

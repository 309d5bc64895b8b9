/*
 * Runs the client against a fake server and checks the requests it sends, the answers it hands
 * back and what it stores. The harness joins server, client and cache: a test may queue answers
 * for a path, calls the client, then compares the server's log, the returned value or the files in
 * the cache. Expected values mostly come from recorded answers, read and decoded by recorded.
 * Counts of requests add up over the calls made on one harness, so cases that must not affect each
 * other make their own.
 */
#include "Platform/FileSystemCalls.hpp"
#include "TMDBClientHarness.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tessary {
namespace {

using testing::ClientHarness;
using testing::ScriptedAnswer;
using testing::tmdbFailure;

using Items = std::vector<std::pair<std::string, std::string>>;

struct Sent {
    std::string path;
    Items items;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    out << sent.path;
    for (const auto& [name, value] : sent.items) out << " " << name << "=" << value;
    return out;
}

// The requests as the server logged them, without the credential (checked apart).
std::vector<Sent> sentRequests(const testing::FakeServer& server) {
    std::vector<Sent> sent;
    for (const auto& request : server.requests()) {
        Items items;
        // By reference, because the check that the key goes last compares the item's address with
        // that of the last element; a copy would fail it.
        for (const auto& item : request.query) {
            if (item.name == "api_key") {
                EXPECT_EQ(item.value, std::string(testing::apiKeyText)) << request.path;
                EXPECT_EQ(&item, &request.query.back()) << "the key goes last";
                continue;
            }
            items.emplace_back(item.name, item.value.value_or("<none>"));
        }
        sent.push_back({request.path, std::move(items)});
    }
    return sent;
}

// Gives the value expected from a recorded answer. It is decoded with TMDBClient::decode, so
// equality tells which answer the client used, not whether single fields are read right.
template <typename Answer>
Answer recorded(const std::string& name) {
    return TMDBClient::decode<Answer>(TestData::read("tmdb/" + name));
}

// A detail takes two requests: the detail with its appended parts, then the picture list without
// any items, whose pictures replace the detail's own. The language goes out as given, while the
// picture filter is made from its first part: pt_BR gives pt,en,null, and en-GB gives en,null
// without a second en.
TEST(TMDBClientEndpoints, EachSendsItsPathAndItemsAndDetailsTakeTheFullPictureList) {
    const std::string appended = "credits,release_dates,external_ids,images";
    const struct {
        const char* name;
        std::function<void(TMDBClient&)> call;
        std::vector<Sent> sent;
    } cases[] = {
        {"film",
         [](TMDBClient& client) {
             const auto movie = client.fetchMovie(603, "en-GB", false, {});
             EXPECT_EQ(movie.images, recorded<TMDBImagesBlock>("movie_603_images.json"));
             // The two recordings must differ in their pictures, or the check above would pass
             // with the detail's own pictures as well.
             EXPECT_NE(movie.images, recorded<TMDBMovieDetail>("movie_603.json").images);
             EXPECT_EQ(movie.title, "The Matrix");
         },
         {{"/3/movie/603",
           {{"language", "en-GB"}, {"append_to_response", appended}, {"include_image_language", "en,null"}}},
          {"/3/movie/603/images", {}}}},
        {"collection",
         [](TMDBClient& client) {
             const auto collection = client.fetchCollection(2344, "de-DE", false, {});
             EXPECT_EQ(collection.images, recorded<TMDBImagesBlock>("collection_2344_images.json"));
         },
         {{"/3/collection/2344",
           {{"language", "de-DE"}, {"append_to_response", "images"}, {"include_image_language", "de,en,null"}}},
          {"/3/collection/2344/images", {}}}},
        {"series",
         [](TMDBClient& client) {
             const auto series = client.fetchSeries(1399, "pt_BR", false, {});
             EXPECT_EQ(series.images, recorded<TMDBImagesBlock>("tv_1399_images.json"));
         },
         {{"/3/tv/1399",
           {{"language", "pt_BR"},
            {"append_to_response", "credits,aggregate_credits,content_ratings,external_ids,images"},
            {"include_image_language", "pt,en,null"}}},
          {"/3/tv/1399/images", {}}}},
        {"season",
         [](TMDBClient& client) {
             const auto season = client.fetchSeason(1399, 1, "en-US", true, false, {});
             EXPECT_EQ(season.images, recorded<TMDBImagesBlock>("tv_1399_season_1_images.json"));
         },
         {{"/3/tv/1399/season/1",
           {{"language", "en-US"}, {"append_to_response", "credits,images"}, {"include_image_language", "en,null"}}},
          {"/3/tv/1399/season/1/images", {}}}},
        {"episode stills: no language",
         [](TMDBClient& client) {
             EXPECT_EQ(client.fetchEpisodeImages(1399, 1, 2, "fr-FR", false, false, {}),
                       recorded<TMDBEpisodeImagesResponse>("tv_1399_season_1_episode_2_images.json"));
         },
         {{"/3/tv/1399/season/1/episode/2/images", {}}}},
        {"find by IMDb",
         [](TMDBClient& client) {
             EXPECT_EQ(client.find("tt0133093", TMDBExternalSource::imdbID, "en-GB", false, {}),
                       recorded<TMDBFindResponse>("find_tt0133093.json"));
         },
         {{"/3/find/tt0133093", {{"language", "en-GB"}, {"external_source", "imdb_id"}}}}},
        {"find by TVDB",
         [](TMDBClient& client) { (void)client.find("121361", TMDBExternalSource::tvdbID, "en-GB", false, {}); },
         {{"/3/find/121361", {{"language", "en-GB"}, {"external_source", "tvdb_id"}}}}},
        {"film search with a year",
         [](TMDBClient& client) {
             EXPECT_EQ(client.searchMovies("The Matrix", 1999, "en-GB", false, {}),
                       recorded<TMDBMovieSearchResponse>("search_movie__the-matrix__1999.json"));
         },
         {{"/3/search/movie", {{"language", "en-GB"}, {"query", "The Matrix"}, {"year", "1999"}}}}},
        {"film search without a year",
         [](TMDBClient& client) {
             EXPECT_EQ(tmdbFailure([&] { (void)client.searchMovies("The Matrix", std::nullopt, "en-GB", false, {}); }),
                       TMDBError::notFound("search/movie"));
         },
         {{"/3/search/movie", {{"language", "en-GB"}, {"query", "The Matrix"}}}}},
        {"series search",
         [](TMDBClient& client) { (void)client.searchTV("Game of Thrones", 2011, "en-GB", false, {}); },
         {{"/3/search/tv", {{"language", "en-GB"}, {"query", "Game of Thrones"}, {"first_air_date_year", "2011"}}}}},
        {"an identifier is one segment",
         [](TMDBClient& client) {
             // The slashes, dots and question mark belong to the identifier. The log shows them
             // within the path, with the two real items still read as the query, so they travelled
             // escaped; a bare question mark would have begun the query.
             EXPECT_EQ(tmdbFailure([&] { (void)client.find("tt/../x?y", TMDBExternalSource::imdbID, "en", false, {}); }),
                       TMDBError::notFound("find/tt/../x?y"));
         },
         {{"/3/find/tt/../x?y", {{"language", "en"}, {"external_source", "imdb_id"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientHarness harness;
        c.call(*harness.client);
        EXPECT_EQ(sentRequests(harness.server), c.sent);
    }
}

// The picture list is an extra: when it fails by status, by shape or by not being JSON, the film
// still comes back with the pictures from its own answer.
TEST(TMDBClientEndpoints, WithoutAPictureListTheDetailKeepsItsOwnPictures) {
    const ScriptedAnswer cases[] = {
        {.status = 500},
        {.status = 404},
        {.status = 200, .body = R"({"posters": 5})"},
        {.status = 200, .body = "not json"},
    };
    for (const auto& answer : cases) {
        SCOPED_TRACE(answer.status);
        ClientHarness harness({.retryDelayScale = 0});
        harness.server.script("/3/movie/603/images", answer);
        // A 500 is tried again, and a queued answer serves one request, so it is queued three
        // times. A try that met the recorded list instead would bring in that list's pictures and
        // fail the check.
        if (answer.status == 500) {
            harness.server.script("/3/movie/603/images", answer);
            harness.server.script("/3/movie/603/images", answer);
        }
        const auto movie = harness.client->fetchMovie(603, "en-GB", false, {});
        EXPECT_EQ(movie.images, recorded<TMDBMovieDetail>("movie_603.json").images);
    }
}

// A stored answer cut short (what a crash can leave of an entry that was never
// synced) is asked for again, not decoded as a failure until it expires.
TEST(TMDBClientEndpoints, AStoredAnswerCutShortIsAskedForAgain) {
    ClientHarness harness;
    const auto first = harness.client->fetchMovie(603, "en-GB", false, {});
    const std::size_t sent = harness.sent();
    // Ten bytes less leave the 20-byte header whole and cut the JSON, so the entry still looks
    // fresh. Both entries of the film are cut, the detail and the picture list, which is why the
    // count doubles from 2 to 4.
    for (const auto& entry : std::filesystem::directory_iterator(harness.cache.responsesDirectory())) {
        std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) - 10);
    }
    EXPECT_EQ(harness.client->fetchMovie(603, "en-GB", false, {}), first);
    EXPECT_EQ(harness.sent(), 2 * sent);
    EXPECT_EQ(harness.client->fetchMovie(603, "en-GB", false, {}), first);
    EXPECT_EQ(harness.sent(), 2 * sent) << "the answers asked for again are stored whole";
}

// The lifetimes in the headers of the stored answers, in the order of their files' names.
std::vector<double> storedLifetimes(const TMDBCache& cache) {
    // File names are hashes, so the sorted order is fixed but does not tell which request came
    // first. The test expects equal lifetimes within a case and need not know.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(cache.responsesDirectory())) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<double> lifetimes;
    for (const auto& file : files) {
        const Bytes bytes = testing::readFile(file);
        std::uint64_t bits = 0;
        // Bytes 12 to 19 follow the 4 of the magic and the 8 of the fetch time. Each step moves
        // the earlier bytes up by eight bits, so byte 12 ends highest; at throws if the file is
        // too short.
        for (std::size_t i = 12; i < 20; ++i) bits = (bits << 8) | bytes.at(i);
        lifetimes.push_back(std::bit_cast<double>(bits));
    }
    return lifetimes;
}

// The status in the series answer decides the lifetime of its picture list as well: ended or
// Canceled gives both stableTTL, Returning Series or no status ongoingTTL. An answer that does not
// decode is still stored, with ongoingTTL, but ends the call before the picture list is asked for,
// hence one lifetime and not two.
TEST(TMDBClientEndpoints, SeriesAnswersAreKeptLongerOnceTheSeriesHasEnded) {
    const double week = TMDBCache::stableTTL;
    const double day = TMDBCache::ongoingTTL;
    const struct {
        const char* name;
        std::optional<std::string> seriesAnswer;
        std::vector<double> lifetimes;
        bool decodes;
    } cases[] = {
        {"ended", std::nullopt, {week, week}, true},
        {"cancelled", R"({"id": 1, "name": "S", "status": "Canceled"})", {week, week}, true},
        {"running", R"({"id": 1, "name": "S", "status": "Returning Series"})", {day, day}, true},
        {"no status", R"({"id": 1, "name": "S"})", {day, day}, true},
        {"not a series", R"({"id": "one"})", {day}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientHarness harness;
        if (c.seriesAnswer) harness.server.script("/3/tv/1399", ScriptedAnswer{.body = *c.seriesAnswer});
        if (c.decodes) {
            (void)harness.client->fetchSeries(1399, "en-GB", false, {});
        } else {
            EXPECT_EQ(tmdbFailure([&] { (void)harness.client->fetchSeries(1399, "en-GB", false, {}); }).kind(),
                      TMDBError::Kind::invalidResponse);
        }
        EXPECT_EQ(storedLifetimes(harness.cache), c.lifetimes);
    }

    // For seasons and stills the caller says whether the series has ended. The three files are the
    // season, its picture list and the stills.
    for (const bool ended : {true, false}) {
        SCOPED_TRACE(ended);
        ClientHarness harness;
        (void)harness.client->fetchSeason(1399, 1, "en-GB", ended, false, {});
        (void)harness.client->fetchEpisodeImages(1399, 1, 2, "en-GB", ended, false, {});
        EXPECT_EQ(storedLifetimes(harness.cache), std::vector<double>(3, ended ? week : day));
    }
}

// The first call stores the picture, and the next two, one without the leading slash, are served
// without a request. The size is part of what names a stored picture, so original is downloaded
// anew.
TEST(TMDBClientEndpoints, PicturesAreDownloadedOnceWithoutACredential) {
    ClientHarness harness;
    TMDBClient& client = *harness.client;
    const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    harness.server.addPicture("abc.jpg", jpeg);

    EXPECT_EQ(client.fetchImage("/abc.jpg", "w185", {}), jpeg);
    EXPECT_EQ(client.fetchImage("/abc.jpg", "w185", {}), jpeg);
    EXPECT_EQ(client.fetchImage("abc.jpg", "w185", {}), jpeg);
    ASSERT_EQ(harness.sent(), 1U);
    const auto request = harness.server.requests().at(0);
    EXPECT_EQ(request.path, "/t/p/w185/abc.jpg");
    EXPECT_TRUE(request.query.empty());
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    // Another size is another picture.
    EXPECT_EQ(client.fetchImage("/abc.jpg", "original", {}), jpeg);
    EXPECT_EQ(harness.sent(), 2U);

    // Empty paths and paths with a . or .. segment are turned down before a request is made, as
    // the unchanged count shows, with the same error as a missing picture.
    for (const char* empty : {"", "/", "/..", "/a/./b.jpg"}) {
        EXPECT_EQ(tmdbFailure([&] { (void)client.fetchImage(empty, "w185", {}); }),
                  TMDBError::notFound("Image not found."));
    }
    EXPECT_EQ(harness.sent(), 2U);

    // A token is not sent to the picture service either.
    client.setKey(TMDBKey::parse("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln"), false);
    harness.server.addPicture("token.jpg", jpeg);
    EXPECT_EQ(client.fetchImage("/token.jpg", "w500", {}), jpeg);
    EXPECT_EQ(harness.server.requests().at(2).header("Authorization"), std::nullopt);
}

// A 404 is remembered, so the second call fails without a request. clearCache must forget it too,
// or the picture added afterwards would stay missing.
TEST(TMDBClientEndpoints, AMissingPictureIsRememberedUntilTheCacheIsCleared) {
    ClientHarness harness;
    TMDBClient& client = *harness.client;
    const auto missing = [&] { return tmdbFailure([&] { (void)client.fetchImage("/gone.jpg", "w185", {}); }); };
    EXPECT_EQ(missing(), TMDBError::notFound("Image not found."));
    EXPECT_EQ(harness.sent(), 1U);
    EXPECT_EQ(missing(), TMDBError::notFound("Image not found."));
    EXPECT_EQ(harness.sent(), 1U);
    client.clearCache();
    harness.server.addPicture("gone.jpg", Bytes{1, 2, 3});
    EXPECT_EQ(client.fetchImage("/gone.jpg", "w185", {}), (Bytes{1, 2, 3}));
    EXPECT_EQ(harness.sent(), 2U);

    // 401 from the picture service is the personal kind whatever the key.
    ClientHarness builtIn({.isBuiltInKey = true});
    // The harness has a built-in key, yet the error says false: no key goes with a picture
    // request, so its 401 tells nothing about the key.
    builtIn.server.script("/t/p/w185/refused.jpg", ScriptedAnswer{.status = 401});
    EXPECT_EQ(tmdbFailure([&] { (void)builtIn.client->fetchImage("/refused.jpg", "w185", {}); }),
              TMDBError::unauthorized(false));
}

// The held answer keeps the first download open while the second call arrives. The outcome is a
// variant, so a thrown error comes back from the thread as a value that can be compared.
TEST(TMDBClientEndpoints, TwoCallsForOnePictureShareTheDownload) {
    const struct {
        const char* name;
        int status;
    } cases[] = {{"found", 200}, {"missing", 404}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientHarness harness;
        TMDBClient& client = *harness.client;
        harness.server.script("/t/p/w185/shared.jpg",
                              ScriptedAnswer{.status = c.status, .body = "jpeg", .holdUntilReleased = true});
        const auto fetch = [&] {
            return testing::onThread([&client]() -> std::variant<Bytes, TMDBError> {
                try {
                    return client.fetchImage("/shared.jpg", "w185", {});
                } catch (const TMDBError& error) {
                    return error;
                }
            });
        };
        auto first = fetch();
        ASSERT_TRUE(harness.server.waitForRequests(1));
        auto second = fetch();
        // Both calls must be waiting before the release. A second call that came later could be
        // served from what the first left behind, and the count of 1 would not prove sharing.
        ASSERT_TRUE(testing::callsWaiting(client, 2));
        harness.server.release();
        const auto firstOutcome = first.get();
        const auto secondOutcome = second.get();
        EXPECT_EQ(harness.sent(), 1U);
        if (c.status == 200) {
            EXPECT_EQ(firstOutcome, (std::variant<Bytes, TMDBError>(Bytes{'j', 'p', 'e', 'g'})));
            EXPECT_EQ(secondOutcome, firstOutcome);
        } else {
            // The caller that joined hears the download's own failure.
            EXPECT_EQ(firstOutcome, (std::variant<Bytes, TMDBError>(TMDBError::notFound("Image not found."))));
            EXPECT_EQ(secondOutcome, (std::variant<Bytes, TMDBError>(TMDBError::notFound("/t/p/w185/shared.jpg"))));
        }
    }
}

// The language is the part before - or _, with spaces around the tag dropped; en follows unless it
// is that language already, then null. Whole codes are compared: eng is not en, so eng-US gives
// eng,en,null. An empty tag leaves en,null.
TEST(TMDBClientEndpoints, ThePictureLanguageFilterAddsTextlessAndEnglishPictures) {
    const struct {
        const char* tag;
        const char* value;
    } cases[] = {{"en-US", "en,null"}, {"de-DE", "de,en,null"}, {"", "en,null"}, {" pt_BR ", "pt,en,null"},
                 {"eng-US", "eng,en,null"}};
    for (const auto& c : cases) EXPECT_EQ(TMDBClient::includeImageLanguageParam(c.tag), c.value) << c.tag;
}

} // namespace
} // namespace tessary

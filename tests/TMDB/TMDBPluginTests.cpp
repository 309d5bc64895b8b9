/*
 * Checks the plug-in on both sides: the values it hands back to a caller and the requests it
 * causes on the way. Some tests talk to a harness whose server can be scripted and logs each
 * request, others to recorded answers whose transport lists the API paths asked for. Most tests
 * call the plug-in first and look at the log afterwards, so the order of calls within a test is
 * part of what is checked. Credentials travel with each call, and a key given there can change the
 * state of the client underneath.
 */
#include "TMDB/FixtureTransport.hpp"
#include "TMDB/TMDBPlugin.hpp"
#include "TMDBClientHarness.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using testing::apiKeyText;
using testing::ClientHarness;
using testing::tmdbFailure;

// The same key the harness client starts with, so handing it to a call leaves the client's key as
// it was.
const SourceCredentials harnessKey{.apiKey = std::string(apiKeyText)};

// The closure owns the tags and returns a copy at each call, so the plug-in may ask for the
// languages as often as it likes.
TMDBPlugin::PreferredLanguages languages(std::vector<std::string> tags) {
    return [tags = std::move(tags)] { return tags; };
}

// The plug-in over the recorded answers of tests/data/tmdb, sent nowhere.
struct FixturePlugin {
    // Members are constructed in the order declared, and later ones take earlier ones: the cache
    // needs the folder, the client needs transport, cache and limiter, and the plug-in needs the
    // client. Moving one up would pass on an object that does not exist yet.
    testing::ScratchFolder scratch;
    FixtureTransport transport{TestData::path("tmdb"), false};
    TMDBCache cache{scratch / "cache"};
    // A thousand starts per second is far above what one test sends, so no test has to wait for
    // the window.
    TMDBRateLimiter limiter{4, 1000, 1.0};
    TMDBClient client{transport, cache, limiter, testing::apiKey(), false, true, 0};
    TMDBPlugin plugin{client, languages({"en-GB"})};
};

// Leaves out the key, which would otherwise have to be repeated in every expected list. The
// remaining items keep their order, so comparing the result checks the order of sending as well.
std::vector<WebAddress::QueryItem> itemsOf(const testing::LoggedRequest& request) {
    std::vector<WebAddress::QueryItem> items = request.query;
    std::erase_if(items, [](const auto& item) { return item.name == "api_key"; });
    return items;
}

TEST(TMDBPluginTests, DescribesItselfWithTheConfiguredWebSite) {
    ClientHarness harness;
    const TMDBPlugin plugin(*harness.client);
    EXPECT_EQ(plugin.id(), "tmdb");
    EXPECT_EQ(plugin.displayName(), "TMDB");
    EXPECT_EQ(plugin.role(), SourceRole::primary);
    // The raw value pins the whole set at once: adding or dropping any capability fails here.
    EXPECT_EQ(plugin.capabilities().rawValue, 447);
    EXPECT_FALSE(plugin.capabilities().contains(SourceCapabilities::discArt));
    EXPECT_EQ(plugin.attribution(),
              (SourceAttribution{.notice = "This product uses the TMDB API but is not endorsed or certified by TMDB.",
                                 .url = "https://www.themoviedb.org"}));
}

TEST(TMDBPluginTests, SearchesSendTheirItemsInOrderInThePreferredLanguage) {
    ClientHarness harness;
    // An empty list of languages is not an error; the requests below then carry en-GB.
    TMDBPlugin plugin(*harness.client, languages({}));
    const auto films = plugin.search({.title = "The Matrix", .year = 1999, .isFilm = true, .externalIDs = {}},
                                     harnessKey, {});
    ASSERT_EQ(films.size(), 2U);
    // The original title and the summary are copied from the result itself, so these two are left
    // out of the comparison while the other fields are checked.
    EXPECT_EQ(films[0], (SearchCandidate{.id = "603", .sourceID = "tmdb", .title = "The Matrix",
                                         .originalTitle = films[0].originalTitle, .year = 1999,
                                         .summary = films[0].summary, .isFilm = true, .externalIDs = {.tmdb = "603"}}));
    EXPECT_EQ(films[1].year, std::nullopt); // its release date is empty

    (void)tmdbFailure([&] { (void)plugin.search({.title = " Heat", .isFilm = true, .externalIDs = {}}, harnessKey, {}); });
    // Two tags are offered and only the first, fr-CA, shows up in the request.
    TMDBPlugin french(*harness.client, languages({"fr-CA", "en"}));
    const auto series = french.search({.title = "Game of Thrones", .year = 2011, .isFilm = false, .externalIDs = {}},
                                      harnessKey, {});

    const auto requests = harness.server.requests();
    // The search for " Heat" ends in an error but was still sent, which makes three requests. The
    // assertion also guards the indexing that follows.
    ASSERT_EQ(requests.size(), 3U);
    using Items = std::vector<WebAddress::QueryItem>;
    EXPECT_EQ(itemsOf(requests[0]), (Items{{"language", "en-GB"}, {"query", "The Matrix"}, {"year", "1999"}}));
    // The leading space reaches the server untrimmed, and without a year in the query the year
    // item is left out instead of being sent empty.
    EXPECT_EQ(itemsOf(requests[1]), (Items{{"language", "en-GB"}, {"query", " Heat"}}));
    EXPECT_EQ(requests[2].path, "/3/search/tv");
    // For a series the year goes out under another name, first_air_date_year, while a film uses
    // year.
    EXPECT_EQ(itemsOf(requests[2]),
              (Items{{"language", "fr-CA"}, {"query", "Game of Thrones"}, {"first_air_date_year", "2011"}}));
    ASSERT_EQ(series.size(), 1U);
    EXPECT_FALSE(series[0].isFilm);
    EXPECT_EQ(series[0].externalIDs, (ExternalIDs{.tmdb = "1399"}));
}

TEST(TMDBPluginTests, FilmDetailsReadASignedIDAndFillNewMetadata) {
    FixturePlugin fixture;
    const auto candidate = [](std::string id) {
        return SearchCandidate{.id = std::move(id), .sourceID = "tmdb", .title = "The Matrix", .isFilm = true,
                               .externalIDs = {}};
    };
    // "+603" is read as 603, as the recorded path movie/603 shows. Season 4 and episode 5 are
    // passed along with a film and have no effect: no path below mentions them.
    const MediaMetadata film = fixture.plugin.fetchDetails(candidate("+603"), 4, 5, "en-GB", harnessKey, {});
    EXPECT_EQ(film.kind, MediaKind::film());
    EXPECT_EQ(film.item.title, "The Matrix");
    EXPECT_EQ(film.externalIDs.imdb, "tt0133093");
    ASSERT_TRUE(film.collection);
    EXPECT_EQ(film.collection->title, "The Matrix Collection");
    EXPECT_TRUE(film.collection->summary && film.collection->totalParts);
    // The collection can only be asked for after the film, because its number 2344 is not in the
    // candidate. Each of the two is followed by its own images.
    EXPECT_EQ(fixture.transport.recordedAPIPaths(),
              (std::vector<std::string>{"movie/603", "movie/603/images", "collection/2344", "collection/2344/images"}));

    // Clears the four paths above, so that the check for an empty list at the end speaks of the
    // refused ID alone.
    fixture.transport.resetRecordedRequests();
    const TMDBError invalid = tmdbFailure(
        [&] { (void)fixture.plugin.fetchDetails(candidate("movie/603"), {}, {}, "en-GB", harnessKey, {}); });
    EXPECT_EQ(invalid, TMDBError::notFound("Invalid TMDB ID movie/603"));
    EXPECT_EQ(invalid.errorDescription(), "Invalid TMDB ID movie/603");
    // In turn: nothing at all, a space inside, two signs, a trailing letter, and a number too
    // large for 64 bits. The whole text has to be one number; a valid beginning such as the 603 of
    // "603x" is not enough.
    for (const auto* id : {"", "6 03", "+-603", "603x", "99999999999999999999"}) {
        EXPECT_EQ(TMDBPlugin::numericID(id), std::nullopt) << id;
    }
    // A minus sign is accepted too. The function judges the form of the number, not whether such
    // an ID can exist.
    EXPECT_EQ(TMDBPlugin::numericID("-7"), -7);
    // The malformed ID was turned down before any request was made.
    EXPECT_TRUE(fixture.transport.recordedAPIPaths().empty());
}

TEST(TMDBPluginTests, EpisodeDetailsDefaultToTheFirstEpisodeAndNameAMissingOne) {
    FixturePlugin fixture;
    const SearchCandidate thrones{.id = "1399", .sourceID = "tmdb", .title = "Game of Thrones", .isFilm = false,
                                  .externalIDs = {}};
    // With neither season nor episode given, both fall back to 1.
    const MediaMetadata first = fixture.plugin.fetchDetails(thrones, std::nullopt, std::nullopt, "en-GB", {}, {});
    EXPECT_EQ(first.kind, MediaKind::episode());
    EXPECT_EQ(first.item.title, "Winter Is Coming");
    EXPECT_EQ(first.item.episodeNumber, 1);
    ASSERT_TRUE(first.season && first.collection);
    EXPECT_EQ(first.season->number, 1);
    EXPECT_EQ(first.collection->title, "Game of Thrones");
    // No path names an episode: its title and number are taken from the answers already fetched
    // for the series and the season.
    EXPECT_EQ(fixture.transport.recordedAPIPaths(),
              (std::vector<std::string>{"tv/1399", "tv/1399/images", "tv/1399/season/1", "tv/1399/season/1/images"}));

    EXPECT_EQ(fixture.plugin.fetchDetails(thrones, 1, 2, "en-GB", {}, {}).item.title, "The Kingsroad");
    // Season 1 was found above, so it is the episode that is missing here, and the message names
    // season, episode and series.
    const TMDBError missing = tmdbFailure([&] { (void)fixture.plugin.fetchDetails(thrones, 1, 9, "en-GB", {}, {}); });
    EXPECT_EQ(missing.errorDescription(), "TMDB doesn't have Season 1 episode 9 of Game of Thrones.");
}

TEST(TMDBPluginTests, AFailingCollectionLeavesTheFilmWithoutIt) {
    ClientHarness harness;
    TMDBPlugin plugin(*harness.client);
    // Several failing answers are scripted for the same path, so that a repeated request for the
    // collection meets a 500 as well.
    for (int attempt = 0; attempt < 3; ++attempt) harness.server.script("/3/collection/2344", {.status = 500});
    const MediaMetadata film = plugin.fetchDetails(
        {.id = "603", .sourceID = "tmdb", .title = "The Matrix", .isFilm = true, .externalIDs = {}}, {}, {}, "en-GB",
        harnessKey, {});
    EXPECT_EQ(film.item.title, "The Matrix");
    // The film's own reference names its collection; the collection's details are missing.
    ASSERT_TRUE(film.collection);
    EXPECT_EQ(film.collection->title, "The Matrix Collection");
    EXPECT_EQ(film.collection->summary, std::nullopt);
    EXPECT_EQ(film.collection->totalParts, std::nullopt);
    // The collection is the last thing asked for: once its details have failed, its images are not
    // requested.
    EXPECT_EQ(harness.server.requests().back().path, "/3/collection/2344");
}

TEST(TMDBPluginTests, FilmArtworkIsRankedPerListWithLandscapesMadeOfTheBackgrounds) {
    ClientHarness harness;
    TMDBPlugin plugin(*harness.client);
    // No posters, so the film's own poster path stands in; three logos of which only the PNG is kept.
    harness.server.script("/3/movie/603/images",
                          {.body = R"({"posters":[],"backdrops":[)"
                                   R"({"file_path":"/b1.jpg","width":1920,"height":1080,"vote_average":5,"vote_count":2},)"
                                   R"({"file_path":"/b2.jpg","width":1000,"height":1000}],)"
                                   R"("logos":[{"file_path":"/l1.svg","width":900,"height":200},)"
                                   R"({"file_path":"/l2.png","width":900,"height":200},)"
                                   R"({"file_path":"/l3.jpg","width":900,"height":200}]})"});
    const auto candidates = plugin.fetchArtworkCandidates(ArtworkTarget::film("603"), "en-GB", harnessKey, {});
    std::vector<std::pair<ArtworkSlotKind, std::string>> slotsAndIDs;
    for (const auto& candidate : candidates) slotsAndIDs.emplace_back(candidate.slot, candidate.id);
    // Slot and ID are compared in order, so this pins the sequence of the slots too. The landscape
    // entry keeps the fanart ID of the backdrop it is made from, and the square /b2.jpg turns up
    // in neither slot.
    EXPECT_EQ(slotsAndIDs, (std::vector<std::pair<ArtworkSlotKind, std::string>>{
                               {ArtworkSlotKind::poster, "tmdb:poster:/fxPosterMain.jpg"},
                               {ArtworkSlotKind::fanart, "tmdb:fanart:/b1.jpg"},
                               {ArtworkSlotKind::landscape, "tmdb:fanart:/b1.jpg"},
                               {ArtworkSlotKind::clearlogo, "tmdb:clearlogo:/l2.png"},
                           }));
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0].width, 1000);
    EXPECT_EQ(candidates[0].height, 1500);
    EXPECT_EQ(candidates[1].imageURL, candidates[2].imageURL);
}

TEST(TMDBPluginTests, SeasonAndEpisodeArtworkAndIDsMadeOfLetters) {
    ClientHarness harness;
    TMDBPlugin plugin(*harness.client);
    // Unlike fetchDetails, which throws for an ID that is no number, the artwork call answers with
    // an empty list and sends nothing.
    EXPECT_TRUE(plugin.fetchArtworkCandidates(ArtworkTarget::film("abc"), "en-GB", harnessKey, {}).empty());
    EXPECT_TRUE(plugin.fetchArtworkCandidates(ArtworkTarget::episode("tv", 1, 2), "en-GB", harnessKey, {}).empty());
    EXPECT_EQ(harness.sent(), 0U);

    for (const auto& candidate : plugin.fetchArtworkCandidates(ArtworkTarget::season("1399", 1), "en-GB", harnessKey, {})) {
        EXPECT_EQ(candidate.slot, ArtworkSlotKind::poster);
    }
    const auto stills =
        plugin.fetchArtworkCandidates(ArtworkTarget::episode("1399", 1, 2), "en-GB", harnessKey, {});
    ASSERT_FALSE(stills.empty());
    for (const auto& still : stills) {
        // Stills have no slot of their own: they are offered as landscapes, and only the ID prefix
        // tells them apart.
        EXPECT_EQ(still.slot, ArtworkSlotKind::landscape);
        EXPECT_TRUE(still.id.starts_with("tmdb:still:")) << still.id;
    }
    const auto requests = harness.server.requests();
    ASSERT_GE(requests.size(), 2U);
    EXPECT_EQ(requests.back().path, "/3/tv/1399/season/1/episode/2/images");
    // Once the key is taken out nothing is left, so the stills are asked for without a language.
    EXPECT_TRUE(itemsOf(requests.back()).empty());
}

TEST(TMDBPluginTests, KeysAreAdoptedForEveryLaterRequestButNeverByValidation) {
    ClientHarness harness;
    TMDBPlugin plugin(*harness.client);
    const SourceCredentials pinOnly{.subscriberPIN = "1234"};
    // Validation needs a key in the credentials themselves. It does not fall back to the client's
    // key, as the search with the same PIN does further down.
    EXPECT_EQ(tmdbFailure([&] { plugin.validateCredentials(pinOnly, {}); }), TMDBError::noKeyConfigured());
    EXPECT_EQ(tmdbFailure([&] { plugin.validateCredentials({.apiKey = "not a key"}, {}); }),
              TMDBError::invalidKeyFormat());
    // Well formed, so it passes the check of the format that stops "not a key", and is then
    // refused as unauthorized.
    const std::string otherKey = "fedcba9876543210fedcba9876543210";
    EXPECT_EQ(tmdbFailure([&] { plugin.validateCredentials({.apiKey = otherKey}, {}); }),
              TMDBError::unauthorized(false));
    plugin.validateCredentials(harnessKey, {});

    // A PIN alone: the search goes out with the client's current key.
    (void)plugin.search({.title = "The Matrix", .year = 1999, .isFilm = true, .externalIDs = {}}, pinOnly, {});
    EXPECT_EQ(harness.server.requests().back().queryValue("api_key"), apiKeyText);
    // Another key is adopted for this request and every later one of the client.
    (void)tmdbFailure([&] {
        (void)plugin.search({.title = "The Matrix", .year = 1998, .isFilm = true, .externalIDs = {}},
                            {.apiKey = otherKey}, {});
    });
    // The search fails, yet its key stays adopted: adoption does not depend on the request
    // succeeding.
    EXPECT_EQ(harness.server.requests().back().queryValue("api_key"), otherKey);
    (void)tmdbFailure([&] { (void)harness.client->fetchMovie(604, "en-GB", false, {}); });
    // This call goes to the client directly and passes no credentials, which shows that the
    // adopted key lives in the client and not in the plug-in.
    EXPECT_EQ(harness.server.requests().back().queryValue("api_key"), otherKey);
}

} // namespace
} // namespace tessary

/*
 * Exercises applyManualEpisodeMatch, the call that ties one file to an episode picked by hand,
 * against scripted TMDB answers. A test fills a BatchHarness with series 77 and its seasons,
 * writes a video under the show's folder, turns it into a LookupFileInput through the name parser,
 * and checks the returned metadata, match info and candidates. The harness's request log matters
 * as much as the result, since several tests prove that a season or picture was not fetched, or
 * was fetched once. The last test runs a whole batch first and feeds one of its suggestions into
 * the same call.
 */
#include "Artwork/LocalArtworkFinder.hpp"
#include "BatchHarness.hpp"
#include "LookupTestSupport.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBError.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace tessary::testing;

// The sizes matter to the tests: season 1 stops at episode 10 and season 2 at 3, so S1 E11 is
// missing while S2 E3 can be chosen.
void showWithSeasons(BatchHarness& h) {
    h.show(show);
    h.season(77, 1, numbered(10));
    h.season(77, 2, numbered(3));
    // The batch test's file named S01E13 - Christmas Special ends up at this entry, season 0
    // episode 2, since season 1 has no episode 13.
    h.season(77, 0, {{2, "Christmas Special"}});
}

// Fixes the series, language and region, so that a test varies only the place, the file and
// whether pictures are downloaded. The default of false keeps downloads out of tests that don't
// ask for them.
LookupFileResult manual(BatchHarness& h, std::int64_t season, std::int64_t episode, const LookupFileInput& input,
                        bool fetchArtworkBytes = false) {
    return h.matcher.applyManualEpisodeMatch(77, season, episode, input, "en-US", "US", fetchArtworkBytes);
}

// Writes the file to the scratch folder, so it exists on disk, unlike the made-up paths that
// queued also accepts. Whatever the name says, the file lies in a Season 1 folder below one that
// carries the series ID.
std::filesystem::path videoOfShow(BatchHarness& h, const std::string& name) {
    return h.scratch.write("TV/Show {tmdb-77}/Season 1/" + name);
}

// For tests that take the name parse as it is; those that change the metadata first start from
// videoOfShow.
LookupFileInput fileOfShow(BatchHarness& h, const std::string& name) { return queued(videoOfShow(h, name)); }

// Keeps the candidates' order, so comparing the result with a list checks order and count too.
std::vector<std::string> ids(const std::vector<ArtworkCandidate>& candidates) {
    std::vector<std::string> all;
    for (const auto& candidate : candidates) all.push_back(candidate.id);
    return all;
}

// A season that answers but doesn't list the episode must give notFound with exactly this sentence
// as payload, where season 0 is called Specials and not Season 0.
TEST(ManualEpisodeMatch, EpisodeTheSeasonLacksThrowsTheBatchSentence) {
    BatchHarness h;
    showWithSeasons(h);
    // This answer has no episode list at all, which has to count as a season without the episode,
    // not as an unreadable reply.
    h.answer("tv/77/season/4", R"({"season_number":4,"name":"Season 4"})");
    const struct {
        std::int64_t season, episode;
        std::string sentence;
    } rows[] = {{1, 11, "TMDB doesn't have Season 1 episode 11 of Show."},
                {0, 9, "TMDB doesn't have Specials episode 9 of Show."},
                {4, 1, "TMDB doesn't have Season 4 episode 1 of Show."}};
    const auto input = fileOfShow(h, "Show - S01E05.mkv");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        try {
            (void)manual(h, row.season, row.episode, input, true);
            // Without this a call that returned normally would pass unnoticed. FAIL also leaves
            // the test, so the later rows are not tried.
            FAIL() << "matched";
        } catch (const TMDBError& error) {
            EXPECT_EQ(error.kind(), TMDBError::Kind::notFound);
            EXPECT_EQ(error.payload(), row.sentence);
        }
    }
    // Each row asked for picture bytes, so the empty log shows that the episode is checked before
    // any download starts.
    EXPECT_TRUE(h.pictureRequests().empty());
}

// Series 88 is unknown to the harness, and series 77 has no season 9, so one pair fails on the
// series and the other on the season. Just the kind is checked, because the text is the client's
// and not the sentence of the test above.
TEST(ManualEpisodeMatch, SeasonOrSeriesTMDBLacksIsThrownAsTheClientGaveIt) {
    BatchHarness h;
    showWithSeasons(h);
    for (const auto& [series, season] : {std::pair{88, 1}, std::pair{77, 9}}) {
        try {
            (void)h.matcher.applyManualEpisodeMatch(series, season, 1, fileOfShow(h, "Show - S01E05.mkv"), "en-US",
                                                    "US", true);
            FAIL() << "matched";
        } catch (const TMDBError& error) {
            EXPECT_EQ(error.kind(), TMDBError::Kind::notFound);
        }
    }
}

// The file keeps the season and episode its name gives, with that season's
// data when it can be had; everything else is the chosen episode's.
TEST(ManualEpisodeMatch, FileKeepsItsOwnPlace) {
    // Poster of season 1, the season in the file's name. It stays the expected one even when an
    // episode of season 2 is chosen.
    const auto season1Poster = std::string("tmdb:poster:/pp77_1.jpg");
    struct Row {
        std::string name;
        std::int64_t season, episode;
        bool season1Fails;
        std::optional<std::string> earlierSeasonTitle; // none: no season level before
        std::string expectedSeasonTitle;
        std::vector<std::string> expectedSeasonPosters;
        std::size_t season1Requests, season2Requests;
    };
    // In the second row the file says S01E05 and S2 E1 is chosen: season 2 is read once for the
    // episode and season 1 once for the season level. In the first row a single request for season
    // 1 serves both. When season 1 fails, the title falls back to the earlier season level, then
    // to the name in namedSeasons, and no season posters are offered.
    const std::vector<Row> rows{
        {"same season", 1, 6, false, std::nullopt, "Season 1", {season1Poster}, 1, 0},
        {"another season", 2, 1, false, std::nullopt, "Season 1", {season1Poster}, 1, 1},
        {"another season, its own failing, earlier level", 2, 1, true, "First Run", "First Run", {}, 1, 1},
        {"another season, its own failing, named season", 2, 1, true, std::nullopt, "Book One", {}, 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchHarness h;
        showWithSeasons(h);
        // The rows with this answer still count one request for season 1: a 400 must neither be
        // retried nor make the whole match fail, as the season is only the file's own and not the
        // chosen one.
        if (row.season1Fails) h.always("1", ScriptedAnswer{.status = 400});
        const auto video = videoOfShow(h, "Show - S01E05.mkv");
        auto metadata = PlexNameParser::parse(video);
        metadata.item.title = "Saved Title";
        // Set in every row, so the first two also show that TMDB's season title wins over this
        // name, and the third that an earlier season title does.
        metadata.collection->namedSeasons = {{1, "Book One"}};
        if (row.earlierSeasonTitle) {
            metadata.season->title = *row.earlierSeasonTitle;
        } else {
            // The name parse leaves a season level, which the other branch writes into; it is
            // dropped here to stand for a file that had none.
            metadata.season.reset();
        }
        // Built by hand because queuedWith takes no savedFields. Marking the title as saved lets
        // the test show that a manual choice still overwrites it.
        const LookupFileInput input{.id = UUID::random(), .url = video, .metadata = metadata,
                                    .savedFields = {MetadataFieldKey::title}};

        const auto result = manual(h, row.season, row.episode, input);
        const auto& info = matchInfo(result);
        EXPECT_EQ(info.method, MatchMethod::manual);
        EXPECT_EQ(info.seasonNumber, row.season);
        EXPECT_EQ(info.episodeNumber, row.episode);
        EXPECT_EQ(info.episodeTMDBID, episodeID(77, row.season, row.episode));
        EXPECT_EQ(info.episodeTitle, fmt::format("Episode {}", row.episode));
        // The match info above reports the chosen place, while the metadata keeps the file's own.
        // For S2 E1 chosen, the info says season 2 episode 1 and the item stays episode 5 of
        // season 1, under the title of the chosen episode.
        const auto& after = result.metadata;
        EXPECT_EQ(after.item.title, fmt::format("Episode {}", row.episode)); // saved values give way
        EXPECT_EQ(after.item.episodeNumber, 5);
        ASSERT_TRUE(after.season);
        EXPECT_EQ(after.season->number, 1);
        EXPECT_EQ(after.season->title, row.expectedSeasonTitle);
        // at throws if the slot is absent, so the failing rows too need a poster entry, with an
        // empty list in it.
        EXPECT_EQ(ids(result.artworkCandidates.seasonCandidates.at(ArtworkSlotKind::poster)),
                  row.expectedSeasonPosters);
        EXPECT_EQ(h.count("tv/77/season/1"), row.season1Requests);
        EXPECT_EQ(h.count("tv/77/season/2"), row.season2Requests);
    }
}

// A file named without a place, or at the chosen one, takes the chosen numbers.
TEST(ManualEpisodeMatch, FileWithoutAnotherPlaceTakesTheChosenOne) {
    BatchHarness h;
    showWithSeasons(h);
    // Both files lie in a Season 1 folder, yet the result must be season 2 episode 3. A season
    // folder alone is therefore no place of its own that could hold against the chosen one.
    for (const std::string name : {"Show Special.mkv", "Show - S02E03.mkv"}) {
        SCOPED_TRACE(name);
        const auto result = manual(h, 2, 3, fileOfShow(h, name));
        EXPECT_EQ(result.metadata.season->number, 2);
        EXPECT_EQ(result.metadata.item.episodeNumber, 3);
    }
    EXPECT_EQ(h.count("tv/77/season/1"), 0U);
}

// Pictures of an earlier match go by the levels it changed; a former film's
// are no series' either.
TEST(ManualEpisodeMatch, EarlierPicturesCleared) {
    struct Row {
        std::string name;
        MediaKind kind;
        std::optional<std::string> seriesID, itemID;
        bool posterKept, stillKept;
    };
    const auto sameEpisode = std::to_string(episodeID(77, 1, 5));
    // The poster goes by the series and the landscape still by the episode. In the third row the
    // series is 77 but 770199 is another episode, so the poster stays and the still goes. In the
    // last row the episode ID is the same, yet the other series clears both.
    const std::vector<Row> rows{
        {"former film", MediaKind::film(), std::nullopt, "603", false, false},
        {"same series and episode", MediaKind::episode(), "77", sameEpisode, true, true},
        {"same series, another episode", MediaKind::episode(), "77", "770199", true, false},
        {"another series", MediaKind::episode(), "tv/88", sameEpisode, false, false},
    };
    // One harness serves all rows, so the empty picture log at the end speaks for each of them.
    BatchHarness h;
    showWithSeasons(h);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto video = videoOfShow(h, "Show - S01E05.mkv");
        auto metadata = PlexNameParser::parse(video);
        metadata.kind = row.kind;
        if (row.seriesID) {
            metadata.collection->externalIDs.tmdb = row.seriesID;
        } else {
            metadata.collection.reset();
        }
        metadata.externalIDs.tmdb = row.itemID;
        metadata.artwork.poster = labelled("TMDB");
        // Must survive in every row, unlike the two pictures labelled TMDB, which stay or go with
        // the IDs.
        metadata.artwork.fanart = labelled("Mine");
        metadata.artwork.landscape = labelled("TMDB", 32, 18);
        // Picture bytes are not asked for, so a poster or still found afterwards is the earlier
        // one and not a fresh download that took its place.
        const auto result = manual(h, 1, 5, queuedWith(video, metadata));
        EXPECT_EQ(result.metadata.artwork.poster.has_value(), row.posterKept);
        EXPECT_EQ(result.metadata.artwork.landscape.has_value(), row.stillKept);
        EXPECT_TRUE(result.metadata.artwork.fanart);
        EXPECT_EQ(result.metadata.kind, MediaKind::episode());
    }
    EXPECT_TRUE(h.pictureRequests().empty());
}

// The same input is matched twice on one harness. Without bytes the candidates are still listed
// but the landscape slot stays empty; with them the slots are filled.
TEST(ManualEpisodeMatch, PicturesOnlyWhenAsked) {
    BatchHarness h;
    showWithSeasons(h);
    const auto input = fileOfShow(h, "Show - S01E05.mkv");
    const auto still = fmt::format("st{}.jpg", episodeID(77, 1, 5));

    const auto without = manual(h, 1, 5, input, false);
    EXPECT_EQ(ids(without.artworkCandidates.filmOrEpisodeCandidates.at(ArtworkSlotKind::landscape)),
              std::vector<std::string>{"tmdb:landscape:/" + still});
    EXPECT_FALSE(without.metadata.artwork.landscape);
    EXPECT_TRUE(h.pictureRequests().empty());

    const auto with = manual(h, 1, 5, input, true);
    ASSERT_TRUE(with.metadata.artwork.landscape);
    EXPECT_EQ(with.metadata.artwork.landscape->width, 1280);
    ASSERT_TRUE(with.metadata.artwork.seasonArt && with.metadata.artwork.seasonArt->poster);
    EXPECT_TRUE(with.metadata.artwork.poster);
    auto asked = h.pictureRequests();
    // Sorting leaves the download order open, while comparing the whole list still shows that
    // nothing else was fetched and nothing twice.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"pp77_1.jpg", "sb77.jpg", "sp77.jpg", still}));
}

// A batch of films, episodes, an episode found among the Specials and extras
// over the live transport, every request answered by the server on 127.0.0.1;
// then the Specials suggestion confirmed by hand.
TEST(LookupEndToEnd, MixedBatchThenTheSeasonZeroSuggestionConfirmed) {
    BatchHarness h;
    showWithSeasons(h);
    h.film({.id = 11, .title = "Heat", .date = "1995-12-15"});
    const auto film = queued(h.scratch.write("Films/Heat {tmdb-11}/Heat {tmdb-11}.mkv"));
    const auto filmExtra = queued(h.scratch.write("Films/Heat {tmdb-11}/Featurettes/Making Of-featurette.mkv"));
    const auto episode = fileOfShow(h, "Show - S01E05.mkv");
    const auto inSpecials = fileOfShow(h, "Show - S01E13 - Christmas Special.mkv");
    const auto tvVideo = h.scratch.write("TV/Show {tmdb-77}/Season 1/Set Tour-behindthescenes.mkv");
    auto tvMetadata = PlexNameParser::parse(tvVideo);
    // The kind is set by hand to tie the extra to S1 E5, the place of the episode file in the same
    // batch, whose title and still its result should then show.
    tvMetadata.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::behindTheScenes,
                                       ParentRef{.title = "", .seasonNumber = 1, .episodeNumber = 5});
    const auto tvExtra = queuedWith(tvVideo, tvMetadata);

    // Results come back in the order of the inputs, and the indexes below rely on that. The TV
    // extra stands before its episode, so its parent has to be found whatever the order.
    const auto results = h.run({tvExtra, film, inSpecials, filmExtra, episode});
    ASSERT_EQ(results.size(), 5U);
    EXPECT_EQ(results[0].status.asExtra()->parentTitle, "Episode 5");
    EXPECT_EQ(results[0].metadata.artwork.landscape, results[4].metadata.artwork.landscape);
    EXPECT_EQ(matchInfo(results[1]).tmdbID, 11);
    EXPECT_EQ(results[3].status.asExtra()->parentTMDBID, 11);
    EXPECT_EQ(matchInfo(results[4]).episodeTMDBID, episodeID(77, 1, 5));
    // An episode found under another season than the name gives is not matched outright but
    // offered for confirmation, with its place in the suggestion.
    const auto* suggestion = results[2].status.asCheckMatch();
    ASSERT_NE(suggestion, nullptr) << ::testing::PrintToString(results[2].status);

    LocalArtworkFinder finder(std::make_shared<LocalFileAccessGateway>());
    // Season and episode are optional in a suggestion, as a film has neither; dereferencing them
    // relies on this one being for an episode.
    const auto confirmed = h.matcher.applyManualEpisodeMatch(
        suggestion->suggestedTMDBID, *suggestion->suggestedSeasonNumber, *suggestion->suggestedEpisodeNumber, inSpecials,
        "en-US", "US", true, &finder);
    const auto& info = matchInfo(confirmed);
    EXPECT_EQ(info.seasonNumber, 0);
    EXPECT_EQ(info.episodeNumber, 2);
    EXPECT_EQ(confirmed.metadata.item.title, "Christmas Special");
    // The file stays S1 E13 although TMDB lists the episode as S0 E2: confirming the suggestion
    // changes the data, not the place in the file's name.
    EXPECT_EQ(confirmed.metadata.season->number, 1);
    EXPECT_EQ(confirmed.metadata.item.episodeNumber, 13);
    ASSERT_TRUE(confirmed.metadata.artwork.landscape);

    // The log holds what the lookups asked for, and nothing failed on the way.
    auto apis = h.apiRequests();
    // unique drops only neighbouring repeats, so the sort has to come first. How often a path was
    // asked for is left open.
    std::sort(apis.begin(), apis.end());
    apis.erase(std::unique(apis.begin(), apis.end()), apis.end());
    EXPECT_EQ(apis, (std::vector<std::string>{"movie/11", "movie/11/images", "tv/77", "tv/77/images",
                                              "tv/77/season/0", "tv/77/season/0/images", "tv/77/season/1",
                                              "tv/77/season/1/images"}));
    // Unlike the API paths, pictures are checked for presence alone: others may be fetched too,
    // but these four must be among them.
    const auto pictures = h.pictureRequests();
    for (const auto& name : {std::string("p11.jpg"), fmt::format("st{}.jpg", episodeID(77, 1, 5)),
                             fmt::format("st{}.jpg", episodeID(77, 0, 2)), std::string("sp77.jpg")}) {
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), name), pictures.end()) << name;
    }
}

} // namespace
} // namespace tessary

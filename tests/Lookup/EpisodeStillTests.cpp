/*
 * Checks how the still picture of a TV episode is chosen and then placed in a file's metadata,
 * with a scripted harness answering in place of TMDB. A test first tells the harness which
 * pictures and which list of stills to serve, builds an episode with or without a still path of
 * its own, and then runs the matcher. The results are judged twice: by the asset and candidates
 * that come back, and by the requests the harness counted, which show what was skipped or reused.
 * The last tests go one step further and apply the artwork to metadata, passing in a map of
 * resolved stills that outlives a single call.
 */
#include "PictureHarness.hpp"

#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace tessary::testing;
using Slot = ArtworkSlotKind;

// Has to agree with the numbers in Episode: series 1, season 1, episode 2. The harness takes this
// path bare when answering and counting, but firstRequest needs the "/3/" prefix put before it.
const std::string imagesPath = "tv/1/season/1/episode/2/images";

struct Episode {
    TMDBSeriesDetail series{.id = 1, .name = "Show", .status = "Ended"};
    TMDBSeasonDetail season{.seasonNumber = 1};
    TMDBEpisodeDetail episode{.id = 77, .name = "Two", .episodeNumber = 2, .seasonNumber = 1};
};

Episode withStill(std::optional<std::string> path) {
    Episode episode;
    episode.episode.stillPath = std::move(path);
    return episode;
}

// Builds the images answer. Doubled braces are fmt's way to write a literal brace, and an empty
// list gives {"id":77,"stills":[]}. Paths go in unescaped, so they must hold no quote or
// backslash. The sizes are what the answer reports and may differ on purpose from the picture the
// harness serves.
std::string stillsJSON(const std::vector<std::tuple<std::string, int, int>>& stills) {
    std::string json = R"({"id":77,"stills":[)";
    for (std::size_t i = 0; i < stills.size(); ++i) {
        const auto& [path, width, height] = stills[i];
        json += fmt::format(R"({}{{"file_path":"{}","width":{},"height":{}}})", i ? "," : "", path, width, height);
    }
    return json + "]}";
}

TMDBMatcherInternal::ResolvedEpisodeStill resolve(PictureHarness& harness, const Episode& episode) {
    return Matcher::resolveEpisodeStill(harness.matcher, episode.series, episode.season, episode.episode, "en-GB",
                                        false);
}

TEST(ResolveEpisodeStill, AGoodOwnStillNeedsNoImagesRequest) {
    // Both sizes are exactly 16:9 and above the limit for a good still, so nothing is cut and the
    // bytes can be compared with the source picture.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1920, 1080}, {1280, 720}}) {
        PictureHarness harness;
        harness.picture("own.jpg", width, height);
        const auto still = resolve(harness, withStill("/own.jpg"));
        ASSERT_TRUE(still.asset);
        EXPECT_EQ(still.asset->data, TestPictures::make(width, height, ".jpg"));
        EXPECT_EQ(still.asset->sourceLabel, "TMDB");
        ASSERT_EQ(still.candidates.size(), 1U);
        EXPECT_EQ(still.candidates[0].id, "tmdb:landscape:/own.jpg");
        EXPECT_EQ(still.candidates[0].width, width);
        EXPECT_EQ(still.candidates[0].height, height);
        EXPECT_EQ(harness.count(imagesPath), 0U);
    }
}

// A widescreen own still below 1067 × 600 is held while the images are searched
// for a larger one; one TMDB reports no larger is never downloaded.
TEST(ResolveEpisodeStill, ASmallOwnStillIsHeldUntilALargerOneComes) {
    {
        PictureHarness harness;
        // One pixel short of the 1067 that would make the still good enough, so the images are
        // asked for.
        harness.picture("own.jpg", 1066, 600);
        harness.answer(imagesPath, stillsJSON({}));
        const auto still = resolve(harness, withStill("/own.jpg"));
        ASSERT_TRUE(still.asset);
        // 1066 holds 66 whole units of 16, and 66 × 16 by 66 × 9 is 1056 × 594.
        EXPECT_EQ(still.asset->width, 1056); // held cut to exactly 16:9
        EXPECT_EQ(still.asset->height, 594);
        EXPECT_TRUE(still.candidates.empty()); // the answer had no stills
        EXPECT_EQ(harness.count(imagesPath), 1U);
        // The images request carries no language, although resolve passes "en-GB".
        EXPECT_FALSE(harness.firstRequest("/3/" + imagesPath)->queryValue("language"));
    }
    PictureHarness harness;
    harness.picture("own.jpg", 1000, 563);
    harness.picture("big.jpg", 1920, 1080);
    harness.picture("same.jpg", 1000, 562);
    // Only big.jpg is reported larger than the held 1000 × 563. The entry same.jpg is one row
    // smaller, and own.jpg is the held still itself, which must not be fetched a second time.
    harness.answer(imagesPath, stillsJSON({{"/same.jpg", 1000, 562}, {"/own.jpg", 1000, 563}, {"/big.jpg", 1920, 1080}}));
    const auto still = resolve(harness, withStill("/own.jpg"));
    ASSERT_TRUE(still.asset);
    EXPECT_EQ(still.asset->width, 1920);
    // Candidates list what the answer reported, whether or not a picture was downloaded.
    EXPECT_EQ(still.candidates.size(), 3U);
    EXPECT_EQ(harness.pictureRequests(), (std::vector<std::string>{"own.jpg", "big.jpg"}));
}

TEST(ResolveEpisodeStill, AnOwnStillThatIsNotWidescreenCountsOnlyBySize) {
    PictureHarness harness;
    harness.picture("own.jpg", 1024, 768); // no images answer: 404
    const auto still = resolve(harness, withStill("/own.jpg"));
    // 1024 × 768 is 4:3, so the still is not held as an asset even when the search brings nothing.
    // It remains a candidate with its measured size in place of the assumed one.
    EXPECT_FALSE(still.asset);
    ASSERT_EQ(still.candidates.size(), 1U);
    EXPECT_EQ(still.candidates[0].width, 1024);
    EXPECT_EQ(still.candidates[0].height, 768);

    PictureHarness none;
    const auto nothing = resolve(none, withStill(std::nullopt));
    EXPECT_FALSE(nothing.asset);
    EXPECT_TRUE(nothing.candidates.empty());
}

// An own still whose body is no picture counts as none: it is neither taken nor
// sized by the fallback candidate's assumed 1280 × 720.
TEST(ResolveEpisodeStill, AnUnreadableOwnStillIsNoStill) {
    PictureHarness harness;
    harness.pictureBytes("own.jpg", "<html>502 Bad Gateway</html>");
    harness.picture("other.jpg", 1280, 720);
    // The other still has just the size a fallback candidate assumes. If the unreadable still were
    // credited with 1280 × 720, this one would count as no larger and be passed over.
    harness.answer(imagesPath, stillsJSON({{"/other.jpg", 1280, 720}}));
    const auto still = resolve(harness, withStill("/own.jpg"));
    ASSERT_TRUE(still.asset);
    EXPECT_EQ(still.asset->data, TestPictures::make(1280, 720, ".jpg"));
    EXPECT_EQ(harness.count(imagesPath), 1U);
}

TEST(ResolveEpisodeStill, SearchSkipsMissingAndOffShapeStopsOnOtherFailures) {
    {
        PictureHarness harness;
        harness.picture("narrow.jpg", 1440, 1080); // reported widescreen, is not
        harness.picture("good.jpg", 1921, 1080);
        // Three stills, tried in turn: the first is not served and gives a 404, the second turns
        // out to be 4:3 once downloaded, and the third is taken. Reported sizes therefore choose
        // what to try, while the downloaded picture decides whether it is used.
        harness.answer(imagesPath, stillsJSON({{"/missing.jpg", 3840, 2160}, {"/narrow.jpg", 2560, 1440},
                                               {"/good.jpg", 1920, 1080}}));
        const auto still = resolve(harness, withStill(std::nullopt));
        ASSERT_TRUE(still.asset);
        EXPECT_EQ(still.asset->width, 1920); // cut from 1921
        EXPECT_EQ(still.asset->height, 1080);
    }
    PictureHarness harness;
    harness.picture("own.jpg", 640, 360);
    // Unlike a missing picture, status 429 (too many requests) ends the search. The held 640 × 360
    // still is returned, and good.jpg is never asked for although it would have fitted.
    harness.always("limited.jpg", ScriptedAnswer{.status = 429});
    harness.picture("good.jpg", 1920, 1080);
    harness.answer(imagesPath, stillsJSON({{"/limited.jpg", 3840, 2160}, {"/good.jpg", 1920, 1080}}));
    const auto still = resolve(harness, withStill("/own.jpg"));
    ASSERT_TRUE(still.asset);
    EXPECT_EQ(still.asset->width, 640);
    EXPECT_EQ(still.candidates.size(), 2U);
    const auto names = harness.pictureRequests();
    EXPECT_EQ(std::count(names.begin(), names.end(), "good.jpg"), 0);
}

TEST(MakeFallbackEpisodeStillCandidates, OneCandidateFromAUsablePath) {
    // The path is trimmed, and sizes of 0 are replaced by 1280 × 720. A missing path, a blank one
    // and a lone slash all give an empty list.
    const auto made = Matcher::makeFallbackEpisodeStillCandidates(" /abc.jpg ", 0, 0);
    ASSERT_EQ(made.size(), 1U);
    EXPECT_EQ(made[0].id, "tmdb:landscape:/abc.jpg");
    EXPECT_TRUE(made[0].imageURL.ends_with("/original/abc.jpg")) << made[0].imageURL;
    EXPECT_EQ(made[0].width, 1280);
    EXPECT_EQ(made[0].height, 720);
    for (const auto& path : std::vector<std::optional<std::string>>{std::nullopt, " \n", "/"}) {
        EXPECT_TRUE(Matcher::makeFallbackEpisodeStillCandidates(path, 0, 0).empty());
    }
}

// ---- The batch's episode artwork steps

TMDBMatcherInternal::EpisodeArtworkRequest request(const Episode& episode, bool fetchBytes) {
    // The season and episode numbers are given again beside the details and must match them, since
    // the images path and the key of the stills map are checked against the same values. No
    // clearing is asked for unless a test sets it.
    return {.series = episode.series,
            .season = episode.season,
            .episode = episode.episode,
            .seasonNumber = 1,
            .episodeNumber = 2,
            .clearing = {},
            .language = "en-GB",
            .fetchArtworkBytes = fetchBytes,
            .bypassCache = false};
}

TEST(ApplyEpisodeArtwork, OneStillResolutionForTwoFilesOfAnEpisode) {
    PictureHarness harness;
    // 800 × 450 is too small to settle the matter, so the images have to be searched and a
    // repeated search would show in the count.
    harness.picture("own.jpg", 800, 450);
    harness.picture("big.jpg", 1920, 1080);
    harness.picture("season.jpg", 100, 150);
    harness.answer(imagesPath, stillsJSON({{"/big.jpg", 1920, 1080}}));
    auto episode = withStill("/own.jpg");
    episode.season.posterPath = "/season.jpg";
    TMDBMatcherInternal::ResolvedStills stills;

    MediaMetadata first{.kind = MediaKind::episode()};
    MediaMetadata second{.kind = MediaKind::episode()};
    const auto bundle1 = Matcher::applyEpisodeArtwork(harness.matcher, request(episode, true), first, {}, stills);
    const auto bundle2 = Matcher::applyEpisodeArtwork(harness.matcher, request(episode, true), second, {}, stills);
    EXPECT_EQ(harness.count(imagesPath), 1U);
    EXPECT_EQ(stills.size(), 1U);
    // The key is series id, season number and episode number. The second call finds this entry and
    // takes both the picture and its candidates from it.
    EXPECT_TRUE(stills.contains("1#1#2"));
    ASSERT_TRUE(first.artwork.landscape);
    EXPECT_EQ(first.artwork.landscape->width, 1920);
    EXPECT_EQ(first.artwork.landscape, second.artwork.landscape);
    EXPECT_EQ(bundle1.filmOrEpisodeCandidates.at(Slot::landscape), bundle2.filmOrEpisodeCandidates.at(Slot::landscape));
    // Stills from the images answer have ids starting "tmdb:still:", while the candidate made from
    // the episode's own path starts "tmdb:landscape:".
    EXPECT_EQ(bundle1.filmOrEpisodeCandidates.at(Slot::landscape)[0].id, "tmdb:still:/big.jpg");
    // The season poster lands in its bundle only.
    ASSERT_TRUE(first.artwork.seasonArt && first.artwork.seasonArt->poster);
    EXPECT_FALSE(first.artwork.poster);
    // This counts slots, not pictures: the series has no artwork paths here, yet its three slots
    // are present.
    EXPECT_EQ(bundle1.seriesCandidates.size(), 3U);
    EXPECT_EQ(bundle1.seasonCandidates.size(), 1U);
}

TEST(ApplyEpisodeArtwork, WithoutBytesOnlyTheBundle) {
    PictureHarness harness;
    auto episode = withStill("/own.jpg");
    TMDBMatcherInternal::ResolvedStills stills;
    MediaMetadata metadata{.kind = MediaKind::episode()};
    metadata.artwork.landscape = labelled("TMDB");
    auto cleared = request(episode, false);
    cleared.clearing.episode = true;
    const auto bundle = Matcher::applyEpisodeArtwork(harness.matcher, cleared, metadata, {}, stills);
    // Clearing happens even when no bytes are fetched, so the old TMDB picture goes and nothing
    // replaces it.
    EXPECT_FALSE(metadata.artwork.landscape);
    EXPECT_FALSE(metadata.artwork.seriesArt);
    ASSERT_EQ(bundle.filmOrEpisodeCandidates.at(Slot::landscape).size(), 1U);
    EXPECT_EQ(bundle.filmOrEpisodeCandidates.at(Slot::landscape)[0].id, "tmdb:landscape:/own.jpg");
    // Nothing was resolved, so nothing is stored. An entry left here could be mistaken for a
    // finished search by a later call that does want the bytes.
    EXPECT_TRUE(stills.empty());
    EXPECT_TRUE(harness.server.requests().empty());
}

} // namespace
} // namespace tessary

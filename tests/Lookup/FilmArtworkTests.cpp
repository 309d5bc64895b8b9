/*
 * Checks the three steps that artwork goes through for films and episodes: clearing pictures from
 * an earlier online match, gathering candidates for each slot, and downloading them into the
 * metadata. Candidates travel in a bundle with separate maps for the film or episode, the series
 * and the season, and the populate functions read from it. Clearing and populating both take a set
 * of protected slots, which they must leave as they are. Where downloads matter, the harness
 * serves small pictures and records the requests, so a test can also prove that none was made.
 */
#include "PictureHarness.hpp"

#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace tessary::testing;
using Slot = ArtworkSlotKind;

// Takes width before height, while the initialiser below names height first, because designated
// initialisers must follow the order of declaration. Without a language the picture counts as
// having no text.
TMDBImageItem image(std::string path, std::int64_t width, std::int64_t height,
                    std::optional<std::string> language = std::nullopt) {
    return TMDBImageItem{.height = height, .width = width, .iso639_1 = std::move(language), .filePath = std::move(path)};
}

// Keeps the order of the list, so comparing the result checks the ranking as well as the contents.
std::vector<std::string> ids(const std::vector<ArtworkCandidate>& list) {
    std::vector<std::string> all;
    for (const auto& candidate : list) all.push_back(candidate.id);
    return all;
}

// Only an unprotected picture labelled exactly "TMDB" goes, in the slots a film
// match fills: the item's four and the folder bundles' matching ones.
TEST(ClearOnlineFilmArtwork, RemovesOnlyUnprotectedTMDBPictures) {
    struct Case {
        std::optional<std::string> label;
        bool removed;
    };
    for (const auto& [label, removed] : std::vector<Case>{{"TMDB", true}, {"tmdb", false}, {"Folder", false},
                                                          {std::nullopt, false}}) {
        SCOPED_TRACE(label.value_or("(none)"));
        MediaMetadata metadata{.kind = MediaKind::film()};
        metadata.artwork.poster = labelled("x");
        // Set after construction so that one row can have no label at all.
        metadata.artwork.poster->sourceLabel = label;
        TMDBMatcherInternal::clearOnlineFilmArtwork(metadata, {});
        EXPECT_EQ(metadata.artwork.poster.has_value(), !removed);
    }

    MediaMetadata metadata{.kind = MediaKind::film()};
    auto& art = metadata.artwork;
    art.poster = art.fanart = art.landscape = art.clearlogo = art.banner = art.square = labelled("TMDB");
    art.seriesArt = FolderArtworkBundle{.poster = labelled("TMDB"), .fanart = labelled("TMDB"),
                                        .banner = labelled("TMDB"), .clearlogo = labelled("TMDB")};
    art.seasonArt = FolderArtworkBundle{.poster = labelled("TMDB"), .fanart = labelled("TMDB")};
    // Protecting fanart keeps it at all three levels: the item, the series bundle and the season
    // bundle. Banner and square survive without protection, as a film match does not fill them.
    TMDBMatcherInternal::clearOnlineFilmArtwork(metadata, {Slot::fanart});
    EXPECT_FALSE(art.poster || art.landscape || art.clearlogo);
    EXPECT_TRUE(art.fanart && art.banner && art.square);
    EXPECT_FALSE(art.seriesArt->poster || art.seriesArt->clearlogo);
    EXPECT_TRUE(art.seriesArt->fanart && art.seriesArt->banner);
    EXPECT_FALSE(art.seasonArt->poster);
    EXPECT_TRUE(art.seasonArt->fanart);

    MediaMetadata bare{.kind = MediaKind::film()};
    bare.artwork.seasonArt = FolderArtworkBundle{.poster = labelled("TMDB")};
    TMDBMatcherInternal::clearOnlineFilmArtwork(bare, {});
    // Clearing creates no bundle that was not there, and one that loses its last picture stays
    // behind empty instead of being removed.
    EXPECT_FALSE(bare.artwork.seriesArt);
    EXPECT_EQ(bare.artwork.seasonArt, FolderArtworkBundle{});
}

TEST(BuildFilmArtworkBundle, FourSlotsWithLandscapeRankedOnItsOwn) {
    TMDBMovieDetail movie{.id = 603, .title = "The Matrix", .posterPath = "/poster.jpg", .backdropPath = "/b.jpg"};
    // With an image block present, the movie's own /poster.jpg and /b.jpg appear in none of the
    // lists.
    movie.images = TMDBImagesBlock{
        .backdrops = std::vector{image("/plain.jpg", 1920, 1080), image("/titled.jpg", 1920, 1080, "en")},
        .posters = std::vector{image("/p.jpg", 1000, 1500, "en")}};
    movie.originalLanguage = "en";
    const auto bundle = TMDBMatcherInternal::buildFilmArtworkBundle(movie, "en-US");
    const auto& lists = bundle.filmOrEpisodeCandidates;
    // All four slots have a key even when nothing was found, as the empty clearlogo list shows.
    ASSERT_EQ(lists.size(), 4U);
    EXPECT_EQ(ids(lists.at(Slot::poster)), std::vector<std::string>{"tmdb:poster:/p.jpg"});
    EXPECT_TRUE(lists.at(Slot::clearlogo).empty());
    // Backgrounds prefer no text; the landscape slot prefers the library language.
    EXPECT_EQ(ids(lists.at(Slot::fanart)), (std::vector<std::string>{"tmdb:fanart:/plain.jpg", "tmdb:fanart:/titled.jpg"}));
    // Both lists come from the same backdrops, so the ids still say "fanart"; only the order and
    // the slot of each candidate differ.
    EXPECT_EQ(ids(lists.at(Slot::landscape)),
              (std::vector<std::string>{"tmdb:fanart:/titled.jpg", "tmdb:fanart:/plain.jpg"}));
    for (const auto& candidate : lists.at(Slot::landscape)) EXPECT_EQ(candidate.slot, Slot::landscape);
    EXPECT_EQ(bundle.originalLanguage, "en");
    EXPECT_TRUE(bundle.seriesCandidates.empty() && bundle.seasonCandidates.empty());

    // Without an image block the answer's own paths stand in.
    const auto bare = TMDBMatcherInternal::buildFilmArtworkBundle(
        TMDBMovieDetail{.id = 1, .title = "Bare", .posterPath = "/only.jpg"}, "de-DE");
    EXPECT_EQ(ids(bare.filmOrEpisodeCandidates.at(Slot::poster)), std::vector<std::string>{"tmdb:poster:/only.jpg"});
    EXPECT_TRUE(bare.filmOrEpisodeCandidates.at(Slot::fanart).empty());
}

// A failed poster leaves the poster as it was and the other slots still run; a
// protected slot costs no request.
TEST(PopulateFilmArtwork, EachSlotOnItsOwn) {
    PictureHarness harness;
    // The connection is dropped with no answer, which stands for a failed download and not for a
    // missing picture.
    harness.always("poster.jpg", ScriptedAnswer{.closeWithoutReply = true});
    harness.picture("back.jpg", 160, 90);
    harness.picture("logo.png", 80, 31);
    LookupArtworkBundle bundle;
    // The sizes here are the reported ones; the harness serves much smaller pictures, such as 160
    // × 90 for a reported 1920 × 1080. Fanart and landscape name the same file on purpose.
    bundle.filmOrEpisodeCandidates = {
        {Slot::poster, {candidate(Slot::poster, "poster.jpg", 1000, 1500)}},
        {Slot::fanart, {candidate(Slot::fanart, "back.jpg", 1920, 1080)}},
        {Slot::landscape, {candidate(Slot::landscape, "back.jpg", 1920, 1080)}},
        {Slot::clearlogo, {candidate(Slot::clearlogo, "logo.png", 800, 310)}},
    };
    MediaMetadata metadata{.kind = MediaKind::film()};
    const auto oldPoster = labelled("Local");
    metadata.artwork.poster = oldPoster;
    // What protects this picture is the set passed to populateFilmArtwork, not its label.
    metadata.artwork.landscape = labelled("Mine");
    const auto protectedLandscape = metadata.artwork.landscape;

    TMDBMatcherInternal::populateFilmArtwork(harness.matcher, bundle, metadata, {Slot::landscape});
    EXPECT_EQ(metadata.artwork.poster, oldPoster);
    ASSERT_TRUE(metadata.artwork.fanart);
    EXPECT_EQ(metadata.artwork.fanart->sourceLabel, "TMDB");
    EXPECT_EQ(metadata.artwork.landscape, protectedLandscape);
    ASSERT_TRUE(metadata.artwork.clearlogo);
    EXPECT_EQ(metadata.artwork.clearlogo->mimeType, "image/png");
    const auto names = harness.pictureRequests();
    // The single request belongs to fanart. The protected landscape slot offers the same picture
    // and adds no second one.
    EXPECT_EQ(std::count(names.begin(), names.end(), "back.jpg"), 1);

    // A bundle without a poster key leaves the slot alone without a request.
    PictureHarness quiet;
    MediaMetadata untouched{.kind = MediaKind::film()};
    untouched.artwork.poster = oldPoster;
    TMDBMatcherInternal::populateFilmArtwork(quiet.matcher, LookupArtworkBundle{}, untouched, {});
    EXPECT_EQ(untouched.artwork.poster, oldPoster);
    EXPECT_TRUE(quiet.server.requests().empty());
}

// ---- Episodes

TEST(ClearOnlineEpisodeArtwork, EachFlagClearsItsLevel) {
    // Clearing changes the metadata in place, so each part of the test starts from a fresh, fully
    // filled item.
    const auto full = [] {
        MediaMetadata metadata{.kind = MediaKind::episode()};
        auto& art = metadata.artwork;
        art.poster = art.fanart = art.clearlogo = art.landscape = art.banner = art.square = art.episodeBackdrop =
            labelled("TMDB");
        art.seriesArt = FolderArtworkBundle{.poster = labelled("TMDB"), .fanart = labelled("TMDB"),
                                            .clearlogo = labelled("TMDB")};
        art.seasonArt = FolderArtworkBundle{.poster = labelled("TMDB")};
        return metadata;
    };
    using Clearing = TMDBMatcherInternal::EpisodeArtworkClearing;

    auto series = full();
    // The series level covers the item's own poster, fanart and clearlogo as well as the series
    // bundle, because an episode carries its series' pictures in those slots. Landscape belongs to
    // the episode, and banner, square and episode backdrop are not touched.
    TMDBMatcherInternal::clearOnlineEpisodeArtwork(series, {}, Clearing{.series = true});
    EXPECT_FALSE(series.artwork.poster || series.artwork.fanart || series.artwork.clearlogo);
    EXPECT_EQ(series.artwork.seriesArt, FolderArtworkBundle{});
    EXPECT_TRUE(series.artwork.seasonArt->poster && series.artwork.landscape);
    EXPECT_TRUE(series.artwork.banner && series.artwork.square && series.artwork.episodeBackdrop);

    auto season = full();
    TMDBMatcherInternal::clearOnlineEpisodeArtwork(season, {}, Clearing{.season = true});
    // The season level reaches the season bundle and nothing on the item itself.
    EXPECT_FALSE(season.artwork.seasonArt->poster);
    EXPECT_TRUE(season.artwork.poster && season.artwork.landscape);

    auto episode = full();
    TMDBMatcherInternal::clearOnlineEpisodeArtwork(episode, {}, Clearing{.episode = true});
    // The episode level has one slot to clear, the landscape that holds the still.
    EXPECT_FALSE(episode.artwork.landscape);
    EXPECT_TRUE(episode.artwork.poster && episode.artwork.seasonArt->poster);

    // A protected poster is kept at every level.
    auto guarded = full();
    // All three levels are cleared at once, leaving protection as the one thing that can keep a
    // TMDB picture.
    TMDBMatcherInternal::clearOnlineEpisodeArtwork(guarded, {Slot::poster}, Clearing{true, true, true});
    EXPECT_TRUE(guarded.artwork.poster && guarded.artwork.seriesArt->poster && guarded.artwork.seasonArt->poster);
    EXPECT_FALSE(guarded.artwork.fanart || guarded.artwork.seriesArt->fanart || guarded.artwork.landscape);
}

TEST(PopulateEpisodeArtwork, SeriesPicturesFillBothSeasonPosterOnlyItsBundle) {
    PictureHarness harness;
    harness.picture("series.jpg", 100, 150);
    harness.picture("season.jpg", 200, 300);
    LookupArtworkBundle bundle;
    // No picture is scripted for gone.jpg, so the fanart download fails while the poster before it
    // and the season poster after it succeed.
    bundle.seriesCandidates = {{Slot::poster, {candidate(Slot::poster, "series.jpg", 1000, 1500)}},
                               {Slot::fanart, {candidate(Slot::fanart, "gone.jpg", 1920, 1080)}}};
    bundle.seasonCandidates = {{Slot::poster, {candidate(Slot::poster, "season.jpg", 1000, 1500)}}};
    MediaMetadata metadata{.kind = MediaKind::episode()};
    const auto oldFanart = labelled("Local");
    metadata.artwork.fanart = oldFanart;
    // The still arrives already resolved and is placed as it is, so it causes no request.
    const auto still = labelled("TMDB", 16, 9);

    TMDBMatcherInternal::populateEpisodeArtwork(harness.matcher, still, bundle, metadata, {});
    const auto& art = metadata.artwork;
    EXPECT_EQ(art.landscape, still);
    ASSERT_TRUE(art.poster && art.seriesArt && art.seasonArt);
    // The width is that of the downloaded picture, 100, and not the 1000 the candidate reported.
    EXPECT_EQ(art.poster->width, 100);
    // One download fills both places, so the item and its series bundle hold the same poster.
    EXPECT_EQ(art.seriesArt->poster, art.poster);
    EXPECT_EQ(art.seasonArt->poster->width, 200);
    // The failed download keeps the item's old fanart, but that local picture is not copied into
    // the series bundle.
    EXPECT_EQ(art.fanart, oldFanart);
    EXPECT_FALSE(art.seriesArt->fanart);
    // No clearlogo key: no request for it.
    EXPECT_EQ(harness.pictureRequests(), (std::vector<std::string>{"series.jpg", "gone.jpg", "season.jpg"}));

    // Protected kinds cost no download; the bundles are there all the same.
    PictureHarness quiet;
    MediaMetadata guarded{.kind = MediaKind::episode()};
    TMDBMatcherInternal::populateEpisodeArtwork(quiet.matcher, still, bundle, guarded,
                                                {Slot::poster, Slot::fanart, Slot::landscape});
    // Protection also holds back the resolved still, although placing it would cost no download.
    EXPECT_FALSE(guarded.artwork.landscape);
    EXPECT_EQ(guarded.artwork.seriesArt, FolderArtworkBundle{});
    EXPECT_EQ(guarded.artwork.seasonArt, FolderArtworkBundle{});
    EXPECT_TRUE(quiet.server.requests().empty());
}

} // namespace
} // namespace tessary

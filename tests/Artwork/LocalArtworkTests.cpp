/*
 * These tests write small pictures and empty video files into a scratch folder, run
 * LocalArtworkFinder over it and check which picture fills which slot at item, series and season
 * level. Reads go through a counting gateway, so a test can also prove that a file was opened once
 * or not at all. The later tests need no files: they apply a hand-built LocalArtwork to metadata
 * and check which values survive, and reduce cast lists to one member per actor. The builders at
 * the top give the metadata that decides which names the finder looks for.
 */
#include "Artwork/ActorPhotos.hpp"
#include "Artwork/LocalArtworkFinder.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/Text.hpp"
#include "support/Printers.hpp"
#include "support/CountingFileGateway.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Slot = ArtworkSlotKind;

// A real folder tree of small pictures, read through a gateway that counts reads.
struct Tree {
    testing::ScratchFolder scratch;
    // Wraps the real file gateway, so the finder reads true files while the count per path builds
    // up. The finder has to be given this same object, or the counts say nothing about it.
    std::shared_ptr<testing::CountingFileGateway> gateway =
        std::make_shared<testing::CountingFileGateway>(std::make_shared<LocalFileAccessGateway>());

    // Empty contents are enough for the videos, because the expectations rest on their names and
    // folders alone.
    fs::path file(const fs::path& relative, std::string_view contents = {}) const {
        return scratch.write(relative, contents);
    }
    // Writes a real encoded picture whose format follows the extension and returns its bytes, so
    // that a test can compare them with what the finder hands out. The name on disk keeps its
    // case; only the copy used to choose the format is lowercased, so "Poster.JPG" is encoded as
    // ".jpg".
    Bytes picture(const fs::path& relative, int width, int height) const {
        const std::string extension = Text::lowercased(relative.extension().string());
        Bytes bytes = TestPictures::make(width, height, extension == ".jpeg" ? ".jpg" : extension);
        // The view carries an explicit size because picture bytes may contain zeros, which would
        // end a plain C string early.
        file(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return bytes;
    }
    // Every file read at most once.
    void expectEachFileReadOnce() const {
        // Only paths the gateway lists are checked, each for a count of exactly 1. A file that it
        // does not list passes.
        for (const auto& [path, count] : gateway->allReads()) EXPECT_EQ(count, 1u) << path;
    }
};

CastMember actor(std::string name, std::optional<ArtworkAsset> photo = std::nullopt,
                 std::optional<std::string> thumbURL = std::nullopt) {
    return CastMember{.actor = std::move(name), .thumbURL = std::move(thumbURL), .photo = std::move(photo)};
}

MediaMetadata film(std::string title) {
    return MediaMetadata{.kind = MediaKind::film(), .item = ItemMetadata{.title = std::move(title)}};
}

// The collection is titled "Show Name", the same as the series folder in the trees below. The
// first cast list belongs to the episode, the second to the series. Without a season number the
// metadata has no season block at all, which is different from season 0.
MediaMetadata episode(std::optional<std::int64_t> season, std::vector<CastMember> cast = {},
                      std::vector<CastMember> seriesCast = {}) {
    MediaMetadata metadata{
        .kind = MediaKind::episode(),
        .collection = CollectionMetadata{.isFilmCollection = false, .title = "Show Name", .cast = std::move(seriesCast)},
        .item = ItemMetadata{.title = "Pilot", .cast = std::move(cast)}};
    if (season) metadata.season = SeasonMetadata{.number = *season, .title = "Season 1"};
    return metadata;
}

// Bytes, type and size are the same for each asset, so the label alone tells one from another in
// the comparisons.
ArtworkAsset asset(std::string label) {
    return ArtworkAsset{.data = {1, 2, 3}, .mimeType = "image/jpeg", .width = 2, .height = 3,
                        .sourceLabel = std::move(label)};
}

// Each slot has a list of names tried in order, and a file that is unreadable as a picture or has
// the wrong shape gives way to the next name. Here the stem-based fanart is refused at 192:110, so
// FANART.png at 192:109 is taken, and the broken landscape.jpg gives way to Thumb.jpeg.
TEST(LocalArtworkFinder, FilmAloneTakesFolderPicturesOfTheRightShapeWhateverTheirCase) {
    Tree tree;
    const fs::path video = tree.file("Heat (1995)/Heat (1995).mkv");
    const Bytes posterBytes = tree.picture("Heat (1995)/Poster.JPG", 20, 30);
    tree.picture("Heat (1995)/Heat (1995)-fanart.jpg", 192, 110); // 1.8 % off 16:9
    tree.picture("Heat (1995)/FANART.png", 192, 109);              // 0.92 % off
    tree.file("Heat (1995)/landscape.jpg", "not a picture");
    tree.picture("Heat (1995)/Thumb.jpeg", 32, 18);
    tree.picture("Heat (1995)/clearlogo.png", 40, 10);
    tree.picture("Heat (1995)/disc.png", 30, 30);
    tree.picture("Heat (1995)/squareArt.jpg", 10, 10);

    LocalArtworkFinder finder(tree.gateway);
    const auto found = finder.find(video, film("Heat"));
    ASSERT_EQ(found.item.size(), 6u);
    EXPECT_TRUE(found.series.empty());
    EXPECT_TRUE(found.season.empty());
    // The whole asset is compared, so the bytes must arrive exactly as they stand on disk. The
    // label shows the name that was looked for, not the one on disk: "Poster.JPG" is reported as
    // "poster.jpg", while "squareArt.jpg" further down keeps its capital.
    EXPECT_EQ(found.item.at(Slot::poster), (ArtworkAsset{.data = posterBytes, .mimeType = "image/jpeg", .width = 20,
                                                         .height = 30, .sourceLabel = "In folder (poster.jpg)"}));
    EXPECT_EQ(found.item.at(Slot::fanart).sourceLabel, "In folder (fanart.png)");
    EXPECT_EQ(found.item.at(Slot::fanart).mimeType, "image/png");
    EXPECT_EQ(found.item.at(Slot::landscape).sourceLabel, "In folder (thumb.jpeg)");
    EXPECT_EQ(found.item.at(Slot::clearlogo).sourceLabel, "In folder (clearlogo.png)");
    EXPECT_EQ(found.item.at(Slot::discArt).sourceLabel, "In folder (disc.png)");
    EXPECT_EQ(found.item.at(Slot::square).sourceLabel, "In folder (squareArt.jpg)");

    // Asked again, the finder answers from what it read.
    EXPECT_EQ(finder.find(video, film("Heat")), found);
    // The three files stand for three outcomes: taken, refused for its shape, and not a picture.
    // All are read once over both calls, so refusals have to be remembered as well as hits.
    EXPECT_EQ(tree.gateway->reads(video.parent_path() / "Poster.JPG"), 1u);
    EXPECT_EQ(tree.gateway->reads(video.parent_path() / "Heat (1995)-fanart.jpg"), 1u);
    EXPECT_EQ(tree.gateway->reads(video.parent_path() / "landscape.jpg"), 1u);
    tree.expectEachFileReadOnce();
}

TEST(LocalArtworkFinder, FilmSharingAFolderReadsOnlyNamesBuiltOnItsStem) {
    Tree tree;
    const fs::path video = tree.file("Films/Heat (1995).mkv");
    // A second film in the folder means that a plain "poster.jpg" could belong to either, so it
    // must not be used for this one.
    tree.file("Films/Ronin (1998).mkv");
    tree.picture("Films/poster.jpg", 20, 30);
    tree.picture("Films/Heat (1995)-poster.jpg", 32, 18); // wrong shape: the next name is tried
    tree.picture("Films/Heat (1995).jpg", 40, 60);

    LocalArtworkFinder finder(tree.gateway);
    const auto found = finder.find(video, film("Heat"));
    ASSERT_EQ(found.item.size(), 1u);
    EXPECT_EQ(found.item.at(Slot::poster).sourceLabel, "In folder (Heat (1995).jpg)");
    // The refused picture is 32 wide and this one 40, so the width confirms which file supplied
    // the poster.
    EXPECT_EQ(found.item.at(Slot::poster).width, 40);
    // Zero reads shows that the shared poster was never opened, not merely read and then dropped.
    EXPECT_EQ(tree.gateway->reads(video.parent_path() / "poster.jpg"), 0u);
}

TEST(LocalArtworkFinder, EpisodesShareSeriesAndSeasonPicturesAndCastPhotos) {
    Tree tree;
    const fs::path first = tree.file("Show Name/Season 1/Show S01E01.mkv");
    const fs::path second = tree.file("Show Name/Season 1/Show S01E02.mkv");
    tree.picture("Show Name/poster.jpg", 20, 30);
    tree.picture("Show Name/Fanart.jpg", 32, 18);
    tree.picture("Show Name/season01-poster.jpg", 20, 30);
    tree.picture("Show Name/Season 1/Season01.jpg", 20, 30); // after the series folder's season poster
    tree.picture("Show Name/Season 1/Show S01E01-thumb.jpg", 32, 18);
    // Twice as wide as the still, so the check on the backdrop's width cannot be met by the thumb
    // file.
    tree.picture("Show Name/Season 1/Show S01E01-fanart.jpg", 64, 36);
    tree.picture("Show Name/Season 1/Show S01E02.jpg", 32, 18);
    tree.picture("Show Name/.actors/Ann_Lee.jpg", 10, 15);
    tree.picture("Show Name/Season 1/.actors/Bob_Ray.png", 10, 15);
    tree.picture("Show Name/Season 1/.actors/Ann_Lee.png", 10, 15); // the series folder's photo wins

    // "..." leaves an empty file stem and therefore finds no photo. The repeated Ann Lee adds no
    // second entry, because photos are keyed by actor name, so four members yield two photos.
    const auto cast = std::vector<CastMember>{actor("Ann Lee"), actor("Bob Ray"), actor("..."), actor("Ann Lee")};
    LocalArtworkFinder finder(tree.gateway);
    // Cy Doe in the series cast has no file in either .actors folder and must simply be missing
    // from the result.
    const auto one = finder.find(first, episode(1, cast, {actor("Cy Doe")}));
    EXPECT_EQ(one.item.at(Slot::landscape).sourceLabel, "In folder (Show S01E01-thumb.jpg)");
    EXPECT_EQ(one.item.at(Slot::episodeBackdrop).width, 64);
    EXPECT_EQ(one.series.at(Slot::poster).sourceLabel, "In folder (poster.jpg)");
    EXPECT_EQ(one.series.at(Slot::fanart).sourceLabel, "In folder (fanart.jpg)");
    EXPECT_EQ(one.series.size(), 2u);
    ASSERT_EQ(one.season.size(), 1u);
    EXPECT_EQ(one.season.at(Slot::poster).sourceLabel, "In folder (season01-poster.jpg)");
    ASSERT_EQ(one.actorPhotos.size(), 2u);
    EXPECT_EQ(one.actorPhotos.at("Ann Lee").sourceLabel, "In folder (.actors/Ann_Lee.jpg)");
    EXPECT_EQ(one.actorPhotos.at("Bob Ray").sourceLabel, "In folder (.actors/Bob_Ray.png)");
    EXPECT_EQ(one.actorPhotos.at("Bob Ray").mimeType, "image/png");

    // The second episode has no "-thumb" file, so its still falls back to the bare stem, and it
    // has no "-fanart" file, so the backdrop slot is missing. Series, season and cast results must
    // equal those of the first call.
    const auto two = finder.find(second, episode(1, cast));
    EXPECT_EQ(two.item.at(Slot::landscape).sourceLabel, "In folder (Show S01E02.jpg)");
    EXPECT_FALSE(two.item.contains(Slot::episodeBackdrop));
    EXPECT_EQ(two.series, one.series);
    EXPECT_EQ(two.season, one.season);
    EXPECT_EQ(two.actorPhotos, one.actorPhotos);
    // Counted over both episodes: the shared pictures looked up for the first one must not be read
    // again for the second.
    tree.expectEachFileReadOnce();

    // Without season metadata nothing is taken for the season.
    const auto noSeason = finder.find(second, episode(std::nullopt));
    EXPECT_TRUE(noSeason.season.empty());
    EXPECT_EQ(noSeason.series, one.series);
    // The cast lists are empty in this metadata, so there is no name to look up a photo for.
    EXPECT_TRUE(noSeason.actorPhotos.empty());
}

TEST(LocalArtworkFinder, OneFinderServesTheTasksOfABatchAtOnce) {
    Tree tree;
    constexpr int episodes = 6;
    std::vector<fs::path> videos;
    for (int e = 1; e <= episodes; ++e) {
        // The fixed "0" before the number keeps the SxxExx form only up to episode 9.
        const std::string stem = "Show Name/Season 1/Show S01E0" + std::to_string(e);
        videos.push_back(tree.file(stem + ".mkv"));
        tree.picture(stem + "-thumb.jpg", 32, 18);
    }
    tree.picture("Show Name/poster.jpg", 20, 30);
    tree.picture("Show Name/fanart.jpg", 32, 18);
    tree.picture("Show Name/season01-poster.jpg", 20, 30);
    tree.picture("Show Name/.actors/Ann_Lee.jpg", 10, 15);
    const MediaMetadata metadata = episode(1, {actor("Ann Lee")});

    // Found one after another first; this also sets ICU's tables up before the threads start.
    std::vector<LocalArtwork> expected;
    // Uses a gateway of its own, so the reads made for the expected results do not count against
    // the shared finder.
    LocalArtworkFinder alone(std::make_shared<LocalFileAccessGateway>());
    for (const auto& video : videos) expected.push_back(alone.find(video, metadata));
    // Guards against an empty baseline: if nothing were found here, the threads below could match
    // it without finding anything either.
    ASSERT_EQ(expected.back().item.size(), 1u);
    ASSERT_EQ(expected.back().series.size(), 2u);
    ASSERT_EQ(expected.back().season.size(), 1u);
    ASSERT_EQ(expected.back().actorPhotos.size(), 1u);

    constexpr int threads = 8;
    LocalArtworkFinder shared(tree.gateway);
    std::atomic<int> wrong{0};
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all workers.
        // The mismatch count and the read counts are looked at only after that.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value because the loop variable changes while the
            // workers run; everything else outlives them and is captured by reference.
            workers.emplace_back([&, t] {
                for (int i = 0; i < episodes; ++i) {
                    // Each thread starts at a different episode and wraps round: thread 2 asks for
                    // 2, 3, 4, 5, 0, 1. With 8 threads and 6 episodes, threads 6 and 7 follow the
                    // same order as 0 and 1, which makes two tasks ask for the same files
                    // together.
                    const auto index = static_cast<std::size_t>((i + t) % episodes);
                    if (shared.find(videos[index], metadata) != expected[index]) ++wrong;
                }
            });
        }
    }
    EXPECT_EQ(wrong.load(), 0);
    // Only tasks that missed the same file at the same moment read it twice.
    for (const auto& [path, count] : tree.gateway->allReads()) EXPECT_LE(count, std::size_t{threads}) << path;
}

TEST(LocalArtworkFinder, ExtrasAndAlternateCutsTakeOnlyAWidescreenStill) {
    Tree tree;
    const fs::path extra = tree.file("Heat/Featurettes/Making Of.mkv");
    // A square picture under the right name: refused for its shape. The poster beside it has a
    // good shape but a name that is not looked up for an extra, so the result stays empty.
    tree.picture("Heat/Featurettes/Making Of.jpg", 30, 30);
    tree.picture("Heat/Featurettes/poster.jpg", 20, 30);
    const fs::path cut = tree.file("Show Name/Season 1/Show S01E01 - Extended.mkv");
    tree.picture("Show Name/Season 1/Show S01E01 - Extended.png", 32, 18);
    tree.picture("Show Name/poster.jpg", 20, 30);

    LocalArtworkFinder finder(tree.gateway);
    MediaMetadata extraMetadata{.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::featurette),
                                .item = ItemMetadata{.title = "Making Of"}};
    EXPECT_TRUE(finder.find(extra, extraMetadata).isEmpty());

    MediaMetadata cutMetadata = episode(1, {actor("Ann Lee")});
    // Only the kind changes; season, series and cast stay filled in. The empty series result below
    // therefore comes from the kind and not from missing metadata, although the series folder does
    // hold a poster.
    cutMetadata.kind = MediaKind::tvAlternateCut("Extended");
    const auto found = finder.find(cut, cutMetadata);
    EXPECT_EQ(found.item.size(), 1u);
    EXPECT_EQ(found.item.at(Slot::landscape).mimeType, "image/png");
    EXPECT_TRUE(found.series.empty());
}

TEST(LocalArtwork, ApplyLeavesHandSetSlotsAloneAtEveryLevel) {
    const LocalArtwork found{
        .item = {{Slot::landscape, asset("still")}, {Slot::fanart, asset("item fanart")}},
        .series = {{Slot::poster, asset("series poster")},
                   {Slot::fanart, asset("series fanart")},
                   {Slot::landscape, asset("series landscape")},
                   {Slot::clearlogo, asset("series logo")},
                   {Slot::square, asset("series square")}},
        .season = {{Slot::poster, asset("season poster")}, {Slot::banner, asset("season banner")}},
        .actorPhotos = {{"Ann Lee", asset("ann")}},
    };
    // The cast covers three cases: a member without a photo gets the found one, a member with a
    // photo keeps it, and a member nobody found a photo for stays without. The series cast is
    // filled from the same map.
    MediaMetadata metadata = episode(1, {actor("Ann Lee"), actor("Ann Lee", asset("own")), actor("Bob Ray")},
                                     {actor("Ann Lee")});
    metadata.artwork.poster = asset("chosen by hand");
    // The banner is not among the hand-set slots, so this old value must be replaced.
    metadata.artwork.seasonArt = FolderArtworkBundle{.banner = asset("old banner")};

    // The set names the slots chosen by hand. Poster is blocked at each level: the found series
    // and season posters are dropped too, which is why neither bundle expected below contains one.
    found.apply(metadata, {Slot::poster});

    const ArtworkSet& art = metadata.artwork;
    EXPECT_EQ(art.poster, asset("chosen by hand"));
    // The series landscape does not replace the episode's still; it goes only into the series
    // bundle.
    EXPECT_EQ(art.landscape, asset("still"));
    EXPECT_EQ(art.fanart, asset("series fanart")); // the series picture comes last and wins
    EXPECT_EQ(art.clearlogo, asset("series logo"));
    // A series square stays in the series bundle and is not copied to the top level, unlike the
    // clearlogo.
    EXPECT_EQ(art.square, std::nullopt);
    ASSERT_TRUE(art.seriesArt.has_value());
    EXPECT_EQ(*art.seriesArt, (FolderArtworkBundle{.fanart = asset("series fanart"),
                                                    .landscape = asset("series landscape"),
                                                    .clearlogo = asset("series logo"),
                                                    .square = asset("series square")}));
    EXPECT_EQ(art.seasonArt, (FolderArtworkBundle{.banner = asset("season banner")}));

    EXPECT_EQ(metadata.item.cast[0].photo, asset("ann"));
    EXPECT_EQ(metadata.item.cast[1].photo, asset("own"));
    EXPECT_EQ(metadata.item.cast[2].photo, std::nullopt);
    EXPECT_EQ(metadata.collection->cast[0].photo, asset("ann"));

    // Nothing found changes nothing.
    MediaMetadata untouched = episode(1);
    // Compared as a whole, so an empty result may not even create an empty series or season
    // bundle.
    const MediaMetadata before = untouched;
    EXPECT_TRUE(LocalArtwork{}.isEmpty());
    LocalArtwork{}.apply(untouched, {});
    EXPECT_EQ(untouched, before);
}

TEST(ActorPhotos, CastListsKeepOneMemberPerActorName) {
    const std::string fetchable = "https://image.tmdb.org/t/p/w185/abc.jpg";
    // The episode cast is gone through before the series cast. Ann Lee's first entry has no photo,
    // so her later one is used, and "ann again" is dropped as a repeat of the name.
    MediaMetadata metadata = episode(1,
                                     {actor("Ann Lee"), actor("Bob Ray", std::nullopt, fetchable),
                                      actor("Ann Lee", asset("ann"), fetchable), actor("Bob Ray", std::nullopt, fetchable),
                                      actor("Cy Doe", std::nullopt, "https://image.tmdb.org/")},
                                     {actor("Ann Lee", asset("ann again")), actor("Dee Fox", std::nullopt, fetchable),
                                      actor("Eve Gray", asset("eve"))});
    const auto photographed = ActorPhotos::photographed(metadata);
    ASSERT_EQ(photographed.size(), 2u);
    EXPECT_EQ(photographed[0].photo, asset("ann"));
    EXPECT_EQ(photographed[1].actor, "Eve Gray");

    // Ann Lee and Eve Gray already have photos and are left out, Bob Ray is listed once despite
    // two entries, and Cy Doe is left out because the URL has nothing after the host but a slash.
    const auto pending = ActorPhotos::pendingTMDBPhotos(metadata);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].actor, "Bob Ray");
    EXPECT_EQ(pending[1].actor, "Dee Fox");

    EXPECT_TRUE(ActorPhotos::hasFetchableThumbURL(fetchable));
    EXPECT_FALSE(ActorPhotos::hasFetchableThumbURL(std::nullopt));
    EXPECT_FALSE(ActorPhotos::hasFetchableThumbURL(std::string("https://image.tmdb.org/")));
    EXPECT_FALSE(ActorPhotos::hasFetchableThumbURL(std::string("")));
}

} // namespace
} // namespace tessary

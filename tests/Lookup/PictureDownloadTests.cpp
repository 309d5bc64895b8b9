/*
 * Checks how the matcher turns artwork candidates and cast photo addresses into pictures, over
 * real HTTP to a fake local server. Each test builds a PictureHarness, registers pictures, raw
 * bodies or standing answers by bare file name, calls the matcher, then compares both the result
 * and the server's request log. The tests of downloadFirstAvailable walk a candidate list for one
 * slot, the downloadArtworkAsset test takes single candidates, and those of fillMissingCastPhotos
 * compare whole metadata. Answers have to be registered before the call, since a name the server
 * does not know ends as not found.
 */
#include "PictureHarness.hpp"

#include "Artwork/ArtworkProcessor.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace tessary {
namespace {

using namespace tessary::testing;
using Slot = ArtworkSlotKind;

// The matcher takes the list by pointer, where null stands for no list at all. A reference cannot
// express that, so the null case has to call Matcher directly.
std::optional<ArtworkAsset> firstAvailable(PictureHarness& harness, const std::vector<ArtworkCandidate>& list,
                                           Slot slot) {
    return Matcher::downloadFirstAvailable(harness.matcher, &list, slot);
}

// One candidate per row: whether its size and address earn a request, and
// whether the picture that comes back is kept.
TEST(DownloadFirstAvailable, TestsEachCandidateForItsSlot) {
    // The reported size goes into the candidate and the picture size into the served file, so a
    // row can pass the first test and fail the second. That is why requested and kept are
    // separate.
    struct Case {
        Slot slot;
        std::string name;
        std::int64_t width, height; // as TMDB reports them
        int pictureWidth, pictureHeight;
        bool requested;
        bool kept;
    };
    // Some rows differ in one thing only. The discArt rows share a size, so the suffix decides,
    // and "logo.PNG" shows that its case does not matter. The banner rows sit on either side of a
    // limit: 6000 × 1000 is kept, 6010 × 1000 is refused before a request. The square row has the
    // same 1.04 ratio twice, which is close enough to be requested but not to be kept. A reported
    // 0 × 0 refuses nothing, so there the downloaded picture decides.
    const std::vector<Case> cases{
        {Slot::poster, "p1.jpg", 1000, 1500, 100, 150, true, true},
        {Slot::poster, "p2.jpg", 1000, 1520, 100, 150, false, false}, // 1.3 % off 2:3
        {Slot::banner, "b1.jpg", 6000, 1000, 60, 10, true, true},
        {Slot::banner, "b2.jpg", 6010, 1000, 60, 10, false, false},
        {Slot::square, "s1.jpg", 1040, 1000, 104, 100, true, false}, // the picture is 4 % off 1:1
        {Slot::discArt, "d1.jpg", 1000, 1000, 100, 100, false, false},
        {Slot::discArt, "d2.png", 1000, 1000, 100, 100, true, true},
        {Slot::clearlogo, "logo.PNG", 800, 310, 80, 31, true, true},
        {Slot::clearlogo, "logo.jpg", 800, 310, 80, 31, false, false},
        {Slot::fanart, "f1.jpg", 0, 0, 200, 108, true, false}, // 2000 × 1080 in small: 4.2 % off 16:9
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new harness for each row keeps the request count below to this row's candidate.
        PictureHarness harness;
        // The picture is served even for rows that expect no request, so a missing asset there
        // comes from the candidate being refused and not from a 404.
        harness.picture(row.name, row.pictureWidth, row.pictureHeight);
        const auto asset = firstAvailable(harness, {candidate(row.slot, row.name, row.width, row.height)}, row.slot);
        EXPECT_EQ(harness.pictureRequests().size(), row.requested ? 1U : 0U);
        EXPECT_EQ(asset.has_value(), row.kept);
        if (asset) {
            EXPECT_EQ(asset->sourceLabel, "TMDB");
        }
    }
}

TEST(DownloadFirstAvailable, NoListOrEmptyListMakesNoRequest) {
    PictureHarness harness;
    // A null list and an empty one are separate inputs, and both give an empty result instead of
    // an error.
    EXPECT_FALSE(Matcher::downloadFirstAvailable(harness.matcher, nullptr, Slot::poster));
    EXPECT_FALSE(firstAvailable(harness, {}, Slot::poster));
    // This looks at the whole log and not just at picture paths, so a stray API call would fail it
    // too.
    EXPECT_TRUE(harness.server.requests().empty());
}

// Bytes the image layer cannot read never become artwork, for shaped slots and
// the others alike, even when TMDB gave a fitting size or none at all.
TEST(DownloadFirstAvailable, BodiesThatAreNoPictureGoOnToTheNext) {
    // The harness is shared by both slots on purpose: the request check at the end counts over the
    // two passes together.
    PictureHarness harness;
    // pictureBytes labels every body image/jpeg, so the content type gives no hint here and only
    // reading the bytes can tell.
    harness.pictureBytes("page.jpg", "<html><body>Service unavailable</body></html>");
    harness.pictureBytes("drawing.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)");
    const auto jpeg = TestPictures::make(64, 36, ".jpg");
    // The first third of a real JPEG still begins like a picture, so looking at the opening bytes
    // alone would let it through.
    harness.pictureBytes("cut.jpg", std::string(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 3)));
    harness.picture("good.jpg", 64, 36);
    // The same list runs for a slot with a fixed shape and for one without: a banner may be 64 ×
    // 36 here, although the table above also accepts 6000 × 1000.
    for (const Slot slot : {Slot::fanart, Slot::banner}) {
        SCOPED_TRACE(rawValue(slot));
        const auto asset = firstAvailable(harness,
                                          {candidate(slot, "page.jpg", 1280, 720), candidate(slot, "drawing.svg", 0, 0),
                                           candidate(slot, "cut.jpg", 1280, 720), candidate(slot, "good.jpg", 0, 0)},
                                          slot);
        ASSERT_TRUE(asset);
        // 64 × 36 is exactly 16:9 (4 × 16 by 4 × 9), so nothing is cut for fanart and the width
        // stays as served.
        EXPECT_EQ(asset->width, 64);
    }
    // Two passes over four candidates log four names, not eight: the second slot gets its bytes
    // without asking the server again, even for bodies that were no picture. The order also shows
    // that candidates are tried in list order.
    EXPECT_EQ(harness.pictureRequests(), (std::vector<std::string>{"page.jpg", "drawing.svg", "cut.jpg", "good.jpg"}));
}

TEST(DownloadFirstAvailable, NotFoundMovesOnAnyOtherFailureStops) {
    {
        PictureHarness harness;
        harness.picture("second.jpg", 100, 150);
        // "missing.jpg" was never registered, so the server answers not found and the walk goes on
        // to the second candidate.
        const auto asset = firstAvailable(harness, {candidate(Slot::poster, "missing.jpg", 1000, 1500),
                                                    candidate(Slot::poster, "second.jpg", 1000, 1500)},
                                          Slot::poster);
        ASSERT_TRUE(asset);
        // 100 × 150 is exactly 2:3, so the served bytes come through untouched. The comparison
        // relies on make giving the same bytes for the same arguments.
        EXPECT_EQ(asset->data, TestPictures::make(100, 150, ".jpg"));
    }
    const std::vector<std::pair<std::string, ScriptedAnswer>> failures{
        {"rate limited", ScriptedAnswer{.status = 429}},
        {"connection dropped", ScriptedAnswer{.closeWithoutReply = true}},
    };
    for (const auto& [label, failure] : failures) {
        SCOPED_TRACE(label);
        PictureHarness harness;
        harness.always("first.jpg", failure);
        harness.picture("second.jpg", 100, 150);
        // The second candidate has a fitting picture waiting, so an empty result means the walk
        // stopped at the failure and did not run out of candidates.
        EXPECT_FALSE(firstAvailable(harness, {candidate(Slot::poster, "first.jpg", 1000, 1500),
                                              candidate(Slot::poster, "second.jpg", 1000, 1500)},
                                    Slot::poster));
        // Only the names are compared, not how many there are: a repeated request for the first
        // picture is allowed, one for the second is not.
        for (const auto& name : harness.pictureRequests()) EXPECT_EQ(name, "first.jpg");
    }
}

// A nearly exact picture is cut to its shape from the centre; an exact one keeps
// its bytes; the format and the label survive.
TEST(DownloadFirstAvailable, CutsToTheExactShape) {
    PictureHarness harness;
    // A height of 1080 calls for 1080 × 16 / 9 = 1920 columns, so this picture is one column too
    // wide and the next one is exact.
    harness.picture("wide.jpg", 1921, 1080);
    harness.picture("exact.jpg", 1920, 1080);
    harness.picture("wide.png", 1921, 1080);
    harness.picture("tall.jpg", 1004, 1500);

    const auto wide = firstAvailable(harness, {candidate(Slot::fanart, "wide.jpg", 1921, 1080)}, Slot::fanart);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 1920);
    EXPECT_EQ(wide->height, 1080);
    EXPECT_EQ(wide->mimeType, "image/jpeg");
    EXPECT_EQ(wide->sourceLabel, "TMDB");

    const auto exact = firstAvailable(harness, {candidate(Slot::landscape, "exact.jpg", 1920, 1080)}, Slot::landscape);
    ASSERT_TRUE(exact);
    // Equal bytes show that an exact picture is not encoded again, which for a JPEG would change
    // its data.
    EXPECT_EQ(exact->data, TestPictures::make(1920, 1080, ".jpg"));

    // With no reported size the cut has to be worked out from the downloaded picture itself.
    const auto png = firstAvailable(harness, {candidate(Slot::fanart, "wide.png", 0, 0)}, Slot::fanart);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->mimeType, "image/png");
    // The asset's own mimeType is just a field, so the bytes are inspected as well to see that the
    // cut picture was written as PNG.
    EXPECT_EQ(ArtworkProcessor::inspect(png->data)->mimeType, "image/png");
    EXPECT_EQ(png->width, 1920);

    // 1004 × 1500 → 1000 × 1500, two columns off each side.
    const auto poster = firstAvailable(harness, {candidate(Slot::poster, "tall.jpg", 1004, 1500)}, Slot::poster);
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->width, 1000);
    const auto corner = TestPictures::pixel(poster->data, 0, 0);
    // An empty result would make the index below read out of bounds, so the test has to stop here.
    ASSERT_FALSE(corner.empty());
    EXPECT_NEAR(corner[0], 2, 3);
}

TEST(DownloadArtworkAsset, ThePictureAsDownloadedOrNothing) {
    PictureHarness harness;
    harness.picture("wide.jpg", 1921, 1080);
    harness.pictureBytes("page.jpg", "<html>Bad gateway</html>");
    harness.always("limited.jpg", ScriptedAnswer{.status = 429});

    // The same 1921 × 1080 picture loses a column in downloadFirstAvailable. Here it comes back
    // byte for byte, so a caller that needs the exact shape has to cut it itself.
    const auto wide = harness.matcher.downloadArtworkAsset(candidate(Slot::fanart, "wide.jpg", 0, 0));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->data, TestPictures::make(1921, 1080, ".jpg")); // no cut for the picker
    EXPECT_EQ(wide->width, 1921);
    EXPECT_EQ(wide->sourceLabel, "TMDB");
    // An unreadable body, a refused request and an unknown name all end in the same empty result.
    // The caller cannot tell them apart, and none of them throws.
    EXPECT_FALSE(harness.matcher.downloadArtworkAsset(candidate(Slot::fanart, "page.jpg", 1280, 720)));
    EXPECT_FALSE(harness.matcher.downloadArtworkAsset(candidate(Slot::fanart, "limited.jpg", 1280, 720)));
    EXPECT_FALSE(harness.matcher.downloadArtworkAsset(candidate(Slot::fanart, "missing.jpg", 1280, 720)));
}

// ---- Cast photos

CastMember member(std::string actor, std::optional<std::string> thumb) {
    return CastMember{.actor = std::move(actor), .character = std::nullopt, .thumbURL = std::move(thumb)};
}

MediaMetadata withCast(std::vector<CastMember> item, std::optional<std::vector<CastMember>> series = std::nullopt) {
    MediaMetadata metadata{.kind = MediaKind::episode(), .item = ItemMetadata{.title = "Pilot"}};
    metadata.item.cast = std::move(item);
    if (series) {
        metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"};
        metadata.collection->cast = std::move(*series);
    }
    return metadata;
}

TEST(FillMissingCastPhotos, FetchesEachAddressOnceFromTMDBAtPortraitSize) {
    PictureHarness harness;
    harness.picture("shared.jpg", 40, 60);
    harness.picture("other.jpg", 40, 60);
    harness.pictureBytes("broken.jpg", "not a picture");
    const auto kept = labelled("Local");
    // This member's address names the same picture as C's below. The photo already present has to
    // win here, while C still gets the download.
    auto hasPhoto = member("Has Photo", "https://image.tmdb.org/t/p/w185/other.jpg");
    hasPhoto.photo = kept;

    // A and B share a file name but differ in host, scheme and size, so they show that only the
    // last part of the address picks the picture. The text that is no address adds no request, and
    // the broken body costs one request but leaves its member without a photo.
    const auto filled = harness.matcher.fillMissingCastPhotos(
        withCast({member("A", "https://image.tmdb.org/t/p/w185/shared.jpg"), member("No Address", std::nullopt),
                  member("Bad Address", "not an address at all"), member("Broken", "https://elsewhere.example/x/broken.jpg"),
                  hasPhoto},
                 std::vector{member("B", "http://somewhere.example/w500/shared.jpg"),
                             member("C", "https://cdn.example/other.jpg")}));

    // Members are read by position: the filled cast keeps the order it was given in.
    const auto& item = filled.item.cast;
    ASSERT_TRUE(item[0].photo);
    EXPECT_EQ(item[0].photo->sourceLabel, "TMDB");
    EXPECT_EQ(item[0].photo->width, 40);
    EXPECT_FALSE(item[1].photo);
    EXPECT_FALSE(item[2].photo);
    EXPECT_FALSE(item[3].photo);
    EXPECT_EQ(item[4].photo, kept);
    // Both casts draw on one download, so the series member gets the very photo the item member
    // got.
    EXPECT_EQ(filled.collection->cast[0].photo, item[0].photo);
    EXPECT_TRUE(filled.collection->cast[1].photo);
    // Every picture from the fake TMDB host, at h632, each name once.
    std::multiset<std::string> paths;
    for (const auto& request : harness.server.requests()) paths.insert(request.path);
    // Downloads may overlap, so the order of requests is not fixed. A multiset ignores order but,
    // unlike a set, would still show a name fetched twice.
    EXPECT_EQ(paths, (std::multiset<std::string>{"/t/p/h632/shared.jpg", "/t/p/h632/broken.jpg", "/t/p/h632/other.jpg"}));
}

TEST(FillMissingCastPhotos, NothingToFetchMakesNoRequest) {
    PictureHarness harness;
    auto withPhoto = member("A", "https://image.tmdb.org/t/p/w185/a.jpg");
    withPhoto.photo = labelled("TMDB");
    // One member already has a photo and the other has no address, which leaves nothing to
    // download, so the metadata has to come back equal.
    const auto metadata = withCast({withPhoto, member("B", std::nullopt)});
    EXPECT_EQ(harness.matcher.fillMissingCastPhotos(metadata), metadata);
    EXPECT_TRUE(harness.server.requests().empty());
}

// Nine addresses and a limiter that would allow ten: six downloads are held at
// the server at once, and the others start only once those end.
TEST(FillMissingCastPhotos, AtMostSixDownloadsAtOnce) {
    // The limiter is set above six so that it cannot be what holds the downloads back. With the
    // harness's default of 4 the server would never see six at once.
    PictureHarness harness(PictureHarnessSettings{.concurrent = 10});
    const auto jpeg = TestPictures::make(20, 30, ".jpg");
    std::vector<CastMember> cast;
    for (int i = 0; i < 9; ++i) {
        const auto name = fmt::format("actor{}.jpg", i);
        // Each answer stays open until released, which makes the number of downloads under way
        // visible to the test.
        harness.always(name, ScriptedAnswer{.headers = {{"Content-Type", "image/jpeg"}},
                                            .body = std::string(jpeg.begin(), jpeg.end()),
                                            .holdUntilReleased = true});
        cast.push_back(member(fmt::format("Actor {}", i), "https://image.tmdb.org/t/p/w185/" + name));
    }
    // The call cannot finish while the server holds its answers, so it runs on another thread and
    // leaves this one free to count and release.
    auto filling = std::async(std::launch::async, [&] { return harness.matcher.fillMissingCastPhotos(withCast(cast)); });
    ASSERT_TRUE(harness.server.waitForRequests(6));
    // Six requests have arrived by now. The pause gives a seventh time to show up if the limit did
    // not hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(harness.server.requests().size(), 6U);
    EXPECT_EQ(harness.server.openRequests(), 6U);
    while (filling.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) harness.server.release();
    const auto filled = filling.get();
    EXPECT_EQ(harness.server.requests().size(), 9U);
    // The peak covers the whole run, so it also rules out a moment above six while the last three
    // downloads were starting.
    EXPECT_EQ(harness.server.peakOpenRequests(), 6U);
    for (const auto& actor : filled.item.cast) EXPECT_TRUE(actor.photo) << actor.actor;
}

// A stop reaches every download still to come: they fail, and nothing else does.
TEST(FillMissingCastPhotos, AStopFailsTheRemainingDownloads) {
    PictureHarness harness;
    // The picture is there to be had, so its absence from the result is due to the stop.
    harness.picture("a.jpg", 20, 30);
    std::stop_source stop;
    // Stopping before the call leaves no race: no download has begun, so the log must stay empty.
    stop.request_stop();
    const auto metadata = withCast({member("A", "https://image.tmdb.org/t/p/w185/a.jpg")});
    // The stop does not surface as an exception. The metadata comes back as it went in, with the
    // photo still missing.
    EXPECT_EQ(harness.matcher.fillMissingCastPhotos(metadata, stop.get_token()), metadata);
    EXPECT_TRUE(harness.server.requests().empty());
}

} // namespace
} // namespace tessary

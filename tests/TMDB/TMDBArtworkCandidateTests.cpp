/*
 * Checks how TMDB picture lists become artwork candidates. For a slot, the mapper picks one source
 * list, drops unusable and repeated paths, and turns the rest into candidates in their given
 * order. Only if nothing is left does it try the fallback path, which gives at most one candidate
 * with an assumed size. A second overload takes a list of episode stills and has neither slot nor
 * fallback. Expected values are written out in full, so a change to an ID, address or default size
 * shows up here.
 */
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using TMDBMetadataMapper::artworkCandidates;

// The path brings its own leading slash, so none is added before it.
std::string original(const char* path) { return std::string(TMDBClient::imageBaseURL) + "original" + path; }

// Everything but the path stays unset, which is why candidates made from these items are expected
// to have width and height 0.
TMDBImageItem item(std::string path) { return {.filePath = std::move(path)}; }

// Keeps the order, so comparing IDs also checks the sequence.
std::vector<std::string> idsOf(const std::vector<ArtworkCandidate>& candidates) {
    std::vector<std::string> ids;
    for (const auto& c : candidates) ids.push_back(c.id);
    return ids;
}

TEST(TMDBArtworkCandidates, PicturesBecomeCandidatesInTMDBsOrderWithEveryFieldFilled) {
    // The language is trimmed, so " en\n" becomes "en", and one made only of blanks becomes
    // absent. In the second picture the missing sizes turn into 0 while the missing votes stay
    // absent.
    const TMDBImagesBlock images{.posters = std::vector<TMDBImageItem>{
                                     {.aspectRatio = 0.667, .height = 3000, .width = 2000, .iso639_1 = " en\n",
                                      .iso3166_1 = "US", .filePath = "/p1.jpg", .voteAverage = 5.5, .voteCount = 7},
                                     {.iso639_1 = " \t", .filePath = "/p2.jpg"},
                                 }};
    const std::vector<ArtworkCandidate> expected{
        {.id = "tmdb:poster:/p1.jpg", .sourceID = "tmdb", .slot = ArtworkSlotKind::poster,
         .imageURL = original("/p1.jpg"), .language = "en", .width = 2000, .height = 3000, .voteAverage = 5.5,
         .voteCount = 7},
        {.id = "tmdb:poster:/p2.jpg", .sourceID = "tmdb", .slot = ArtworkSlotKind::poster,
         .imageURL = original("/p2.jpg"), .language = std::nullopt, .width = 0, .height = 0},
    };
    // A fallback is passed on purpose: with usable pictures in the list it must not be appended.
    EXPECT_EQ(artworkCandidates(images, ArtworkSlotKind::poster, "/fallback.jpg"), expected);
}

TEST(TMDBArtworkCandidates, SourceListPerSlot) {
    const TMDBImagesBlock block{
        .backdrops = std::vector{item("/b1.jpg"), item("/b2.jpg")},
        .posters = std::vector{item("/p.jpg")},
        .logos = std::vector{item("/l.png")},
        .stills = std::vector{item("/s.jpg")},
    };
    auto withoutStills = block;
    // The list is present but empty, which has to count the same as having no stills.
    withoutStills.stills = std::vector<TMDBImageItem>{};
    // Fanart and landscape draw on the same lists: stills if there are any, else backdrops, and
    // the two are not mixed, so one still hides both backdrops. The slot's name is part of the ID,
    // which keeps the same picture distinct in two slots. The slots marked "no list" stay empty
    // although all four lists are filled.
    const struct {
        const char* what;
        TMDBImagesBlock images;
        ArtworkSlotKind slot;
        std::vector<std::string> ids;
    } cases[] = {
        {"posters", block, ArtworkSlotKind::poster, {"tmdb:poster:/p.jpg"}},
        {"one still beats backdrops", block, ArtworkSlotKind::fanart, {"tmdb:fanart:/s.jpg"}},
        {"one still beats backdrops", block, ArtworkSlotKind::landscape, {"tmdb:landscape:/s.jpg"}},
        {"empty stills", withoutStills, ArtworkSlotKind::fanart, {"tmdb:fanart:/b1.jpg", "tmdb:fanart:/b2.jpg"}},
        {"empty stills", withoutStills, ArtworkSlotKind::landscape,
         {"tmdb:landscape:/b1.jpg", "tmdb:landscape:/b2.jpg"}},
        {"logos", block, ArtworkSlotKind::clearlogo, {"tmdb:clearlogo:/l.png"}},
        {"no list", block, ArtworkSlotKind::banner, {}},
        {"no list", block, ArtworkSlotKind::discArt, {}},
        {"no list", block, ArtworkSlotKind::square, {}},
        {"no list", block, ArtworkSlotKind::episodeBackdrop, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(artworkCandidates(c.images, c.slot, std::nullopt)), c.ids)
            << c.what << ", " << rawValue(c.slot);
    }
}

TEST(TMDBArtworkCandidates, EachFilePathOnceAndNoEmptyPaths) {
    // Same path as the first picture but another width, so the result shows which of the two was
    // kept.
    auto second = item("/a.jpg");
    second.width = 99;
    // Of five items two remain: "/" and the empty path name no picture, and the second "/a.jpg" is
    // a repeat.
    const TMDBImagesBlock images{.posters = std::vector{item("/a.jpg"), item("/"), item("/b.jpg"), second, item("")}};
    const auto candidates = artworkCandidates(images, ArtworkSlotKind::poster, std::nullopt);
    EXPECT_EQ(idsOf(candidates), (std::vector<std::string>{"tmdb:poster:/a.jpg", "tmdb:poster:/b.jpg"}));
    // The comparison above lets the test go on after a failure, so this guards the access to the
    // first element.
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0].width, 0) << "the first of the two pictures wins";
}

TEST(TMDBArtworkCandidates, FallbackOnlyWhenTheListGivesNothing) {
    // The fallback has a bare path and no size of its own, so the mapper assumes one by slot: the
    // cases expect 1000 by 1500 for posters and 1280 by 720 for the other slots tried. Language
    // and votes stay absent.
    const auto fallback = [](ArtworkSlotKind slot, const char* id, const char* path, std::int64_t width,
                             std::int64_t height) {
        return std::vector<ArtworkCandidate>{{.id = id, .sourceID = "tmdb", .slot = slot, .imageURL = original(path),
                                              .width = width, .height = height}};
    };
    // This list isn't empty, yet nothing in it is usable, so the fallback must be decided after
    // filtering and not by the list's length.
    const TMDBImagesBlock onlySlash{.posters = std::vector{item("/")}};
    const TMDBImagesBlock anyBlock{.posters = std::vector{item("/p1.jpg")}, .stills = std::vector{item("/s.jpg")}};
    // Only "/p1.jpg" is a single segment after one slash. The doubled slash in "//p1.jpg" must not
    // yield a second candidate.
    const TMDBImagesBlock nested{.posters = std::vector{item("/a/b.jpg"), item("/p1.jpg"), item("//p1.jpg")}};
    const TMDBImagesBlock onlyNested{.posters = std::vector{item("/a/b.jpg")}};
    // An absent block, a slot without a list and a list with nothing usable all lead to the
    // fallback. The fallback passes the same path rules as the list: blanks around it are trimmed,
    // and a lone slash, blanks or a further slash give no candidate.
    const struct {
        const char* what;
        std::optional<TMDBImagesBlock> images;
        ArtworkSlotKind slot;
        std::optional<std::string> fallbackPath;
        std::vector<ArtworkCandidate> expected;
    } cases[] = {
        {"absent block, poster", std::nullopt, ArtworkSlotKind::poster, "/p.jpg",
         fallback(ArtworkSlotKind::poster, "tmdb:poster:/p.jpg", "/p.jpg", 1000, 1500)},
        {"absent block, landscape", std::nullopt, ArtworkSlotKind::landscape, "/p.jpg",
         fallback(ArtworkSlotKind::landscape, "tmdb:landscape:/p.jpg", "/p.jpg", 1280, 720)},
        {"only a \"/\" picture", onlySlash, ArtworkSlotKind::poster, "/p.jpg",
         fallback(ArtworkSlotKind::poster, "tmdb:poster:/p.jpg", "/p.jpg", 1000, 1500)},
        {"only a \"/\" picture, no fallback", onlySlash, ArtworkSlotKind::poster, std::nullopt, {}},
        {"banner has no list", anyBlock, ArtworkSlotKind::banner, "/b.jpg",
         fallback(ArtworkSlotKind::banner, "tmdb:banner:/b.jpg", "/b.jpg", 1280, 720)},
        {"banner without fallback", anyBlock, ArtworkSlotKind::banner, std::nullopt, {}},
        {"slot case name kept", std::nullopt, ArtworkSlotKind::discArt, "/x.png",
         fallback(ArtworkSlotKind::discArt, "tmdb:discArt:/x.png", "/x.png", 1280, 720)},
        {"fallback trimmed", std::nullopt, ArtworkSlotKind::fanart, " \t/f.jpg \n",
         fallback(ArtworkSlotKind::fanart, "tmdb:fanart:/f.jpg", "/f.jpg", 1280, 720)},
        {"fallback of a slash", std::nullopt, ArtworkSlotKind::poster, " / ", {}},
        {"fallback of blanks", std::nullopt, ArtworkSlotKind::poster, "   ", {}},
        // A path of several segments (a broken answer) gives no candidate; the
        // rest of the list stays.
        {"a path with a further slash", nested, ArtworkSlotKind::poster, std::nullopt,
         {{.id = "tmdb:poster:/p1.jpg", .sourceID = "tmdb", .slot = ArtworkSlotKind::poster,
           .imageURL = original("/p1.jpg"), .width = 0, .height = 0}}},
        {"only paths with a further slash", onlyNested, ArtworkSlotKind::poster, "/p.jpg",
         fallback(ArtworkSlotKind::poster, "tmdb:poster:/p.jpg", "/p.jpg", 1000, 1500)},
        {"fallback with a further slash", std::nullopt, ArtworkSlotKind::poster, "/a/b.jpg", {}},
        {"list wins over fallback", anyBlock, ArtworkSlotKind::poster, "/elsewhere.jpg",
         {{.id = "tmdb:poster:/p1.jpg", .sourceID = "tmdb", .slot = ArtworkSlotKind::poster,
           .imageURL = original("/p1.jpg"), .width = 0, .height = 0}}},
    };
    for (const auto& c : cases) {
        // The view borrows its text from the case, which outlives the call.
        const std::optional<std::string_view> fallbackPath =
            c.fallbackPath ? std::optional<std::string_view>(*c.fallbackPath) : std::nullopt;
        EXPECT_EQ(artworkCandidates(c.images, c.slot, fallbackPath), c.expected) << c.what;
    }
}

// Stills get "still" in their ID where the other overload puts the slot's name, though their slot
// is landscape. The two kinds of ID therefore differ even for the same path.
TEST(TMDBArtworkCandidates, EpisodeStillsAreLandscapeCandidates) {
    auto still = item("/s1.jpg");
    still.width = 1920;
    still.height = 1080;
    // An empty language must come out as absent, since the expected candidate has none.
    still.iso639_1 = "";
    // The last item repeats "/s1.jpg" without a size. The first one wins, so 1920 by 1080 is kept.
    const auto candidates =
        artworkCandidates(std::optional(std::vector{still, item("/"), item("/s2.jpg"), item("/s1.jpg")}));
    const std::vector<ArtworkCandidate> expected{
        {.id = "tmdb:still:/s1.jpg", .sourceID = "tmdb", .slot = ArtworkSlotKind::landscape,
         .imageURL = original("/s1.jpg"), .width = 1920, .height = 1080},
        {.id = "tmdb:still:/s2.jpg", .sourceID = "tmdb", .slot = ArtworkSlotKind::landscape,
         .imageURL = original("/s2.jpg"), .width = 0, .height = 0},
    };
    EXPECT_EQ(candidates, expected);
    // An absent list and an empty one give the same empty result, with no fallback to step in.
    EXPECT_TRUE(artworkCandidates(std::nullopt).empty());
    EXPECT_TRUE(artworkCandidates(std::optional(std::vector<TMDBImageItem>{})).empty());
}

} // namespace
} // namespace tessary

/*
 * Checks how artwork candidates are scored, filtered and ordered for a slot. The early tests take
 * the sort keys one at a time: language, resolution tier and votes. The next one checks which
 * pictures a slot accepts and which need cropping, and the later ones run whole lists through
 * rank, rankForPicker and best to see the keys work together. Candidates are built by picture and
 * read back by name through ids, so an expected order is a plain list of names.
 */
#include "Artwork/ArtworkRanker.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tessary {
namespace {

using ArtworkRanker::Languages;
using Slot = ArtworkSlotKind;

// The url doubles as the id and as the end of the address, so ties broken by address follow the
// names seen in the tests. The slot field stays poster throughout; the functions under test go by
// the slot passed to them, which is why one helper serves all slots. Votes are absent unless
// given.
ArtworkCandidate picture(std::string url, std::optional<std::string> language, std::int64_t width,
                         std::int64_t height, std::optional<double> voteAverage = std::nullopt,
                         std::optional<std::int64_t> voteCount = std::nullopt) {
    return ArtworkCandidate{.id = url,
                            .sourceID = "tmdb",
                            .slot = Slot::poster,
                            .imageURL = "https://image.example/t/p/original/" + url,
                            .language = std::move(language),
                            .width = width,
                            .height = height,
                            .voteAverage = voteAverage,
                            .voteCount = voteCount};
}

std::vector<std::string> ids(const std::vector<ArtworkCandidate>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) out.push_back(c.id);
    return out;
}

// The score depends on the slot as well as the language, so the same picture can lead in one slot
// and come second in another.
TEST(ArtworkRanker, LanguageScoresFollowTheSlotTables) {
    struct Case {
        Slot slot;
        bool still;
        std::optional<std::string> language;
        int score;
    };
    // Library de-DE, original ja.
    const Languages german("de-DE", std::string(" JA "));
    // The region is dropped, and blanks and capitals are evened out, so "de-DE" and " JA " can be
    // compared with the plain codes on pictures.
    EXPECT_EQ(german.library, "de");
    EXPECT_EQ(german.original, "ja");
    // Posters rank library language, no text, original language, English, then the rest, from 4
    // down to 0. Fanart and episode backdrops swap the first two, so textless gets 4 and German 3.
    // Landscape follows the poster order unless it is a still; then textless leads with 3, the
    // library language gets 2, the original 1, and English falls to 0 with the others. An empty or
    // blank language counts as no text.
    const std::vector<Case> cases{
        {Slot::poster, false, "de", 4},          {Slot::poster, false, std::nullopt, 3},
        {Slot::poster, false, "ja", 2},          {Slot::poster, false, "en", 1},
        {Slot::poster, false, "fr", 0},          {Slot::poster, false, "", 3},
        {Slot::poster, false, " DE\n", 4},       {Slot::fanart, false, std::nullopt, 4},
        {Slot::fanart, false, "de", 3},          {Slot::episodeBackdrop, false, "  ", 4},
        {Slot::episodeBackdrop, false, "ja", 2}, {Slot::landscape, false, "de", 4},
        {Slot::landscape, false, std::nullopt, 3}, {Slot::landscape, true, std::nullopt, 3},
        {Slot::landscape, true, "de", 2},        {Slot::landscape, true, "ja", 1},
        {Slot::landscape, true, "en", 0},        {Slot::landscape, true, "fr", 0},
        {Slot::clearlogo, false, "en", 1},       {Slot::banner, false, "de", 4},
        {Slot::discArt, false, "ja", 2},         {Slot::square, false, std::nullopt, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArtworkRanker::languageScore(c.language, c.slot, german, c.still), c.score)
            << rawValue(c.slot) << (c.still ? " still " : " ") << c.language.value_or("<none>");
    }

    // With English as the library language, English pictures are library pictures.
    const Languages english("en-US", std::string("ja"));
    // English matches both the library language and the English fallback here; the higher score
    // wins, giving 4 and not 1.
    EXPECT_EQ(ArtworkRanker::languageScore(std::string(" EN "), Slot::poster, english, false), 4);
    EXPECT_EQ(ArtworkRanker::languageScore(std::string("ja"), Slot::poster, english, false), 2);
    EXPECT_EQ(ArtworkRanker::languageScore(std::string("fr"), Slot::poster, english, false), 0);
    // For stills English earns its 2 as the library language; under the German library above it
    // scored 0.
    EXPECT_EQ(ArtworkRanker::languageScore(std::string("en"), Slot::landscape, english, true), 2);

    // A blank original language is no original language; a blank library language is English.
    const Languages blank("  ", std::string(" \n"));
    EXPECT_EQ(blank.library, "en");
    EXPECT_EQ(blank.original, std::nullopt);
}

TEST(ArtworkRanker, ResolutionTiersMeasureTheShortSideOrTheWidth) {
    struct Case {
        Slot slot;
        bool still;
        std::int64_t width, height;
        int tier;
    };
    // Many rows sit directly on a limit or one pixel below it: a poster 1000 wide reaches tier 2
    // and one 999 wide drops to 1, just as 600 gives 1 and 599 gives 0. A still needs less than an
    // ordinary landscape picture, so 1280 × 720 is tier 2 for one and tier 1 for the other. Logos
    // and banners go by width alone: a 500 × 10 logo gets tier 2, a 199 × 800 logo tier 0.
    const std::vector<Case> cases{
        {Slot::poster, false, 1000, 1500, 2},   {Slot::poster, false, 999, 1500, 1},
        {Slot::poster, false, 600, 900, 1},     {Slot::poster, false, 599, 900, 0},
        {Slot::fanart, false, 1920, 1080, 2},   {Slot::fanart, false, 1919, 1079, 1},
        {Slot::episodeBackdrop, false, 1067, 600, 1},
        {Slot::landscape, false, 1280, 720, 1}, {Slot::landscape, true, 1280, 720, 2},
        {Slot::landscape, true, 1066, 599, 0},  {Slot::square, false, 1000, 1000, 2},
        {Slot::discArt, false, 500, 520, 1},    {Slot::discArt, false, 499, 499, 0},
        {Slot::clearlogo, false, 500, 10, 2},   {Slot::clearlogo, false, 200, 80, 1},
        {Slot::clearlogo, false, 199, 800, 0},  {Slot::banner, false, 1000, 185, 2},
        {Slot::banner, false, 758, 140, 1},     {Slot::banner, false, 499, 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArtworkRanker::resolutionTier(picture("a.jpg", std::nullopt, c.width, c.height), c.slot, c.still),
                  c.tier)
            << rawValue(c.slot) << " " << c.width << "x" << c.height << (c.still ? " still" : "");
    }
}

TEST(ArtworkRanker, VoteScoreWeighsAverageByTheLogOfTheCount) {
    // The score is the average times ln(1 + count). Here 5.0 × ln 11 is about 11.989, while below
    // 5.5 × ln 4 is about 7.625, so more votes can outweigh a slightly higher average.
    EXPECT_NEAR(ArtworkRanker::bayesianVoteScore(picture("a.jpg", std::nullopt, 1, 1, 5.0, 10)), 11.989, 0.001);
    EXPECT_NEAR(ArtworkRanker::bayesianVoteScore(picture("a.jpg", std::nullopt, 1, 1, 5.5, 3)), 7.625, 0.001);
    // A missing, zero or negative average or count gives exactly 0, so an unrated picture ties
    // with others like it and the later keys decide.
    for (const auto& [average, count] : std::vector<std::pair<std::optional<double>, std::optional<std::int64_t>>>{
             {std::nullopt, 10}, {5.0, std::nullopt}, {-3.0, 10}, {0.0, 10}, {5.0, 0}, {5.0, -4}}) {
        EXPECT_EQ(ArtworkRanker::bayesianVoteScore(picture("a.jpg", std::nullopt, 1, 1, average, count)), 0.0);
    }
}

// The three flags are separate answers: accepted means rank keeps the picture, usable means the
// picker still offers it, and crop means it has to be cut to the slot's shape.
TEST(ArtworkRanker, AcceptanceAndCroppingFollowTheSlotShapes) {
    struct Case {
        Slot slot;
        std::string file;
        std::int64_t width, height;
        bool accepted, usable, crop;
    };
    // The tolerance differs by slot. A 1920 × 1090 fanart is about 0.9 % off 16:9 and accepted,
    // 1920 × 1100 is about 1.8 % off and not, yet a square may be 3 % off. Off-shape banners and
    // discs stay usable without cropping. Discs and clear logos must be PNG, whatever the case of
    // the extension. SVG files and pictures with a zero width are not even offered in the picker.
    const std::vector<Case> cases{
        {Slot::poster, "p.jpg", 1000, 1500, true, true, false},
        {Slot::poster, "p.jpg", 1000, 1490, true, true, false},   // 0.67 % off
        {Slot::poster, "p.jpg", 1000, 1400, false, true, true},
        {Slot::poster, "p.svg", 1000, 1500, false, false, false},
        {Slot::poster, "p.jpg", 0, 1500, false, false, false},
        {Slot::fanart, "f.jpg", 1920, 1090, true, true, false},
        {Slot::fanart, "f.jpg", 1920, 1100, false, true, true},
        {Slot::landscape, "l.jpg", 1280, 720, true, true, false},
        {Slot::episodeBackdrop, "e.jpg", 1000, 1000, false, true, true},
        {Slot::square, "s.jpg", 1030, 1000, true, true, true},    // in the band, still cropped
        {Slot::square, "s.jpg", 1060, 1000, false, true, true},
        {Slot::banner, "b.jpg", 1000, 185, true, true, false},
        {Slot::banner, "b.jpg", 1000, 250, false, true, false},
        {Slot::discArt, "d.png", 1000, 1000, true, true, false},
        {Slot::discArt, "d.jpg", 1000, 1000, false, false, false},
        {Slot::discArt, "d.png", 1000, 1100, false, true, false},
        {Slot::clearlogo, "c.PNG", 800, 310, true, true, false},
        {Slot::clearlogo, "c.svg", 800, 310, false, false, false},
        {Slot::clearlogo, "c.jpg", 800, 310, false, false, false},
        {Slot::clearlogo, "c", 800, 310, false, false, false},
    };
    for (const auto& c : cases) {
        const auto candidate = picture(c.file, std::nullopt, c.width, c.height);
        const std::string label = std::string(rawValue(c.slot)) + " " + c.file + " " + std::to_string(c.width) + "x" +
                                  std::to_string(c.height);
        EXPECT_EQ(ArtworkRanker::isAccepted(candidate, c.slot, false), c.accepted) << label;
        // The still flag lowers resolution tiers and changes language scores, but must not change
        // which shapes are accepted.
        EXPECT_EQ(ArtworkRanker::isAccepted(candidate, c.slot, true), c.accepted) << label;
        EXPECT_EQ(ArtworkRanker::needsCropping(candidate, c.slot), c.crop) << label;
        // With a single candidate the size of the result tells whether the picture was kept or
        // dropped.
        EXPECT_EQ(ArtworkRanker::rankForPicker({candidate}, c.slot, "en", std::nullopt, false).size(),
                  c.usable ? 1u : 0u)
            << label;
        EXPECT_EQ(ArtworkRanker::rank({candidate}, c.slot, "en", std::nullopt, false).size(), c.accepted ? 1u : 0u)
            << label;
    }
    // The extension is the address path's, not a query's.
    auto logo = picture("c.png", std::nullopt, 800, 310);
    // Reading on from the last dot to the end would give "png?format=svg", which is no PNG
    // extension, and the logo would be refused.
    logo.imageURL = "https://image.example/logo.png?format=svg";
    EXPECT_TRUE(ArtworkRanker::isAccepted(logo, Slot::clearlogo, false));
}

TEST(ArtworkRanker, OrdersByLanguageTierVotesAreaThenAddress) {
    // Each picture loses to the one expected before it on a single key. The German ones lead;
    // among them the votes give 11.99, 7.62 and 0, area puts small.jpg behind the two big ones,
    // and the address separates those. tier1.jpg has by far the best votes of the accepted German
    // posters but comes after all of tier 2, and fr.jpg comes last in spite of its size and votes.
    const std::vector<ArtworkCandidate> posters{
        picture("fr.jpg", "fr", 2000, 3000, 9.0, 100),
        picture("votes-55x3.jpg", "de", 1000, 1500, 5.5, 3),
        picture("votes-50x10.jpg", "de", 1000, 1500, 5.0, 10),
        picture("tier1.jpg", "de", 900, 1350, 10.0, 1000),
        picture("textless.jpg", std::nullopt, 2000, 3000, 10.0, 1000),
        picture("big-b.jpg", "de", 2000, 3000),
        picture("big-a.jpg", "de", 2000, 3000),
        picture("small.jpg", "de", 1400, 2100),
        picture("ja.jpg", "ja", 2000, 3000),
        picture("en.jpg", "en", 2000, 3000),
        picture("wide.jpg", "de", 1920, 1080, 10.0, 1000),
    };
    EXPECT_EQ(ids(ArtworkRanker::rank(posters, Slot::poster, "de-DE", std::string("ja"), false)),
              (std::vector<std::string>{"votes-50x10.jpg", "votes-55x3.jpg", "big-a.jpg", "big-b.jpg", "small.jpg",
                                        "tier1.jpg", "textless.jpg", "ja.jpg", "en.jpg", "fr.jpg"}));
    // The picker offers the same, then the off-shape picture.
    auto picker = ids(ArtworkRanker::rankForPicker(posters, Slot::poster, "de-DE", std::string("ja"), false));
    // This picture is German, tier 2 and has a vote score of about 69, so it would lead on the
    // other keys. Its last place shows that fitting the shape comes before them.
    EXPECT_EQ(picker.back(), "wide.jpg");
    EXPECT_EQ(picker.size(), posters.size());
    EXPECT_EQ(ArtworkRanker::best(posters, Slot::poster, "de-DE", std::string("ja"), false)->id, "votes-50x10.jpg");

    // For backgrounds the textless picture leads.
    const std::vector<ArtworkCandidate> backgrounds{picture("de.jpg", "de", 1920, 1080),
                                                    picture("none.jpg", std::nullopt, 1920, 1080)};
    EXPECT_EQ(ids(ArtworkRanker::rank(backgrounds, Slot::fanart, "de-DE", std::nullopt, false)),
              (std::vector<std::string>{"none.jpg", "de.jpg"}));
    EXPECT_EQ(ArtworkRanker::best({}, Slot::poster, "en", std::nullopt, false), std::nullopt);
}

TEST(ArtworkRanker, PickerPutsOffShapePicturesAfterFittingOnes) {
    // The off-shape banner has the better language and the better votes and still comes second.
    // Its ratio is 4, while 1000 × 185 gives about 5.4.
    const std::vector<ArtworkCandidate> banners{picture("wide.jpg", "en", 1000, 250, 9.0, 50),
                                                picture("fits.jpg", "fr", 1000, 185)};
    EXPECT_EQ(ids(ArtworkRanker::rankForPicker(banners, Slot::banner, "en", std::nullopt, false)),
              (std::vector<std::string>{"fits.jpg", "wide.jpg"}));
    // disc.jpg has the right shape but is dropped for not being PNG; tall.png is kept behind the
    // round disc, even though its language and size are better.
    const std::vector<ArtworkCandidate> discs{picture("tall.png", "en", 1000, 1100), picture("disc.jpg", "en", 1000, 1000),
                                              picture("round.png", "fr", 500, 500)};
    EXPECT_EQ(ids(ArtworkRanker::rankForPicker(discs, Slot::discArt, "en", std::nullopt, false)),
              (std::vector<std::string>{"round.png", "tall.png"}));
}

// Treating scores within a tolerance as equal is not transitive, so a comparison built directly on
// it could let the sort result depend on the input order.
TEST(ArtworkRanker, NearlyEqualVotesGiveOneOrderWhateverTheInputOrder) {
    // Scores 0.6e-9 apart: a ≈ b and b ≈ c but not a ≈ c under the plain rule.
    const double base = 7.0;
    std::vector<ArtworkCandidate> candidates;
    // All four share language, tier and an exact 2:3 shape, which leaves votes and area to decide.
    // Neighbours are 0.6e-9 apart and count as equal, but two steps make 1.2e-9 and exceed the
    // limit of 1e-9.
    for (int i = 0; i < 4; ++i) {
        // One vote: the score is the average × ln 2. Smaller pictures get higher
        // scores, so the vote and area keys disagree.
        candidates.push_back(picture("v" + std::to_string(i) + ".jpg", "en", 2000 - 2 * i, 3000 - 3 * i,
                                     (base + i * 0.6e-9) / std::log(2.0), 1));
    }
    // next_permutation runs through all orders only when it starts from the lowest one, and it
    // must be given the same comparison as this sort.
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // The order itself is not prescribed; the other 23 arrangements only have to reproduce it.
    const auto expected = ids(ArtworkRanker::rank(candidates, Slot::poster, "en", std::nullopt, false));
    // Guards the loop below, where empty results would also compare equal.
    ASSERT_EQ(expected.size(), 4u);
    while (std::next_permutation(candidates.begin(), candidates.end(),
                                 [](const auto& a, const auto& b) { return a.id < b.id; })) {
        EXPECT_EQ(ids(ArtworkRanker::rank(candidates, Slot::poster, "en", std::nullopt, false)), expected);
    }

    // Scores a little more than 1e-9 apart still order by votes, before area.
    const std::vector<ArtworkCandidate> apart{
        picture("larger.jpg", "en", 2000, 3000, base / std::log(2.0), 1),
        picture("voted.jpg", "en", 1000, 1500, (base + 1.5e-9) / std::log(2.0), 1),
    };
    // voted.jpg has a quarter of the area but leads by 1.5e-9, which lies beyond the tolerance, so
    // area is not consulted.
    EXPECT_EQ(ids(ArtworkRanker::rank(apart, Slot::poster, "en", std::nullopt, false)),
              (std::vector<std::string>{"voted.jpg", "larger.jpg"}));
}

// Blank codes count as no text, and codes are trimmed before the lookup. Names appear in the
// language of the locale with each word capitalised, and a code that yields no name is shown in
// capitals.
TEST(ArtworkRanker, LanguageLabelsNameTheLanguageInTheLocale) {
    EXPECT_EQ(ArtworkRanker::languageDisplayLabel(std::nullopt, "en"), "No text");
    EXPECT_EQ(ArtworkRanker::languageDisplayLabel(std::string(" \n"), "en"), "No text");
    EXPECT_EQ(ArtworkRanker::languageDisplayLabel(std::string(" fr "), "en-GB"), "French");
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "a"
    // of "ais" would otherwise become part of it.
    EXPECT_EQ(ArtworkRanker::languageDisplayLabel(std::string("fr"), "fr-FR"), "Fran\xC3\xA7" "ais");
    EXPECT_EQ(ArtworkRanker::languageDisplayLabel(std::string("nb"), "fr"), "Norv\xC3\xA9gien Bokm\xC3\xA5l");
    EXPECT_EQ(ArtworkRanker::languageDisplayLabel(std::string("xx"), "en"), "XX");
}

} // namespace
} // namespace tessary

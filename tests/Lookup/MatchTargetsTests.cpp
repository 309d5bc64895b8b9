/*
 * Pins down which queued files a film match chosen for one file also covers, as returned by
 * TMDBMatcher::filmMatchTargetIDs. The paths need not exist: folders and names, read by the name
 * parser, decide the outcome. The order of the expected IDs is part of the check; it follows the
 * queue, with the chosen file first when the queue lacks it.
 */
#include "Lookup/TMDBMatcher.hpp"
#include "support/Printers.hpp"
#include "LookupTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tessary {
namespace {

using namespace tessary::testing;

// Takes pointers because a braced list of inputs would copy each of them.
std::vector<UUID> ids(std::initializer_list<const LookupFileInput*> inputs) {
    std::vector<UUID> out;
    for (const auto* input : inputs) out.push_back(input->id);
    return out;
}

TEST(FilmMatchTargets, AnEpisodeCoversOnlyItself) {
    const auto episode = queued("/tv/Night Shift/Season 1/Night Shift - S01E02.mkv");
    const auto sibling = queued("/tv/Night Shift/Season 1/Night Shift - S01E03.mkv");
    std::vector<LookupFileInput> all{episode, sibling};
    EXPECT_EQ(TMDBMatcher::filmMatchTargetIDs(episode, all), ids({&episode}));
}

TEST(FilmMatchTargets, TheGroupInItsFolderAndTheExtrasThatNameIt) {
    const auto heat = queued("/films/Both/Heat (1995).mkv");
    // The 4K suffix makes no other film: title and year agree with the first file, so both form
    // one group.
    const auto heatAgain = queued("/films/Both/Heat (1995) - 4K.mkv");
    const auto ronin = queued("/films/Both/Ronin (1998).mkv");
    const auto heatTrailer = queued("/films/Both/Heat (1995)-trailer.mkv");
    const auto otherTrailer = queued("/films/Both/Collateral (2004)-trailer.mkv");
    const auto heatElsewhere = queued("/films/Elsewhere/Heat (1995).mkv");
    const auto episode = queued("/tv/Night Shift/Season 1/Night Shift - S01E02.mkv");
    ASSERT_TRUE(heatTrailer.metadata.kind.isExtra());
    // heatAgain stands behind the trailer, so the expected list shows that queue order is kept,
    // not films first and extras after.
    std::vector<LookupFileInput> all{heat,         ronin,         heatTrailer, otherTrailer,
                                     heatElsewhere, episode,      heatAgain,   heat};
    // Ronin, the trailer naming neither film, the same film in another folder,
    // the episode and the repeated entry are left out.
    EXPECT_EQ(TMDBMatcher::filmMatchTargetIDs(heat, all), ids({&heat, &heatTrailer, &heatAgain}));
    // Not in the list: it leads.
    std::vector<LookupFileInput> others{ronin, heatAgain};
    EXPECT_EQ(TMDBMatcher::filmMatchTargetIDs(heat, others), ids({&heat, &heatAgain}));
}

TEST(FilmMatchTargets, ExtrasFolderBelowAOneFilmFolder) {
    const auto heat = queued("/films/Heat (1995)/Heat (1995).mkv");
    const auto teaser = queued("/films/Heat (1995)/Trailers/Teaser.mkv");
    // Deep lies between the extras folder and the file, and that one level more is enough to leave
    // the file out.
    const auto stray = queued("/films/Heat (1995)/Trailers/Deep/Teaser.mkv");
    ASSERT_TRUE(teaser.metadata.kind.isExtra());
    std::vector<LookupFileInput> all{teaser, heat, stray};
    EXPECT_EQ(TMDBMatcher::filmMatchTargetIDs(heat, all), ids({&teaser, &heat}));

    // With two film groups, an extras folder is attributed by the folder above it.
    const auto ronin = queued("/films/Heat (1995)/Ronin (1998).mkv");
    // Teaser names no film, and both films share the folder above Trailers. That folder is called
    // Heat (1995), so the teaser goes with heat and not with ronin.
    std::vector<LookupFileInput> two{heat, ronin, teaser};
    EXPECT_EQ(TMDBMatcher::filmMatchTargetIDs(heat, two), ids({&heat, &teaser}));
    EXPECT_EQ(TMDBMatcher::filmMatchTargetIDs(ronin, two), ids({&ronin}));
}

} // namespace
} // namespace tessary

#include "Parsing/PlexNameParser.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace PlexNameParser;

// What an episode name reads as: the show, the place, the kind and the item title.
struct EpisodeNameRow {
    std::string path;
    std::string show;
    std::int64_t season;
    std::int64_t episode;
    std::string title;
    bool isEpisode = true; // else an extra of the episode, titled as it says
};

// Files holding several episodes are named with a run of further episode
// markers after the first code; the run belongs to the code, and the title is
// what follows it. Names with one episode read as they always have.
TEST(MultiEpisodeNames, TakeTheRunOfMarkersAsPartOfTheEpisodeCode) {
    const std::vector<EpisodeNameRow> rows{
        {"/TV/Lost/Lost - S01E01E02.mkv", "Lost", 1, 1, "Episode 1"},
        {"/TV/Lost/Lost - S01E01-E02 - Pilot.mkv", "Lost", 1, 1, "Pilot"},
        {"/TV/Lost/Lost - S01E01E02E03 - Pilot.mkv", "Lost", 1, 1, "Pilot"},
        {"/TV/Lost/Lost - S01E01-02 - Pilot.mkv", "Lost", 1, 1, "Pilot"},
        {"/TV/Lost/Lost - S01E01-E02-E03 - Pilot.mkv", "Lost", 1, 1, "Pilot"},
        {"/TV/Lost/lost.s02e05e06.The.Return.mkv", "Lost", 2, 5, "The.Return"},
        {"/TV/Lost/Season 1/Lost - s01e01-e02 - Pilot.mkv", "Lost", 1, 1, "Pilot"},
        {"/TV/Lost/Lost - S01E01-E02 - Pilot - Gag Reel-featurette.mkv", "Lost", 1, 1, "Gag Reel", false},
        // One episode: unchanged.
        {"/TV/Lost/Lost - S01E02 - Pilot.mkv", "Lost", 1, 2, "Pilot"},
        {"/TV/Lost/Lost - S01E05-1080p.mkv", "Lost", 1, 5, "1080p"},
        {"/TV/Lost/Lost - S01E05 - 02 Reunion.mkv", "Lost", 1, 5, "02 Reunion"},
        {"/TV/Lost/Lost - S01E05-2019 Reunion.mkv", "Lost", 1, 5, "2019 Reunion"},
        {"/TV/Lost/Lost - S01E01-trailer.mkv", "Lost", 1, 1, "trailer"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const MediaMetadata metadata = parse(row.path);
        ASSERT_TRUE(metadata.collection.has_value());
        EXPECT_EQ(metadata.collection->title, row.show);
        ASSERT_TRUE(metadata.season.has_value());
        EXPECT_EQ(metadata.season->number, row.season);
        EXPECT_EQ(metadata.item.title, row.title);
        if (row.isEpisode) {
            EXPECT_TRUE(metadata.kind.isEpisode());
            EXPECT_EQ(metadata.item.episodeNumber, row.episode);
            EXPECT_EQ(episodePlace(row.path), (EpisodePlace{.season = row.season, .episode = row.episode}));
        } else {
            const auto* extra = metadata.kind.asExtra();
            ASSERT_NE(extra, nullptr);
            ASSERT_TRUE(extra->parentRef.has_value());
            EXPECT_EQ(extra->parentRef->title, "Pilot");
            EXPECT_EQ(extra->parentRef->episodeNumber, row.episode);
        }
    }
}

} // namespace
} // namespace tessary

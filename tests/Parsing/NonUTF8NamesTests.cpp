#include "Parsing/PlexNameParser.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace PlexNameParser;
using testing::ScratchFolder;

// U+FFFD, the replacement character: how a byte that is not UTF-8 reads.
const std::string r = "\xEF\xBF\xBD";

// Linux names may hold any bytes. The parser reads each invalid sequence as one
// replacement character, whatever its length, and never throws.
TEST(NonUTF8Names, ReadAsReplacementCharacters) {
    struct Row {
        std::string name;
        std::string title;
        std::optional<std::int64_t> year;
        std::optional<std::string> tmdb;
    };
    const std::vector<Row> rows{
        {"A\xFF\xFF\xFF\xFF\xFF\xFF (2019)", "A" + r + r + r + r + r + r, 2019, std::nullopt},
        {"Film \xE2\x82 {tmdb-603} (2019)", "Film " + r, 2019, "603"},
        {"\xC3{tmdb-\xFF\xFE} Caf\xE9 (1999) - Director's Cut", r + " Caf" + r, 1999, r + r},
        {"\x80\x80\x80\x80\x80\x80\x80\x80 {edition-X}", r + r + r + r + r + r + r + r, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const NameTokens tokens = extractTokens(row.name);
        EXPECT_EQ(tokens.title, row.title);
        EXPECT_EQ(tokens.year, row.year);
        EXPECT_EQ(tokens.ids.tmdb, row.tmdb);
    }

    const auto suffix = splitTrailingExtraSuffix("Pilot\xFF - Gag\xC3-featurette");
    ASSERT_TRUE(suffix.has_value());
    EXPECT_EQ(suffix->baseTitle, "Pilot" + r);
    EXPECT_EQ(suffix->extraName, "Gag" + r);
    EXPECT_TRUE(sameTitle("Caf\xE9 Noir", "caf" + r + " noir"));
    EXPECT_EQ(parseSeasonFolderNumber("Season 2\xFF"), std::nullopt);
}

// Whole paths: titles show the replacement character, while the folders are
// still listed by their bytes as they are.
TEST(NonUTF8Names, ParseWholePathsAndListFoldersByTheirBytes) {
    const MediaMetadata episode = parse("/TV/Show\xFF\xFF\xFF\xFF (2010)/Season 1/Show\xFF\xFF\xFF\xFF - S01E02 - Caf\xE9.mkv");
    EXPECT_TRUE(episode.kind.isEpisode());
    ASSERT_TRUE(episode.collection.has_value());
    EXPECT_EQ(episode.collection->title, "Show" + r + r + r + r);
    EXPECT_EQ(episode.item.title, "Caf" + r);
    EXPECT_EQ(episode.item.episodeNumber, 2);

    const MediaMetadata film = parse("/Films/Film\xFF\xFF\xFF\xFF\xFF (2019) {tmdb-603}/Film\xFF\xFF\xFF\xFF\xFF (2019)-trailer.mkv");
    const auto* extra = film.kind.asExtra();
    ASSERT_NE(extra, nullptr);
    ASSERT_TRUE(extra->parentRef.has_value());
    EXPECT_EQ(extra->parentRef->title, "Film" + r + r + r + r + r);
    EXPECT_EQ(extra->parentRef->year, 2019);
    EXPECT_EQ(film.externalIDs.tmdb, "603");

    ScratchFolder scratch;
    const std::string show = "Show\xFF\xFF (2010)";
    scratch.folder(std::filesystem::path(show) / "Season 1");
    const auto blooper = scratch.write(std::filesystem::path(show) / "Extras" / "Blooper\xE9.mkv");
    const MediaMetadata extraOfShow = parse(blooper);
    const auto* showExtra = extraOfShow.kind.asExtra();
    ASSERT_NE(showExtra, nullptr);
    EXPECT_EQ(showExtra->scope, ExtraScope::series); // found by listing the folder named in bytes
    ASSERT_TRUE(extraOfShow.collection.has_value());
    EXPECT_EQ(extraOfShow.collection->title, "Show" + r + r);
    EXPECT_EQ(extraOfShow.item.title, "Blooper" + r);
    EXPECT_TRUE(isShowFolder(scratch / show));
    EXPECT_EQ(seriesFolder(scratch / show / "Season 1", "anything"), scratch / show);
}

} // namespace
} // namespace tessary

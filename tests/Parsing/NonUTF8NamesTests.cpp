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

// Texts handed to the token rules may hold any bytes: each invalid sequence reads
// as one replacement character, whatever its length, and nothing throws.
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

// Whole paths: a name that is not UTF-8 is read as Windows-1252, where such names
// usually come from, so no guessed title holds a replacement character; the
// folders are still listed by their bytes as they are.
TEST(NonUTF8Names, ReadWholePathsAsWindows1252AndListFoldersByTheirBytes) {
    const MediaMetadata cafe = parse("/Films/Caf\xE9 (1999)/Caf\xE9 (1999).mkv");
    EXPECT_TRUE(cafe.kind.isFilm());
    EXPECT_EQ(cafe.item.title, "Caf\u00E9");
    EXPECT_EQ(cafe.item.releaseDate, PartialDate{.year = 1999});

    const MediaMetadata episode = parse("/TV/Show\x92s (2010)/Season 1/Show\x92s - S01E02 - Caf\xE9.mkv");
    EXPECT_TRUE(episode.kind.isEpisode());
    ASSERT_TRUE(episode.collection.has_value());
    EXPECT_EQ(episode.collection->title, "Show\u2019s");
    EXPECT_EQ(episode.item.title, "Caf\u00E9");
    EXPECT_EQ(episode.item.episodeNumber, 2);

    // One name that is UTF-8 beside one that is not: each is read on its own.
    const MediaMetadata film =
        parse("/Films/Fil\xC3\xA9 (2019) {tmdb-603}/Fil\xE9\xFF\x81 (2019)-trailer.mkv");
    const auto* extra = film.kind.asExtra();
    ASSERT_NE(extra, nullptr);
    ASSERT_TRUE(extra->parentRef.has_value());
    EXPECT_EQ(extra->parentRef->title, "Fil\u00E9\u00FF\u0081");
    EXPECT_EQ(extra->parentRef->year, 2019);
    EXPECT_EQ(film.externalIDs.tmdb, "603");
    EXPECT_EQ(filmExtraParentRef("/Films/Caf\xE9 (1999)/Trailers/Teaser.mkv")->title, "Caf\u00E9");
    EXPECT_EQ(episodePlace("/TV/Caf\xE9/Caf\xE9 - S02E03.mkv"), (EpisodePlace{.season = 2, .episode = 3}));

    ScratchFolder scratch;
    const std::string show = "Show\xFF\xFF (2010)";
    scratch.folder(std::filesystem::path(show) / "Season 1");
    const auto blooper = scratch.write(std::filesystem::path(show) / "Extras" / "Blooper\xE9.mkv");
    const MediaMetadata extraOfShow = parse(blooper);
    const auto* showExtra = extraOfShow.kind.asExtra();
    ASSERT_NE(showExtra, nullptr);
    EXPECT_EQ(showExtra->scope, ExtraScope::series); // found by listing the folder named in bytes
    ASSERT_TRUE(extraOfShow.collection.has_value());
    EXPECT_EQ(extraOfShow.collection->title, "Show\u00FF\u00FF");
    EXPECT_EQ(extraOfShow.item.title, "Blooper\u00E9");
    EXPECT_TRUE(isShowFolder(scratch / show));
    EXPECT_EQ(seriesFolder(scratch / show / "Season 1", "anything"), scratch / show);
    EXPECT_EQ(seriesFolder(scratch / show, "Show\u00FF\u00FF"), scratch / show);
}

TEST(NonUTF8Names, TellWhichNamesWereNotUTF8) {
    const struct {
        std::filesystem::path path;
        NamesNotUTF8 names;
    } rows[] = {
        {"/Films/Caf\xC3\xA9 (1999)/Caf\xC3\xA9 (1999).mkv", {}},
        {"/Films/Caf\xE9 (1999)/Caf\xE9 (1999).mkv", {.fileName = true, .folderName = true}},
        {"/Films/Heat (1995)/Heat\xFF.mkv", {.fileName = true}},
        // The show folder above a season's extras folder is read too; a folder further up is not.
        {"/TV/Show\xFF/Season 1/Extras/Gag.mkv", {.folderName = true}},
        {"/Media\xFF/TV/Show/Season 1/Show - S01E01.mkv", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(namesNotUTF8(row.path), row.names) << row.path;
}

} // namespace
} // namespace tessary

/*
 * Checks what can be learned about a film or series from a queued file before any lookup, and
 * which source wins when several speak. Evidence comes from the file name, the Matroska tags at
 * their target levels, the segment title and, for a file not yet read, its metadata. The tests
 * follow it from raw identifiers and titles to the keys that tell whether two files belong
 * together, and to the check of saved identifiers against a new match. Most files are built in
 * memory; the last test has a real one tagged by mkvpropedit and parsed again.
 */
#include "Lookup/TMDBMatcher.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/ExternalTool.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "LookupTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessary {
namespace {

using namespace tessary::testing;
using Identity = TMDBMatcher::FilmGroupKey::Identity;

// Leaves the folder out of the comparison, so a test of identifiers does not depend on where the
// file lies.
Identity identityOf(const LookupFileInput& input) { return TMDBMatcher::filmGroupKey(input).identity; }

TEST(FilmGroupKey, TagTMDBIdentifierWithItsKindPrefixInAnyCase) {
    // The prefix is dropped whatever its case and white space is trimmed, so all three values
    // become the integer 603.
    for (const char* value : {"movie/603", "Movie/603", " 603\n"}) {
        SCOPED_TRACE(value);
        const auto input = queued("/films/The Matrix (1999).mkv", mkv({tag(50, {{"TMDB", value}})}));
        EXPECT_EQ(identityOf(input), Identity::tmdb(603));
    }
    // The key lies in the file's folder, by its lexical path.
    EXPECT_EQ(TMDBMatcher::filmGroupKey(queued("/films/./a/../The Matrix (1999).mkv")).folder, "/films");
    // A folder passed by the caller replaces the one taken from the path.
    EXPECT_EQ(TMDBMatcher::filmGroupKey(queued("/films/x.mkv"), "elsewhere").folder, "elsewhere");
}

TEST(FilmGroupKey, EvidenceOrder) {
    // The same info is weakened step by step, and each step uncovers the next evidence in line.
    Matcher::FilmNameAndTagInfo info{.nameIDs = {.tmdb = "abc"}, .tagIDs = {.tmdb = "603"}, .title = "Heat",
                                     .year = 1995};
    // A name TMDB identifier that is no integer falls through to the tags'.
    EXPECT_EQ(Matcher::filmGroupKey(info, "/f").identity, Identity::tmdb(603));
    // Nothing is left of "tv/" once its prefix is gone, so it is no identifier, and the blank IMDb
    // value is passed over too. The name's TVDB identifier, trimmed to 81189, then beats the IMDb
    // one in the tags.
    info.tagIDs.tmdb = "tv/";
    info.nameIDs.imdb = "  ";
    info.nameIDs.tvdb = " 81189 ";
    info.tagIDs.imdb = "tt0113277";
    EXPECT_EQ(Matcher::filmGroupKey(info, "/f").identity, Identity::tvdb("81189"));
    info.nameIDs.tvdb = std::nullopt;
    EXPECT_EQ(Matcher::filmGroupKey(info, "/f").identity, Identity::imdb("tt0113277"));
    info.tagIDs.imdb = std::nullopt;
    // With no identifier left the key rests on the lower-cased title and the year.
    EXPECT_EQ(Matcher::filmGroupKey(info, "/f").identity, Identity::title("heat", 1995));
    // A title of punctuation alone keeps its lower-cased self.
    info.title = "?!";
    EXPECT_EQ(Matcher::filmGroupKey(info, "/f").identity, Identity::title("?!", 1995));
}

TEST(FilmGroupKey, IMDbIdentifiersOfNameAndTagsCompareWithoutCase) {
    const auto fromTags = queued("/films/One.mkv", mkv({tag(50, {{"IMDB", "TT0111161"}})}));
    const auto fromName = queued("/films/Two {imdb-tt0111161}.mkv");
    EXPECT_EQ(TMDBMatcher::filmGroupKey(fromTags), TMDBMatcher::filmGroupKey(fromName));
    // Keys that compare equal must also hash equal, or an unordered container would keep the two
    // files of one film apart.
    EXPECT_EQ(std::hash<TMDBMatcher::FilmGroupKey>{}(TMDBMatcher::filmGroupKey(fromTags)),
              std::hash<TMDBMatcher::FilmGroupKey>{}(TMDBMatcher::filmGroupKey(fromName)));
}

TEST(FilmNameAndTagInfo, TitleAndYearFromNameThenTagsThenSegment) {
    struct Case {
        std::string name;
        std::filesystem::path url;
        std::shared_ptr<const MatroskaFile> file;
        std::string title;
        std::optional<std::int64_t> year;
    };
    // The rows go from the name to the tags to the segment title. A tag with no target level
    // counts as film level, which is 50, while level 70 is not read for a film. Dates are tried in
    // the order they stand in the tag: "sometime" yields no year, so 2001 is taken from
    // "2001-05-04".
    const std::vector<Case> cases{
        {"name year wins", "/films/Heat (1999).mkv", mkv({tag(50, {{"DATE_RELEASED", "2001"}})}), "Heat", 1999},
        {"tag year without one in the name", "/films/Heat.mkv", mkv({tag(50, {{"DATE_RELEASED", "2001"}})}), "Heat",
         2001},
        {"unreadable date passed over", "/films/Heat.mkv",
         mkv({tag(50, {{"DATE", "sometime"}, {"DATE_RELEASED", "2001-05-04"}})}), "Heat", 2001},
        {"first readable date of either name", "/films/Heat.mkv",
         mkv({tag(50, {{"date", "1990"}, {"DATE_RELEASED", "2001"}})}), "Heat", 1990},
        {"blank title tag, segment title", "/-/-.mkv", mkv({tag(50, {{"TITLE", "  "}})}, " Segment "),
         "Segment", std::nullopt},
        {"title tag before segment", "/-/-.mkv", mkv({tag(std::nullopt, {{"title", "Tagged"}})}, "Segment"),
         "Tagged", std::nullopt},
        {"nothing", "/-/-.mkv", mkv({tag(50, {{"TITLE", "  "}})}), "", std::nullopt},
        {"track tags never read", "/-/-.mkv",
         mkv({tag(50, {{"TITLE", "Track"}, {"DATE_RELEASED", "1980"}}, true)}), "", std::nullopt},
        {"only film level", "/-/-.mkv", mkv({tag(70, {{"TITLE", "Series"}})}), "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = Matcher::filmNameAndTagInfo(queued(c.url, c.file));
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.year, c.year);
    }
    // "/-/-.mkv" is a name whose title the parser reads as empty; the key then
    // stands on the empty title.
    const auto empty = queued("/-/-.mkv", mkv({tag(50, {{"TITLE", "  "}})}));
    EXPECT_EQ(identityOf(empty), Identity::title("", std::nullopt));
}

TEST(ExtractOrderedIDs, SeriesLevelTagsWinAndFilmsReadOnlyTheirLevel) {
    const std::filesystem::path episode = "/tv/Night Shift/Season 1/Night Shift - S01E02.mkv";
    // Both orders are tried to show that the level decides and not the position: the level 70
    // value wins each time. It keeps its "tv/" prefix here, unlike the result of savedTagIDs.
    for (const bool seriesFirst : {false, true}) {
        SCOPED_TRACE(seriesFirst);
        std::vector<MatroskaTag> tags{tag(50, {{"TMDB", "tv/1"}}), tag(70, {{"TMDB", "tv/2"}})};
        if (seriesFirst) std::swap(tags[0], tags[1]);
        EXPECT_EQ(Matcher::extractOrderedIDs(queued(episode, mkv(tags))).tag.tmdb, "tv/2");
    }
    // For a film the level 70 identifier is ignored even though level 50 has no TMDB value to put
    // in its place.
    const auto film = queued("/films/Heat.mkv", mkv({tag(70, {{"TMDB", "949"}}), tag(50, {{"IMDB", " tt1 "}})}));
    const auto ids = Matcher::extractOrderedIDs(film);
    EXPECT_EQ(ids.tag.tmdb, std::nullopt);
    EXPECT_EQ(ids.tag.imdb, "tt1");
}

TEST(ExtractOrderedIDs, UnreadFileTakesItsMetadataWhereTheNameIsSilent) {
    MediaMetadata metadata = PlexNameParser::parse("/films/Heat {tmdb-949}.mkv");
    metadata.externalIDs = {.tmdb = "1", .imdb = "tt0113277", .tvdb = std::nullopt, .other = {{"bbc", "x"}}};
    // No parsed file is given, so the identifiers in the metadata stand in for the tags. The name
    // already supplies a TMDB identifier, so the metadata's "1" is dropped; IMDb is kept because
    // the name has none, and the "bbc" entry is not carried over.
    const auto ids = Matcher::extractOrderedIDs(queuedWith("/films/Heat {tmdb-949}.mkv", metadata));
    EXPECT_EQ(ids.name.tmdb, "949");
    EXPECT_EQ(ids.tag, (ExternalIDs{.tmdb = std::nullopt, .imdb = "tt0113277", .tvdb = std::nullopt, .other = {}}));
}

TEST(SavedTagIDs, OneLevelTrimmedWithoutKindPrefix) {
    // Within one level the first value that is not blank wins: the empty TVDB entry gives way to
    // 81189, and of the two level 50 tags 603 is taken. IMDb identifiers come out in lower case.
    const auto file = mkv({tag(70, {{"TMDB", "TV/1399"}, {"IMDB", "TT1"}, {"TVDB", "  "}, {"TVDB", "81189"}}),
                           tag(50, {{"TMDB", "603 "}}), tag(50, {{"TMDB", "604"}})});
    EXPECT_EQ(Matcher::savedTagIDs(file.get(), 70),
              (ExternalIDs{.tmdb = "1399", .imdb = "tt1", .tvdb = "81189", .other = {}}));
    EXPECT_EQ(Matcher::savedTagIDs(file.get(), 50).tmdb, "603");
    EXPECT_EQ(Matcher::savedTagIDs(nullptr, 50), ExternalIDs{});
}

TEST(SavedTagNamesAnotherMatch, FirstSavedIdentifierDecides) {
    std::optional<std::string> field = "untouched";
    // With nothing saved there is nothing to contradict the match, so the field is left alone.
    EXPECT_FALSE(Matcher::savedTagNamesAnotherMatch({}, 13, "tt1", 5, field, {}));
    // Saved 12 differs from matched 13, and the field takes the saved number so that the
    // difference can be seen.
    EXPECT_TRUE(Matcher::savedTagNamesAnotherMatch({.tmdb = "12"}, 13, std::nullopt, std::nullopt, field, {}));
    EXPECT_EQ(field, "12");

    field = "untouched";
    // Protecting the field stops the writing but not the finding: the result is still true.
    EXPECT_TRUE(Matcher::savedTagNamesAnotherMatch({.tmdb = "12"}, 13, std::nullopt, std::nullopt, field,
                                                   {MetadataFieldKey::externalIDs}));
    EXPECT_EQ(field, "untouched");
    // Only an IMDb identifier was saved, so there is no TMDB number to show and the field gets the
    // marker instead.
    EXPECT_TRUE(Matcher::savedTagNamesAnotherMatch({.imdb = "tt1"}, 13, "TT2", std::nullopt, field, {}));
    EXPECT_EQ(field, TMDBMatcher::savedAsAnotherMatchMarker);
    field = "untouched";
    // tt2 equals TT2 without regard to case, and that settles it. The TVDB identifiers 9 and 5
    // differ but are not consulted.
    EXPECT_FALSE(Matcher::savedTagNamesAnotherMatch({.imdb = "tt2", .tvdb = "9"}, 13, "TT2", 5, field, {}));
    EXPECT_TRUE(Matcher::savedTagNamesAnotherMatch({.tvdb = "9"}, 13, std::nullopt, 5, field, {}));
    // The match has no TVDB identifier to compare with, so this is no contradiction. The field
    // still holds the marker from the call before.
    EXPECT_FALSE(Matcher::savedTagNamesAnotherMatch({.tvdb = "9"}, 13, std::nullopt, std::nullopt, field, {}));
    EXPECT_EQ(field, TMDBMatcher::savedAsAnotherMatchMarker);
}

TEST(SavedTagNamesAnotherMatch, SavedIdentifierWithTrailingSpaceIsTheSameFilm) {
    const auto file = mkv({tag(50, {{"TMDB", "603 "}})});
    std::optional<std::string> field = "603";
    // Compared untrimmed, "603 " would differ from 603 and the film would be reported as another
    // match.
    EXPECT_FALSE(Matcher::savedTagNamesAnotherMatch(Matcher::savedTagIDs(file.get(), 50), 603, std::nullopt,
                                                    std::nullopt, field, {}));
    EXPECT_EQ(field, "603");
}

TEST(TVSeriesGroupKey, ShowFolderElseTitleYearAndIdentifier) {
    // The file lies in a season folder, so the folder above it stands for the show. Without one,
    // as in the next check, the key is made of title, year and identifier, with empty parts
    // keeping their separators.
    EXPECT_EQ(Matcher::tvSeriesGroupKey(queued("/tv/Night Shift/Season 1/Night Shift - S01E02.mkv")),
              "DIR:/tv/Night Shift");
    EXPECT_EQ(Matcher::tvSeriesGroupKey(queued("/downloads/Night Shift - S01E02.mkv")), "SHOW:night shift||");
    MediaMetadata metadata = PlexNameParser::parse("/downloads/Night Shift - S01E02.mkv");
    ASSERT_TRUE(metadata.collection);
    metadata.collection->releaseDate = PartialDate{.year = 2005};
    // The TMDB identifier goes before the IMDb one and loses its prefix. Once it is removed the
    // IMDb value is used as written: TT9 keeps its capitals, unlike in a film key.
    metadata.collection->externalIDs = {.tmdb = "tv/1399", .imdb = "TT9", .tvdb = std::nullopt, .other = {}};
    EXPECT_EQ(Matcher::tvSeriesGroupKey(queuedWith("/downloads/Night Shift - S01E02.mkv", metadata)),
              "SHOW:night shift|2005|1399");
    metadata.collection->externalIDs.tmdb = std::nullopt;
    EXPECT_EQ(Matcher::tvSeriesGroupKey(queuedWith("/downloads/Night Shift - S01E02.mkv", metadata)),
              "SHOW:night shift|2005|TT9");
}

TEST(ParsedExplicitEpisodeTitle, TheTitleAfterTheEpisodeCode) {
    // A trailing "-trailer" and an identifier in braces are cut off, but dots between words stay.
    // A name without an episode code, or with nothing after it, has no title.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/tv/Show S01E02.mkv", std::nullopt},
        {"/tv/Show S01E02 - Pilot-trailer.mkv", "Pilot"},
        {"/tv/Night Shift - S01E02 - The Long Watch {tmdb-4412}.mkv", "The Long Watch"},
        {"/tv/Show.S01E02.The.Pilot.mkv", "The.Pilot"},
        {"/tv/Heat (1995).mkv", std::nullopt},
    };
    for (const auto& [url, title] : cases) EXPECT_EQ(Matcher::parsedExplicitEpisodeTitle(url), title) << url;
}

TEST(NonEmpty, TrimsWhiteSpaceAndLineBreaks) {
    // Blank text becomes no value at all, the same result as for a value that was absent.
    EXPECT_EQ(Matcher::nonEmpty(" a \n"), "a");
    EXPECT_EQ(Matcher::nonEmpty(" \n"), std::nullopt);
    EXPECT_EQ(Matcher::nonEmpty(std::nullopt), std::nullopt);
}

// The tags a tagging program wrote, read back by our parser, give the key.
TEST(FilmGroupKey, FromTagsOfARealFile) {
    ScratchFolder scratch;
    const auto copy = scratch / "films" / "Untitled.mkv";
    std::filesystem::create_directories(copy.parent_path());
    // mkvpropedit changes a file in place, so it works on a copy and the shared test data stays as
    // it is.
    std::filesystem::copy_file(TestData::path("ffmpeg-stream.mkv"), copy);
    const auto tags = scratch.write("tags.xml", R"(<?xml version="1.0"?>
<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>
<Simple><Name>TMDB</Name><String>movie/603</String></Simple></Tag></Tags>)");
    // "global:" attaches the tags to the whole file and not to a track; track tags would not be
    // read as evidence.
    const auto result = ExternalTool::run("mkvpropedit", {copy.string(), "--tags", "global:" + tags.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
    // Parsed only after the edit has succeeded, since an earlier parse would not have the new
    // tags.
    auto file = std::make_shared<const MatroskaFile>(MatroskaParser::parse(copy, ClusterScan::automatic));
    EXPECT_EQ(identityOf(queued(copy, file)), Identity::tmdb(603));
}

} // namespace
} // namespace tessary

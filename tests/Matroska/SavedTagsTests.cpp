/*
 * Lays the tags and attachments of a Matroska file over a metadata value and checks what comes
 * out. In the merge tests, st, tagAt and fileWith build a MatroskaFile in memory, and
 * mergeExisting changes the metadata in place and returns a SavedFileMetadata naming the fields
 * and artwork slots the file supplied. Both results matter, since a value can be taken without
 * being recorded as saved. The last tests cover the season helpers alone and parseWithSaved, which
 * begins with a path and combines the name's guess with the file. Written tags come from
 * MatroskaTagCodec::buildTags, so a change there shows up here too.
 */
#include "Matroska/MatroskaFile.hpp"
#include "Matroska/MatroskaTagCodec.hpp"
#include "Matroska/TagReading.hpp"
#include "support/MetadataFixtures.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tessary {
namespace {

using PlexNameParser::isDefaultSeasonName;
using PlexNameParser::mergeExisting;
using PlexNameParser::SavedFileMetadata;
using Key = MetadataFieldKey;

MatroskaSimpleTag st(std::string name, std::string value, std::vector<MatroskaSimpleTag> nested = {}) {
    return MatroskaSimpleTag{.name = std::move(name), .stringValue = std::move(value), .nested = std::move(nested)};
}

// Level and type are separate optionals because the rules under test depend on which of them is
// present: a level without a type is weaker than a typed tag, and a type without a level may not
// count. The UID lists stay empty, so a test that needs a tag for one track or chapter sets them
// afterwards.
MatroskaTag tagAt(std::optional<std::uint64_t> level, std::optional<std::string> type,
                  std::vector<MatroskaSimpleTag> simpleTags) {
    return MatroskaTag{.targets = {.targetTypeValue = level, .targetType = std::move(type)},
                       .simpleTags = std::move(simpleTags)};
}

MatroskaFile fileWith(std::vector<MatroskaTag> tags, std::vector<MatroskaAttachment> attachments = {}) {
    MatroskaFile file;
    // The path matters only for attachments that hold a byte range instead of loaded bytes. The
    // picture test replaces it with a real file for that reason.
    file.url = "/nowhere/file.mkv";
    file.tags = std::move(tags);
    file.attachments = std::move(attachments);
    return file;
}

// Starts with nothing but the kind, so whatever is set after a merge came from the file. Comparing
// with a second blank value also proves that a merge changed nothing.
MediaMetadata blank(MediaKind kind) {
    return MediaMetadata{.kind = std::move(kind), .item = {}, .synopsisState = {}, .externalIDs = {}};
}

// What the tags of the written metadata give back to a blank metadata of the same
// family, by the agreement between writing and reading: identifiers keep the
// prefix the tags carry, the comment comes back as custom tags, and the episode
// number and version note are not read.
MediaMetadata expectedFilmReadBack() {
    // Begins with the very metadata that was written and then applies the differences, so a field
    // added to the fixture must survive the round trip or be adjusted here.
    MediaMetadata m = MetadataFixtures::filmWithCollection();
    m.synopsisState = {};
    m.externalIDs.tmdb = "movie/603";
    m.collection->externalIDs.tmdb = "collection/2344";
    // One written comment returns twice, first from the typed MOVIE tag and then from the untyped
    // level-50 one. The list is compared in order, so the typed entry has to come first.
    m.preservedCustomTags = {CustomTag{.targetTypeValue = 50, .targetType = "MOVIE", .name = "COMMENT", .value = "Director's Cut"},
                             CustomTag{.targetTypeValue = 50, .name = "COMMENT", .value = "Director's Cut"}};
    return m;
}

MediaMetadata expectedEpisodeReadBack() {
    MediaMetadata m = MetadataFixtures::episode();
    m.synopsisState = {};
    // The series identifier gains the "tv/" prefix, as the film above gains "movie/" and its
    // collection "collection/".
    m.collection->externalIDs.tmdb = "tv/57243";
    m.item.episodeNumber.reset();
    m.item.versionNote.reset();
    // The player copy lists the series genres, which an episode takes as its own.
    m.item.genres = m.collection->genres;
    m.preservedCustomTags = {
        CustomTag{.targetTypeValue = 50, .targetType = "EPISODE", .name = "COMMENT", .value = "Broadcast version"},
        CustomTag{.targetTypeValue = 50, .name = "COMMENT", .value = "Broadcast version"}};
    return m;
}

// A full round trip: buildTags writes a fixture and mergeExisting reads it into a blank value.
// Whole values are compared, so a field that is lost, altered or added by accident fails the test.
TEST(SavedTags, SystemTagsReadBackIntoTheFieldsTheyCameFrom) {
    MediaMetadata film = blank(MediaKind::film());
    film.synopsisState = {};
    SavedFileMetadata saved =
        mergeExisting(fileWith(MatroskaTagCodec::buildTags(MetadataFixtures::filmWithCollection(), {})), film);
    EXPECT_EQ(film, expectedFilmReadBack());
    // Neither the edition nor the identifiers have a key in this set, although both are read back.
    // A caller can't learn from the fields that they came from the file.
    EXPECT_EQ(saved.fields, (std::set<Key>{Key::title, Key::sortTitle, Key::tagline, Key::summary, Key::releaseDate,
                                           Key::genres, Key::studio, Key::contentRating, Key::directors, Key::writers,
                                           Key::producers, Key::cast, Key::collectionTitle, Key::seriesSummary,
                                           Key::seriesTotalParts}));
    EXPECT_TRUE(saved.artworkSlots.empty());

    MediaMetadata episode = blank(MediaKind::episode());
    // The season is created by the merge, since the blank episode has none. Its title can be
    // recorded because the tagged number is 1, which agrees with the title a new season starts
    // with.
    saved = mergeExisting(fileWith(MatroskaTagCodec::buildTags(MetadataFixtures::episode(), {})), episode);
    EXPECT_EQ(episode, expectedEpisodeReadBack());
    EXPECT_EQ(saved.fields,
              (std::set<Key>{Key::title, Key::summary, Key::releaseDate, Key::genres, Key::contentRating, Key::directors,
                             Key::writers, Key::producers, Key::cast, Key::collectionTitle, Key::seriesSummary,
                             Key::seriesReleaseDate, Key::seriesGenres, Key::seriesStudio, Key::seriesTotalParts,
                             Key::seriesContentRating, Key::seasonTitle, Key::seasonTotalEpisodes,
                             Key::seasonReleaseDate, Key::seasonSummary}));

    // Writing what was read gives the same tags again: the comments are the system's own.
    MediaMetadata again = expectedFilmReadBack();
    // The synopsis state is not recovered from tags, so it is copied from the fixture. Otherwise
    // the two calls to buildTags below would start from different input.
    again.synopsisState = MetadataFixtures::filmWithCollection().synopsisState;
    // The value read back holds the comment as custom tags and its identifiers with prefixes.
    // Equal output means that neither the comments nor the prefixes are written a second time.
    EXPECT_EQ(MatroskaTagCodec::buildTags(again, {}), MatroskaTagCodec::buildTags(MetadataFixtures::filmWithCollection(), {}));
}

TEST(SavedTags, FileWithoutTagsEmptiesCustomTagsAndMayLendItsTitle) {
    MatroskaFile file = fileWith({});
    file.info = SegmentInfoSummary{};
    // The segment information is a source of its own beside the tags, used here while the tag list
    // is empty.
    file.info->title = "Info Title";
    MediaMetadata m = blank(MediaKind::film());
    // A title of only white space counts as empty, so the segment title may replace it.
    m.item.title = " \t";
    // A leftover custom tag shows that the list is replaced by what the file holds, even when the
    // file holds nothing.
    m.preservedCustomTags = {CustomTag{.targetTypeValue = 50, .name = "OLD", .value = "x"}};
    // Nothing is reported as saved although the title is taken from the segment information: a
    // borrowed title is still only a guess.
    EXPECT_TRUE(mergeExisting(file, m).isEmpty());
    EXPECT_TRUE(m.preservedCustomTags.empty());
    EXPECT_EQ(m.item.title, "Info Title");

    // With a real title in place, the same file no longer changes it.
    m.item.title = "Named";
    (void)mergeExisting(file, m);
    EXPECT_EQ(m.item.title, "Named");

    // A tag for a track counts for nothing.
    MatroskaTag trackTag = tagAt(50, "MOVIE", {st("TITLE", "Track"), st("ENCODER", "x")});
    // Level 50 with the type MOVIE would otherwise supply the film's title. The track UID alone
    // rules the tag out, and ENCODER shows that it leaves no custom tag either.
    trackTag.targets.trackUIDs = {1};
    m = blank(MediaKind::film());
    EXPECT_TRUE(mergeExisting(fileWith({trackTag}), m).isEmpty());
    EXPECT_EQ(m, blank(MediaKind::film()));
}

TEST(SavedTags, TypedValuesReplaceTheGuessOnceAndUntypedOnesOnlyFillGaps) {
    MediaMetadata m = blank(MediaKind::episode());
    // Title and date begin with guesses, so the test can tell a value that replaces from one that
    // only fills a gap. The other fields begin empty.
    m.item.title = "From the name";
    m.item.releaseDate = PartialDate{.year = 2000};
    const auto saved = mergeExisting(
        fileWith({tagAt(50, std::nullopt, {st("TITLE", "Segment title"), st("DATE", "1990"), st("SYNOPSIS", "Sum.")}),
                  tagAt(50, "EPISODE",
                        {st("TITLE", "Typed"), st("title", "Second typed"), st("DATE_RELEASED", "garbage"),
                         st("DATE_RELEASED", "2005-03-26"), st("DATE", "2010"), st("SUMMARY", "Sum."),
                         st("GENRE", "Drama"), st("genre", "Drama"), st("SCREENPLAY_BY", "Writer"), st("EMPTY", "")})}),
        m);
    // The untyped "Segment title" comes first but finds the title occupied. "Typed" then replaces
    // the guess, and "Second typed" comes too late because a field is replaced only once.
    EXPECT_EQ(m.item.title, "Typed");
    // The untyped 1990 leaves the guessed 2000 alone. The typed "garbage" does not parse and does
    // not use up the one replacement, so 2005-03-26 still gets in, and the later 2010 is then
    // ignored.
    EXPECT_EQ(m.item.releaseDate, (PartialDate{.year = 2005, .month = 3, .day = 26}));
    EXPECT_EQ(m.item.summary, "Sum.");
    // The synopsis came before the summary, so it was taken while it still differed.
    EXPECT_EQ(m.item.detailedSynopsis, "Sum.");
    // "GENRE" and "genre" name the same field, and a value already in the list is not added again.
    EXPECT_EQ(m.item.genres, std::vector<std::string>{"Drama"});
    EXPECT_EQ(m.item.writers, std::vector<std::string>{"Writer"});
    // The EMPTY tag has no value, so it isn't kept as a custom tag.
    EXPECT_TRUE(m.preservedCustomTags.empty());
    // The detailed synopsis was filled from the file but adds no key to the set.
    EXPECT_EQ(saved.fields, (std::set<Key>{Key::title, Key::releaseDate, Key::summary, Key::genres, Key::writers}));

    // The player copy's synopsis that repeats the summary is no detailed synopsis.
    m = blank(MediaKind::episode());
    (void)mergeExisting(fileWith({tagAt(50, "EPISODE", {st("SUMMARY", "Sum.")}),
                                  tagAt(50, std::nullopt, {st("SYNOPSIS", "Sum.")})}),
                        m);
    // Here the summary is already "Sum." when the untyped synopsis arrives, so the equal text is
    // dropped. With the tags the other way round, as above, it is kept, so the order of tags in
    // the file affects the result.
    EXPECT_EQ(m.item.detailedSynopsis, std::nullopt);

    // An untyped title only fills an empty one and is not recorded as saved.
    m = blank(MediaKind::episode());
    // A tag with neither level nor type is still read for the item, with the same weak standing as
    // an untyped level-50 tag.
    EXPECT_TRUE(mergeExisting(fileWith({tagAt(std::nullopt, std::nullopt, {st("TITLE", "Segment")})}), m).fields.empty());
    EXPECT_EQ(m.item.title, "Segment");
}

TEST(SavedTags, SeasonTagsOnFilesWithAndWithoutASeason) {
    // PART_NUMBER stands before TITLE, so the number is already settled when the title is judged.
    // The second case below depends on this order.
    const auto seasonTag = [](std::string number, std::string title) {
        return tagAt(60, "SEASON", {st("PART_NUMBER", std::move(number)), st("TITLE", std::move(title))});
    };
    // A season made by the merge starts as number 1 with the title "Season 1", and a tagged title
    // replaces only a default one. Tag number 1 leaves "Season 1" a default, so "Series One" goes
    // in. Tag number 2 changes the number first, and "Season 1" is no default for season 2, so it
    // stays and "Series Two" is ignored. The number " 3" does not parse because of its space, so
    // the season stays number 1 and takes the title "X".
    const struct {
        std::string name;
        std::optional<SeasonMetadata> before;
        MatroskaTag tag;
        std::optional<SeasonMetadata> after;
        // True only where the tag's title really went into the season. A title that was present
        // but passed over must not be reported as saved.
        bool titleSaved;
    } cases[] = {
        {"number 1 replaces the default title", std::nullopt, seasonTag("1", "Series One"),
         SeasonMetadata{.number = 1, .title = "Series One"}, true},
        {"another number keeps the made-up title", std::nullopt, seasonTag("2", "Series Two"),
         SeasonMetadata{.number = 2, .title = "Season 1"}, false},
        {"a real title stays", SeasonMetadata{.number = 1, .title = "The Beginning"}, seasonTag("1", "Other"),
         SeasonMetadata{.number = 1, .title = "The Beginning"}, false},
        {"a blank title is a default", SeasonMetadata{.number = 4, .title = " "}, seasonTag("4", "Four"),
         SeasonMetadata{.number = 4, .title = "Four"}, true},
        {"a number that does not parse", std::nullopt, seasonTag(" 3", "X"), SeasonMetadata{.number = 1, .title = "X"},
         true},
        {"any non-empty SimpleTag makes the season", std::nullopt, tagAt(60, std::nullopt, {st("FOO", "bar")}),
         SeasonMetadata{.number = 1, .title = "Season 1"}, false},
        {"an edition tag does not", std::nullopt, tagAt(60, "edition", {st("TITLE", "Cut")}), std::nullopt, false},
    };
    for (const auto& c : cases) {
        MediaMetadata m = blank(MediaKind::episode());
        m.season = c.before;
        const auto saved = mergeExisting(fileWith({c.tag}), m);
        // The edition case spells its type in small letters, so types must be compared without
        // regard to case. Otherwise "Cut" would create a season and become its title.
        EXPECT_EQ(m.season, c.after) << c.name;
        EXPECT_EQ(saved.fields.contains(Key::seasonTitle), c.titleSaved) << c.name;
    }

    // A film never gets a season this way, but the counts it read are still recorded.
    MediaMetadata film = blank(MediaKind::film());
    const auto saved = mergeExisting(
        fileWith({tagAt(60, "SEASON", {st("TITLE", "S"), st("TOTAL_PARTS", "8"), st("SUMMARY", "s")})}), film);
    EXPECT_EQ(film.season, std::nullopt);
    // The title "S" is missing from the set because there was no season to put it in, while the
    // total and the summary are recorded without one.
    EXPECT_EQ(saved.fields, (std::set<Key>{Key::seasonTotalEpisodes, Key::seasonSummary}));
}

TEST(SavedTags, EditionsIdentifiersAndShows) {
    // The edition tag fills a film's edition only when the name gave none.
    MediaMetadata film = blank(MediaKind::film(std::nullopt, "Label"));
    (void)mergeExisting(fileWith({tagAt(60, "EDITION", {st("TITLE", "Extended")})}), film);
    // Filling the edition keeps the label that was already part of the kind.
    EXPECT_EQ(film.kind, MediaKind::film("Extended", "Label"));
    film.kind = MediaKind::film("Theatrical");
    (void)mergeExisting(fileWith({tagAt(60, "EDITION", {st("TITLE", "Extended")})}), film);
    EXPECT_EQ(film.kind, MediaKind::film("Theatrical"));

    // "tv/" identifiers of a TV file belong to the series; on a film they stay.
    const MatroskaFile tvID = fileWith({tagAt(50, "EPISODE", {st("TMDB", "TV/57243"), st("IMDB", "tt1")})});
    film = blank(MediaKind::film());
    (void)mergeExisting(tvID, film);
    EXPECT_EQ(film.externalIDs.tmdb, "TV/57243");
    MediaMetadata episode = blank(MediaKind::episode());
    (void)mergeExisting(tvID, episode);
    // There is no series yet to hold the "TV/" identifier, so it is left off the episode, while
    // the IMDB one stays on the episode.
    EXPECT_EQ(episode.externalIDs, (ExternalIDs{.imdb = "tt1"}));
    episode.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"};
    // Clears the identifier left by the previous merge, so the checks below see only what the
    // second one does.
    episode.externalIDs = {};
    (void)mergeExisting(tvID, episode);
    EXPECT_EQ(episode.collection->externalIDs.tmdb, "TV/57243");
    EXPECT_EQ(episode.externalIDs.tmdb, std::nullopt);

    // A show tag makes the series and keeps the later series title out.
    episode = blank(MediaKind::extra(ExtraScope::series, ExtraCategory::featurette));
    auto saved = mergeExisting(fileWith({tagAt(50, std::nullopt, {st("SHOW", "Shown")}),
                                         tagAt(70, "COLLECTION", {st("TITLE", "Titled"), st("BBC_PID", " b01 ")})}),
                               episode);
    // An assertion rather than an expectation, because the next lines dereference the collection.
    ASSERT_TRUE(episode.collection.has_value());
    // SHOW is read first and sets the title, so "Titled" from the level-70 tag finds it taken.
    // That tag still contributes its identifier, trimmed from " b01 " to "b01".
    EXPECT_EQ(episode.collection->title, "Shown");
    EXPECT_FALSE(episode.collection->isFilmCollection);
    EXPECT_EQ(episode.collection->externalIDs.bbc(), "b01");
    EXPECT_EQ(saved.fields, std::set<Key>{Key::collectionTitle});

    // Any non-empty level-70 SimpleTag makes a collection, a film one for a film.
    film = blank(MediaKind::film());
    saved = mergeExisting(fileWith({tagAt(70, std::nullopt, {st("ANYTHING", "x"), st("COMMENT", "")})}), film);
    // The collection exists with an empty title, since no tag named it. Code that uses a
    // collection can't take a title for granted.
    EXPECT_EQ(film.collection, (CollectionMetadata{.isFilmCollection = true, .title = ""}));
    // ANYTHING does two jobs: it brings the collection into being and is kept as a custom tag at
    // level 70. The empty COMMENT is dropped.
    EXPECT_EQ(film.preservedCustomTags, (std::vector{CustomTag{.targetTypeValue = 70, .name = "ANYTHING", .value = "x"}}));
}

TEST(SavedTags, ForeignTagsBecomeCustomTagsAtTheirLevel) {
    MediaMetadata m = blank(MediaKind::film());
    (void)mergeExisting(fileWith({tagAt(30, "Track", {st("COMMENT", "level thirty"), st("TITLE", "owned"),
                                                     st("t\u0131tle", "owned under full case mapping")}),
                                  tagAt(std::nullopt, std::nullopt, {st("Encoder", "x264"), st("Encoder", "x264")}),
                                  tagAt(50, "MOVIE", {st("Encoder", "x264"), st("CONTENT_TYPE", "Feature Film")})}),
                        m);
    EXPECT_EQ(m.preservedCustomTags,
              (std::vector{CustomTag{.targetTypeValue = 30, .targetType = "Track", .name = "COMMENT", .value = "level thirty"},
                           CustomTag{.targetTypeValue = 50, .name = "Encoder", .value = "x264"},
                           CustomTag{.targetTypeValue = 50, .targetType = "MOVIE", .name = "Encoder", .value = "x264"}}));
    // A TITLE at level 30 is left out of the custom tags, yet it doesn't name the film either.
    EXPECT_EQ(m.item.title, "");
}

TEST(SavedTags, PicturesFromAttachments) {
    testing::ScratchFolder folder;
    const Bytes jpeg = TestPictures::make(60, 90, ".jpg");
    const Bytes png = TestPictures::make(40, 20, ".png", {.bands = 4});
    // One picture is read from the file through its range.
    const std::filesystem::path mkv = folder / "video.mkv";
    {
        // The enclosing block closes the stream, so the bytes are flushed to disk before the merge
        // reads them.
        std::ofstream out(mkv, std::ios::binary);
        // Ten bytes before the picture make its start differ from the start of the file. A reader
        // that ignored the range's start would get the wrong bytes.
        const Bytes padding(10, 0);
        out.write(reinterpret_cast<const char*>(padding.data()), 10);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    const auto loaded = [](std::string name, std::string mime, Bytes data) {
        MatroskaAttachment a;
        a.fileName = std::move(name);
        a.mimeType = std::move(mime);
        // The size must be taken before the next line moves the bytes away.
        a.dataSize = static_cast<std::int64_t>(data.size());
        a.data = std::move(data);
        return a;
    };
    MatroskaAttachment ranged;
    ranged.fileName = "ClearLogo.PNG";
    ranged.mimeType = "image/png";
    // The end is exclusive: the picture fills the bytes from 10 up to, but not including, 10 plus
    // its size.
    ranged.dataRange = ByteRange{.start = 10, .end = 10 + png.size()};
    // Has neither bytes nor a range, so there is nothing to load.
    MatroskaAttachment unreadable;
    unreadable.fileName = "fanart.jpg";
    unreadable.mimeType = "image/jpeg";
    MatroskaAttachment pastTheEnd = ranged;
    pastTheEnd.fileName = "fanart.png";
    pastTheEnd.dataRange = ByteRange{.start = 10, .end = 100000};

    // The order decides which attachment wins a slot. "small_cover.jpg" comes first but is no
    // poster name, and "cover.txt" has no picture type, so "COVER.JPG" takes the poster and
    // "cover.png" finds it filled. For the landscape, "Image/jpeg" is refused because of its
    // capital, which leaves the slot to "cover_land.png".
    MatroskaFile file = fileWith({}, {loaded("small_cover.jpg", "image/jpeg", jpeg), loaded("cover.txt", "text/plain", jpeg),
                                      loaded("COVER.JPG", "image/jpeg", jpeg), loaded("cover.png", "image/png", png),
                                      loaded("cover_land.jpg", "Image/jpeg", jpeg), loaded("kodi-metadata", "image/xml", jpeg),
                                      unreadable, pastTheEnd, ranged, loaded("cover_land.png", "image/png", Bytes{1, 2, 3})});
    file.url = mkv;
    MediaMetadata m = blank(MediaKind::film());
    const auto saved = mergeExisting(file, m);

    EXPECT_EQ(m.artwork.poster, (ArtworkAsset{.data = jpeg, .mimeType = "image/jpeg", .width = 60, .height = 90,
                                              .sourceLabel = "Embedded (COVER.JPG)"}));
    // These bytes were read from disk through the range, and the size was measured from the
    // picture itself, as the attachment gives none.
    EXPECT_EQ(m.artwork.clearlogo, (ArtworkAsset{.data = png, .mimeType = "image/png", .width = 40, .height = 20,
                                                 .sourceLabel = "Embedded (ClearLogo.PNG)"}));
    // A MIME type is matched as stored; undecodable bytes still fill the slot, unmeasured.
    EXPECT_EQ(m.artwork.landscape, (ArtworkAsset{.data = {1, 2, 3}, .mimeType = "image/png",
                                                 .sourceLabel = "Embedded (cover_land.png)"}));
    // Both fanart attachments fail, one with no data and one with a range past the end of the
    // file. The slot stays empty, no error reaches the caller, and the attachments after them are
    // still read.
    EXPECT_EQ(m.artwork.fanart, std::nullopt);
    EXPECT_EQ(saved.artworkSlots,
              (std::set{ArtworkSlotKind::poster, ArtworkSlotKind::clearlogo, ArtworkSlotKind::landscape}));

    // A slot that already holds a picture keeps it.
    MediaMetadata withPoster = blank(MediaKind::film());
    withPoster.artwork.poster = ArtworkAsset{.data = {9}, .mimeType = "image/jpeg"};
    // A slot that was filled beforehand is not reported as saved, even though the file has a
    // picture for it.
    EXPECT_FALSE(mergeExisting(file, withPoster).artworkSlots.contains(ArtworkSlotKind::poster));
    EXPECT_EQ(withPoster.artwork.poster->data, Bytes{9});
}

TEST(SavedTags, SeasonTitleOfAFile) {
    const struct {
        std::vector<MatroskaTag> tags;
        std::optional<std::string> title;
    } cases[] = {
        {{}, std::nullopt},
        {{tagAt(60, "EDITION", {st("TITLE", "Cut")}), tagAt(60, "SEASON", {st("TITLE", "  Series One\n")})}, "Series One"},
        {{tagAt(std::nullopt, "SEASON", {st("TITLE", "No level")})}, std::nullopt},
        {{tagAt(60, std::nullopt, {st("title", " "), st("Title", "Second")})}, "Second"},
        {{tagAt(50, "SEASON", {st("TITLE", "Wrong level")}), tagAt(60, "Season", {st("TITLE", "Right")})}, "Right"},
    };
    // The title comes from the first usable one on a level-60 tag that is not an edition. The
    // level must be given outright, so the type SEASON alone is not enough, and neither is SEASON
    // at level 50. A blank title is passed over for the next one, surrounding white space is
    // trimmed, and the case of names and types does not matter.
    for (const auto& c : cases) EXPECT_EQ(PlexNameParser::seasonTitle(fileWith(c.tags)), c.title);

    MatroskaTag targeted = tagAt(60, "SEASON", {st("TITLE", "Chapter")});
    // One chapter UID is enough to rule the tag out, although its level, type and title would
    // otherwise do.
    targeted.targets.chapterUIDs = {5};
    EXPECT_EQ(PlexNameParser::seasonTitle(fileWith({targeted})), std::nullopt);
}

TEST(SavedTags, DefaultSeasonNames) {
    const struct {
        std::string title;
        std::int64_t number;
        bool isDefault;
    } cases[] = {
        {"   ", 7, true},       {"", 0, true},           {"season 3", 3, true}, {"season 3", 4, false},
        {" SEASON 12\n", 12, true}, {"SPECIALS", 0, true}, {"SPECIALS", 1, false}, {"Season 03", 3, false},
        {"Series 1", 1, false},
    };
    // A blank title is a default for any number, "Season N" only for its own number, and
    // "Specials" only for 0. Case and outer white space are ignored, but "Season 03" is no default
    // for 3, as the digits must match the plain number.
    for (const auto& c : cases) EXPECT_EQ(isDefaultSeasonName(c.title, c.number), c.isDefault) << c.title << " " << c.number;
}

TEST(SavedTags, ParseWithSavedOverlaysTheFileOnTheName) {
    const MatroskaFile file = fileWith(MatroskaTagCodec::buildTags(MetadataFixtures::episode(), {}));

    // The name's season 2 wins over the tagged season 1, and the season fields the
    // tags filled are no longer saved.
    auto [metadata, saved] = PlexNameParser::parseWithSaved("/Media/Doctor Who/Season 2/Doctor Who - S02E03.mkv", file);
    // Nothing of the tagged season is mixed in: the whole season is the name's number 2 with its
    // default title. Mixing would give season 2 the summary or date of season 1.
    EXPECT_EQ(metadata.season, (SeasonMetadata{.number = 2, .title = "Season 2"}));
    EXPECT_EQ(metadata.item.title, "Rose");
    // The episode number can come only from the path, because tags do not give one back.
    EXPECT_EQ(metadata.item.episodeNumber, 3);
    EXPECT_EQ(metadata.collection->title, "Doctor Who");
    EXPECT_FALSE(saved.fields.contains(Key::seasonTitle));
    // Only the season's fields lose their saved mark. The title still came from the file and stays
    // marked.
    EXPECT_TRUE(saved.fields.contains(Key::title));

    // The same season keeps everything the tags said.
    std::tie(metadata, saved) = PlexNameParser::parseWithSaved("/Media/Doctor Who/Season 1/Doctor Who - S01E01.mkv", file);
    EXPECT_EQ(metadata.season, MetadataFixtures::episode().season);
    EXPECT_TRUE(saved.fields.contains(Key::seasonTitle));

    // A film takes its typed title and edition over the name's guess.
    const MatroskaFile filmFile = fileWith(MatroskaTagCodec::buildTags(MetadataFixtures::filmWithCollection(), {}));
    // std::tie assigns to the two names bound earlier, so both results are replaced together and
    // nothing of the previous parse remains.
    std::tie(metadata, saved) = PlexNameParser::parseWithSaved("/Media/Movies/Matrix (1999).mkv", filmFile);
    EXPECT_EQ(metadata.item.title, "The Matrix");
    // The path names no edition, so the one from the tags fills the gap.
    EXPECT_EQ(metadata.kind, MediaKind::film("Director's Cut"));
    EXPECT_EQ(metadata.collection->title, "The Matrix Collection");
}

} // namespace
} // namespace tessary

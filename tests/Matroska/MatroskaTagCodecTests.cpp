/*
 * Checks how buildTags turns media metadata, together with the tags a file already holds, into a
 * new tag list, and how encodeTagsPayload turns such a list into bytes. Small helpers make the
 * input tags, and describe renders a result as text, so most expectations are whole listings in
 * which a missing, extra or misplaced entry shows up. The listings fix the order of the result:
 * the tags made from the metadata come first, foreign entries without a track target join the
 * untyped level 50 tag, called the player copy here, and track tags follow at the end. Golden
 * files, hand-built EBML and two real files cover the rest.
 */
#include "EBML/MatroskaID.hpp"
#include "Matroska/ClusterScan.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/MatroskaTagCodec.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/GoldenFile.hpp"
#include "support/MetadataFixtures.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
namespace M = MatroskaID;
using MatroskaTagCodec::buildTags;
using MatroskaTagCodec::encodeTagsPayload;

// A readable rendering of a tag list, one SimpleTag a line, for the golden files and failure messages.
std::string describe(const std::vector<MatroskaTag>& tags) {
    // Edition, chapter and attachment UIDs are not printed, and a binary value shows only its
    // size, so two different tags can give the same text. Tests that depend on those parts compare
    // tags or encoded bytes instead.
    std::string out;
    // The lambda takes itself as its first argument because it has no name to call inside its own
    // body. Depth starts at 1, so a top-level SimpleTag is indented by two spaces and one nested
    // in it by four.
    const auto simple = [&](const auto& self, const MatroskaSimpleTag& tag, int depth) -> void {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + tag.name;
        if (tag.stringValue) out += " = \"" + *tag.stringValue + "\"";
        if (tag.binaryValue) out += " = binary(" + std::to_string(tag.binaryValue->size()) + ")";
        if (tag.language) out += " lang=" + *tag.language;
        if (tag.languageBCP47) out += " bcp47=" + *tag.languageBCP47;
        if (!tag.isDefault) out += " not-default";
        out += "\n";
        for (const auto& nested : tag.nested) self(self, nested, depth + 1);
    };
    for (const MatroskaTag& tag : tags) {
        out += "Tag";
        // Level and type print independently: a movie tag reads "Tag 50 MOVIE", while the player
        // copy, which has no type, reads only "Tag 50".
        if (tag.targets.targetTypeValue) out += " " + std::to_string(*tag.targets.targetTypeValue);
        if (tag.targets.targetType) out += " " + *tag.targets.targetType;
        for (auto uid : tag.targets.trackUIDs) out += " track:" + std::to_string(uid);
        if (tag.rawElement) out += " (stored bytes)";
        out += "\n";
        for (const auto& s : tag.simpleTags) simple(simple, s, 1);
    }
    return out;
}

MatroskaSimpleTag st(std::string name, std::string value) {
    return MatroskaSimpleTag{.name = std::move(name), .stringValue = std::move(value)};
}

// Sets no UIDs and no stored bytes, so the result counts as untargeted and buildTags may take its
// SimpleTags apart and merge them.
MatroskaTag tagAt(std::optional<std::uint64_t> level, std::optional<std::string> type,
                  std::vector<MatroskaSimpleTag> simpleTags) {
    return MatroskaTag{.targets = {.targetTypeValue = level, .targetType = std::move(type)},
                       .simpleTags = std::move(simpleTags)};
}

// A tag for track 7, as a parse gives it: its fields and its stored bytes.
MatroskaTag trackTag() {
    // The node and the fields below must describe the same tag, since tests read the fields
    // through describe and the bytes through the encoder.
    const W::Node node =
        W::master(M::tag, {W::master(M::targets, {W::uintElement(M::tagTrackUID, 7, 2)}),
                           W::master(M::simpleTag, {W::stringElement(M::tagName, "BPS"), W::stringElement(M::tagString, "96000")})});
    MatroskaTag tag{.targets = {.trackUIDs = {7}}, .simpleTags = {st("BPS", "96000")}};
    // The stored bytes are the whole Tag element, not just its content, so the encoder can put
    // them into the payload unchanged.
    tag.rawElement = W::build({node});
    return tag;
}

// What a file written by other tools might hold beside the system's own tags.
std::vector<MatroskaTag> foreignTags() {
    // ENCODER stands in two of these tags with the same value, to show that it is merged into one
    // entry. "title" and SCREENPLAY_BY match owned names and must go, while PUBLISHER is carried
    // over.
    return {
        tagAt(50, "MOVIE", {st("title", "Old Title"), st("ENCODER", "x264"), st("COMMENT", "foreign comment")}),
        trackTag(),
        tagAt(30, std::nullopt, {st("PUBLISHER", "Someone"), st("ENCODER", "x264"), st("SCREENPLAY_BY", "Gone")}),
    };
}

std::vector<CustomTag> preservedTags() {
    // The first entry repeats the foreign ENCODER in lower case. The second names level 70, yet
    // the film test below finds it in the player copy at level 50, after the carried entries.
    return {CustomTag{.targetTypeValue = 50, .name = "encoder", .value = "x264"},
            CustomTag{.targetTypeValue = 70, .targetType = "COLLECTION", .name = "RATING_SOURCE", .value = "custom"}};
}

TEST(MatroskaTagCodec, GoldenTagsForEveryKind) {
    using namespace MetadataFixtures;
    // Only the film case has foreign and custom tags to merge. The other cases start from an empty
    // list, so their golden files show purely what the metadata gives.
    MediaMetadata filmWithForeign = filmWithCollection();
    filmWithForeign.preservedCustomTags = preservedTags();
    const struct {
        std::string name;
        MediaMetadata metadata;
        std::vector<MatroskaTag> existing;
    } cases[] = {
        {"film-collection", filmWithForeign, foreignTags()},
        {"episode", episode(), {}},
        {"alternate-cut", alternateCut(), {}},
        {"extra-film", extra(ExtraScope::film), {}},
        {"extra-series", extra(ExtraScope::series), {}},
        {"extra-season", extra(ExtraScope::season), {}},
        {"extra-episode", extra(ExtraScope::episode), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tags = buildTags(c.metadata, c.existing);
        // The text file makes a difference readable; the binary one also pins the encoded bytes,
        // including what describe leaves out.
        GoldenFile::check("tags/" + c.name + ".txt", describe(tags));
        GoldenFile::check("tags/" + c.name + ".bin", encodeTagsPayload(tags));
    }
}

TEST(MatroskaTagCodec, OwnedNames) {
    // The count is pinned, so adding or removing an owned name fails here until the number is
    // changed too. An owned name matters to existing files: a foreign SimpleTag with that name is
    // dropped on the next build.
    EXPECT_EQ(MatroskaTagCodec::tessaryOwnedTagNames.size(), 29u);
    EXPECT_TRUE(MatroskaTagCodec::isOwnedTagName("screenplay_by"));
    EXPECT_TRUE(MatroskaTagCodec::isOwnedTagName("Tessary_Synopsis_Source"));
    // buildTags can itself write a COMMENT, but the name is not owned: a foreign comment has to
    // survive when the metadata brings none.
    EXPECT_FALSE(MatroskaTagCodec::isOwnedTagName("COMMENT"));
    EXPECT_FALSE(MatroskaTagCodec::isOwnedTagName("COUNTRY"));
    EXPECT_FALSE(MatroskaTagCodec::isOwnedTagName("CHARACTER"));
    // Full case mapping: a dotless i upper-cases to I.
    EXPECT_TRUE(MatroskaTagCodec::isOwnedTagName("t\u0131tle"));
}

MediaMetadata bare(MediaKind kind, std::string title) {
    // No collection, dates or custom tags are set, so each further line in an expected listing can
    // be traced to what the test adds.
    return MediaMetadata{.kind = std::move(kind), .item = {.title = std::move(title)}, .synopsisState = {}, .externalIDs = {}};
}

TEST(MatroskaTagCodec, SmallestBlocksAndBlankTitles) {
    // The edition rows show that blankness and trimming differ. Spaces and tabs alone count as no
    // edition. " Extended " keeps its spaces in the titles, giving "F ( Extended )", but is
    // trimmed for COMMENT. A lone newline still makes an edition tag and changes the player title,
    // yet leaves no COMMENT.
    const struct {
        std::string name;
        MediaMetadata metadata;
        std::string expected;
    } cases[] = {
        {"film with a title", bare(MediaKind::film(), "Solo"),
         "Tag 50 MOVIE\n  TITLE = \"Solo\"\n  CONTENT_TYPE = \"Feature Film\"\nTag 50\n  TITLE = \"Solo\"\n"},
        {"film, blank collection", [] {
             // A blank collection title gives a film no level 70 tag, and with its own title empty
             // there is no player copy either.
             auto m = bare(MediaKind::film(), "");
             m.collection = CollectionMetadata{.isFilmCollection = true, .title = "  "};
             return m;
         }(),
         "Tag 50 MOVIE\n  CONTENT_TYPE = \"Feature Film\"\n"},
        {"episode, blank series", [] {
             // Unlike for a film, the collection tag stays, because it carries the "TV Show"
             // content type. The episode tag and the player copy would be empty and are left out.
             auto m = bare(MediaKind::episode(), "");
             m.collection = CollectionMetadata{.isFilmCollection = false, .title = "  "};
             return m;
         }(),
         "Tag 70 COLLECTION\n  CONTENT_TYPE = \"TV Show\"\n"},
        {"extra, blank collection", [] {
             // An extra keeps its collection tag and its player copy even when neither has a
             // single SimpleTag.
             auto m = bare(MediaKind::extra(ExtraScope::series, ExtraCategory::short_), "");
             m.collection = CollectionMetadata{.isFilmCollection = false, .title = "  "};
             return m;
         }(),
         "Tag 70 COLLECTION\nTag 50 EPISODE\n  CONTENT_TYPE = \"Short\"\nTag 50\n"},
        {"film, blank edition", bare(MediaKind::film(" \t "), "F"),
         "Tag 50 MOVIE\n  TITLE = \"F\"\n  CONTENT_TYPE = \"Feature Film\"\nTag 50\n  TITLE = \"F\"\n"},
        {"film, padded edition", bare(MediaKind::film(" Extended "), "F"),
         "Tag 60 EDITION\n  TITLE = \" Extended \"\nTag 50 MOVIE\n  TITLE = \"F\"\n  CONTENT_TYPE = \"Feature Film\"\n"
         "  COMMENT = \"Extended\"\nTag 50\n  TITLE = \"F ( Extended )\"\n  COMMENT = \"Extended\"\n"},
        {"film, a day its month does not have", [] {
             auto m = bare(MediaKind::film(), "F");
             // February has no day 30, so only the day is dropped: both DATE_RELEASED and the
             // player's DATE become "2005-02".
             m.item.releaseDate = PartialDate{.year = 2005, .month = 2, .day = 30};
             return m;
         }(),
         "Tag 50 MOVIE\n  TITLE = \"F\"\n  DATE_RELEASED = \"2005-02\"\n  CONTENT_TYPE = \"Feature Film\"\nTag 50\n"
         "  TITLE = \"F\"\n  DATE_RELEASED = \"2005-02\"\n  DATE = \"2005-02\"\n"},
        {"film, edition of a newline", bare(MediaKind::film("\n"), "F"),
         "Tag 60 EDITION\n  TITLE = \"\n\"\nTag 50 MOVIE\n  TITLE = \"F\"\n  CONTENT_TYPE = \"Feature Film\"\nTag 50\n"
         "  TITLE = \"F (\n)\"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(buildTags(c.metadata, {})), c.expected) << c.name;
}

TEST(MatroskaTagCodec, SynopsisGenresAndIdentifiers) {
    auto film = bare(MediaKind::film(), "F");
    film.item.summary = "Same.";
    // Apart from the surrounding spaces this equals the summary. The movie tag then writes the
    // text as SUMMARY and DESCRIPTION without a SYNOPSIS, while the player copy gets both
    // DESCRIPTION and SYNOPSIS.
    film.item.detailedSynopsis = " Same. ";
    EXPECT_EQ(describe(buildTags(film, {})), "Tag 50 MOVIE\n  TITLE = \"F\"\n  SUMMARY = \"Same.\"\n"
                                             "  DESCRIPTION = \"Same.\"\n  CONTENT_TYPE = \"Feature Film\"\n"
                                             "Tag 50\n  TITLE = \"F\"\n  DESCRIPTION = \"Same.\"\n  SYNOPSIS = \"Same.\"\n");
    // With no summary, the long text goes out as SYNOPSIS alone and is not copied into SUMMARY or
    // DESCRIPTION.
    film.item.summary.reset();
    film.item.detailedSynopsis = "Long.";
    // The stored prefix does not decide the kind: "tv/603" on a film is written as "movie/603",
    // both in the TMDB tag and in the player's URL.
    film.externalIDs.tmdb = "tv/603";
    EXPECT_EQ(describe(buildTags(film, {})), "Tag 50 MOVIE\n  TITLE = \"F\"\n  SYNOPSIS = \"Long.\"\n"
                                             "  CONTENT_TYPE = \"Feature Film\"\n  TMDB = \"movie/603\"\nTag 50\n"
                                             "  TITLE = \"F\"\n  SYNOPSIS = \"Long.\"\n"
                                             "  TMDBURL = \"https://www.themoviedb.org/movie/603\"\n");

    // The provenance goes with the composed synopsis only while that is the active choice.
    auto composed = MetadataFixtures::filmWithCollection();
    const auto provenance = [](const MediaMetadata& m) {
        return describe(buildTags(m, {})).find("TESSARY_SYNOPSIS_SOURCE") != std::string::npos;
    };
    EXPECT_TRUE(provenance(composed));
    // The composed text is still stored at this point; changing the active choice alone is enough
    // to drop its source tag.
    composed.synopsisState.activeSelection = SynopsisChoice::manualEdit();
    EXPECT_FALSE(provenance(composed));
    composed.synopsisState.activeSelection = SynopsisChoice::composed();
    // Here the composed choice is active again but has no text behind it, so there is nothing
    // whose source could be named.
    composed.synopsisState.composed.reset();
    EXPECT_FALSE(provenance(composed));

    auto episode = bare(MediaKind::episode(), "E");
    episode.collection = CollectionMetadata{.isFilmCollection = false, .title = "S", .genres = {"Drama"},
                                            .externalIDs = {.tmdb = "57243"}};
    // The episode's own identifier "1000" appears nowhere in the result. The TMDB tag and the
    // player's URL both use the series' "57243".
    episode.externalIDs.tmdb = "1000";
    EXPECT_EQ(describe(buildTags(episode, {})),
              "Tag 70 COLLECTION\n  TITLE = \"S\"\n  GENRE = \"Drama\"\n  CONTENT_TYPE = \"TV Show\"\n  TMDB = \"tv/57243\"\n"
              "Tag 50 EPISODE\n  TITLE = \"E\"\n"
              "Tag 50\n  TITLE = \"E\"\n  SHOW = \"S\"\n  GENRE = \"Drama\"\n"
              "  TMDBURL = \"https://www.themoviedb.org/tv/57243\"\n");
}

TEST(MatroskaTagCodec, ForeignSimpleTagsAreCarriedOnce) {
    auto film = bare(MediaKind::film(), "F");
    // Without a comment of its own, the file's comment survives; the lower-case
    // title and the owned screenplay credit go; duplicates across tags and against
    // the custom tags (names differing only in letter case) are kept once.
    film.preservedCustomTags = preservedTags();
    // ENCODER keeps the file's upper-case spelling, because carried tags are taken before the
    // custom ones and the first of two equal entries stays.
    std::vector<MatroskaTag> tags = buildTags(film, foreignTags());
    EXPECT_EQ(describe(tags), "Tag 50 MOVIE\n  TITLE = \"F\"\n  CONTENT_TYPE = \"Feature Film\"\n"
                              "Tag 50\n  TITLE = \"F\"\n  ENCODER = \"x264\"\n  COMMENT = \"foreign comment\"\n"
                              "  PUBLISHER = \"Someone\"\n  RATING_SOURCE = \"custom\"\n"
                              "Tag track:7 (stored bytes)\n  BPS = \"96000\"\n");

    // With a version note the system writes its own comment and the foreign one goes.
    film.item.versionNote = "Mine";
    tags = buildTags(film, foreignTags());
    EXPECT_NE(describe(tags).find("COMMENT = \"Mine\""), std::string::npos);
    EXPECT_EQ(describe(tags).find("foreign comment"), std::string::npos);

    // A carried SimpleTag keeps everything it had.
    film.preservedCustomTags.clear();
    // Only the first of two entries with the same key is kept, so this one has to come before the
    // empty NOTES below for its binary value, language and child to survive.
    MatroskaSimpleTag rich{.name = "Notes", .binaryValue = Bytes{1, 2}, .language = "ger", .isDefault = false,
                           .nested = {st("SOURCE", "disc")}};
    tags = buildTags(film, {tagAt(std::nullopt, std::nullopt, {rich}),
                            tagAt(70, "COLLECTION", {MatroskaSimpleTag{.name = "NOTES", .stringValue = ""}})});
    // A binary value and an empty text give the same key, so the second one goes.
    ASSERT_EQ(tags.size(), 2u) << describe(tags);
    EXPECT_TRUE(tags[1].simpleTags == (std::vector{st("TITLE", "F"), st("COMMENT", "Mine"), rich})) << describe(tags);

    // Names compare under full case mapping ("\u00DF" upper-cases to "SS"); a name
    // holding "=" does not pass for another name and value.
    film.preservedCustomTags = {CustomTag{.targetTypeValue = 50, .name = "MASSE", .value = "1"}};
    tags = buildTags(film, {tagAt(30, std::nullopt, {st("Ma\u00DFe", "1"), st("A=B", "C"), st("A", "B=C")})});
    ASSERT_EQ(tags.size(), 2u) << describe(tags);
    EXPECT_TRUE(tags[1].simpleTags == (std::vector{st("TITLE", "F"), st("COMMENT", "Mine"), st("Ma\u00DFe", "1"),
                                                   st("A=B", "C"), st("A", "B=C")}))
        << describe(tags);
}

TEST(MatroskaTagCodec, CarriedTagsWithoutAPlayerCopyGetATagOfTheirOwn) {
    // An extra always has its player copy; a film without any player value has none.
    auto film = bare(MediaKind::film(), " ");
    // PUBLISHER has no player copy to join, so an untyped level 50 tag is made to hold it. The
    // track tag comes first in the input but still ends up last.
    const auto tags = buildTags(film, {trackTag(), tagAt(30, std::nullopt, {st("PUBLISHER", "P")})});
    EXPECT_EQ(describe(tags), "Tag 50 MOVIE\n  CONTENT_TYPE = \"Feature Film\"\nTag 50\n  PUBLISHER = \"P\"\n"
                              "Tag track:7 (stored bytes)\n  BPS = \"96000\"\n");
}

TEST(MatroskaTagCodec, TagsOfRealFilesAreMergedAndTrackTagsKeptByteForByte) {
    // Another muxer's file: a global encoder tag and one tag per track.
    const MatroskaFile ffmpeg = MatroskaParser::parse(TestData::path("ffmpeg-cues.mkv"), ClusterScan::everyCluster);
    ASSERT_EQ(ffmpeg.tags.size(), 3u);
    const auto tags = buildTags(MetadataFixtures::episode(), ffmpeg.tags);
    // Four tags come from the episode and two are the file's track tags. The global encoder tag
    // does not survive as a tag: its ENCODER entry moves to the end of the player copy at index 3.
    ASSERT_EQ(tags.size(), 6u);
    EXPECT_EQ(tags[3].simpleTags.back(), st("ENCODER", "Lavf59.27.100"));
    EXPECT_EQ(tags[4], ffmpeg.tags[1]);
    EXPECT_EQ(tags[5], ffmpeg.tags[2]);
    const Bytes payload = encodeTagsPayload(tags);
    Bytes trackTags = *ffmpeg.tags[1].rawElement;
    trackTags.insert(trackTags.end(), ffmpeg.tags[2].rawElement->begin(), ffmpeg.tags[2].rawElement->end());
    // Must hold before the next check, which steps back from the payload's end by this many bytes
    // and would otherwise start before its beginning.
    ASSERT_GE(payload.size(), trackTags.size());
    EXPECT_TRUE(std::equal(trackTags.begin(), trackTags.end(), payload.end() - static_cast<std::ptrdiff_t>(trackTags.size())));

    // A file with a foreign SimpleTag holding a nested one: it moves with its child and language;
    // the file's own title and date are the system's names and go.
    const MatroskaFile mkvmerge = MatroskaParser::parse(TestData::path("mkvmerge-full.mkv"), ClusterScan::everyCluster);
    const auto merged = buildTags(MetadataFixtures::filmWithCollection(), mkvmerge.tags);
    const std::string text = describe(merged);
    // The four spaces before SORT_WITH are part of the check: they show that it is still nested in
    // COLLECTION and was not lifted beside it.
    EXPECT_NE(text.find("  COLLECTION = \"Sample Collection\" bcp47=und\n    SORT_WITH = \"Collection, Sample\"\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Sample Title"), std::string::npos) << text;
    EXPECT_EQ(text.find("2001-02-03"), std::string::npos) << text;
}

TEST(MatroskaTagCodec, EncodesEveryFieldInItsPlace) {
    // The values probe edges: a UID of zero is still written, and the attachment UID fills eight
    // distinct bytes, so a wrong byte order would show. An empty string value is written, whereas
    // an empty language is left out.
    const MatroskaTag tag{
        .targets = {.targetTypeValue = 50, .targetType = "MOVIE", .trackUIDs = {0, 300}, .editionUIDs = {1},
                    .chapterUIDs = {2}, .attachmentUIDs = {0x0102030405060708}},
        .simpleTags = {MatroskaSimpleTag{.name = "A", .stringValue = "", .language = "", .languageBCP47 = "en"},
                       MatroskaSimpleTag{.name = "B", .binaryValue = Bytes{9}, .language = "eng", .isDefault = false,
                                         .nested = {st("C", "c")}}},
    };
    // The order of the nodes is part of the check. Targets comes first, with its level, type and
    // then UIDs. In a SimpleTag, the default flag is written only when it is false, and nested
    // SimpleTags follow it.
    const W::Node expected = W::master(
        M::tag,
        {W::master(M::targets, {W::uintElement(M::targetTypeValue, 50), W::stringElement(M::targetType, "MOVIE"),
                                W::uintElement(M::tagTrackUID, 0), W::uintElement(M::tagTrackUID, 300),
                                W::uintElement(M::tagEditionUID, 1), W::uintElement(M::tagChapterUID, 2),
                                W::uintElement(M::tagAttachmentUID, 0x0102030405060708)}),
         W::master(M::simpleTag, {W::stringElement(M::tagName, "A"), W::stringElement(M::tagString, ""),
                                  W::stringElement(M::tagLanguageBCP47, "en")}),
         W::master(M::simpleTag,
                   {W::stringElement(M::tagName, "B"), W::element(M::tagBinary, {9}), W::stringElement(M::tagLanguage, "eng"),
                    W::element(M::tagDefault, {0}),
                    W::master(M::simpleTag, {W::stringElement(M::tagName, "C"), W::stringElement(M::tagString, "c")})})});
    // Built in memory: encoded from its fields, even with UIDs.
    EXPECT_EQ(encodeTagsPayload({tag}), W::build({expected}));

    // An empty Targets is still written.
    EXPECT_EQ(encodeTagsPayload({MatroskaTag{}}), W::build({W::master(M::tag, {W::master(M::targets, {})})}));
    // The payload is only the content of the Tags element, without its header, so no tags means no
    // bytes.
    EXPECT_TRUE(encodeTagsPayload({}).empty());

    // Stored bytes are used only for a targeted tag.
    MatroskaTag stored = trackTag();
    // The fields now disagree with the stored bytes, and the bytes win. Editing the fields of a
    // parsed track tag therefore has no effect while its rawElement is set.
    stored.simpleTags = {st("CHANGED", "ignored")};
    EXPECT_EQ(encodeTagsPayload({stored}), *stored.rawElement);
    MatroskaTag untargeted = tagAt(50, std::nullopt, {st("X", "y")});
    // Without a track target the tag is encoded from its fields, so leftover stored bytes cannot
    // hide what those fields say.
    untargeted.rawElement = Bytes{0xEC, 0x80};
    EXPECT_NE(encodeTagsPayload({untargeted}), *untargeted.rawElement);
}

} // namespace
} // namespace tessary

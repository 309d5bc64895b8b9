/*
 * Exercises the splitting of a byte buffer into its direct EBML children, first on small
 * hand-built payloads and then on sample files from real muxers. iterateChildren() goes one level
 * deep and reports offsets relative to the buffer it was given, so going deeper means cutting out
 * a child's payload and calling it again. Walker does this recursively and gathers which
 * identifiers occur under which parent; the identifier constants are then compared with that
 * record. Damaged or truncated input is expected to shorten the list, not to raise an error.
 */
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
using MatroskaParser::ChildSlice;

// Both ranges share their end; they differ only at the start, where the element range also takes
// in the ID and the size field.
ChildSlice slice(std::uint32_t id, std::uint64_t start, std::uint64_t dataStart, std::uint64_t end) {
    return ChildSlice{.id = id, .elementRange = {start, end}, .payloadRange = {dataStart, end}};
}

TEST(IterateChildren, ListsChildrenInOrderWithTheirRanges) {
    // The string's size field is widened to 4 bytes, so its header takes 5: it starts at 3, its
    // data at 8, and the 6 characters end at 14. The last element holds a child of its own, which
    // must not appear in the list.
    const Bytes payload = W::build({W::uintElement(0xD7, 1), W::stringElement(0x86, "A_FLAC").sized(4),
                                    W::voidElement(3), W::master(0xE1, {W::uintElement(0x9F, 2)})});
    EXPECT_EQ(MatroskaParser::iterateChildren(payload),
              (std::vector<ChildSlice>{slice(0xD7, 0, 2, 3), slice(0x86, 3, 8, 14), slice(0xEC, 14, 16, 17),
                                       slice(0xE1, 17, 19, 22)}));
    EXPECT_TRUE(MatroskaParser::iterateChildren({}).empty());
}

TEST(IterateChildren, IsLenientAtTheEndsOfThePayload) {
    const auto first = W::uintElement(0xD7, 1); // 3 bytes
    struct Row {
        const char* name;
        std::vector<W::Node> nodes;
        std::vector<ChildSlice> expected;
    };
    // An unknown size swallows what follows: with 2 header bytes, 3 data bytes and the 3-byte
    // sibling, the slice runs to 8 and the sibling is not listed separately. In the rows that end
    // the list, the children found before the bad bytes are kept.
    const Row rows[] = {
        {"a size past the end is cut there",
         {first, W::element(0x86, {1, 2}).declaring(50)},
         {slice(0xD7, 0, 2, 3), slice(0x86, 3, 5, 7)}},
        {"an unknown size runs to the end", {W::element(0xE1, {9, 9, 9}).unknown(), first}, {slice(0xE1, 0, 2, 8)}},
        {"an unknown size of width 8", {W::element(0xE1, {9}).unknown(8)}, {slice(0xE1, 0, 9, 10)}},
        {"a zero byte ends the list", {first, W::raw({0x00, 0xD7, 0x81, 0x01})}, {slice(0xD7, 0, 2, 3)}},
        {"a five-byte identifier ends the list", {first, W::raw({0x08, 0, 0, 0, 0, 0x80})}, {slice(0xD7, 0, 2, 3)}},
        {"a header cut by the end ends the list", {first, W::raw({0x42, 0x86, 0x40})}, {slice(0xD7, 0, 2, 3)}},
        {"an identifier cut by the end ends the list", {first, W::raw({0x42})}, {slice(0xD7, 0, 2, 3)}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MatroskaParser::iterateChildren(W::build(row.nodes)), row.expected) << row.name;
    }
}

// Walks every master the system reads and records which identifiers stand in which parent.
class Walker {
public:
    // Keyed by the parent's identifier, not by its position, so the children of equal elements are
    // pooled, across files too when one Walker reads several.
    std::map<std::uint32_t, std::set<std::uint32_t>> childrenOf;

    // The child ranges count from the start of this payload, so the recursive call must cut its
    // view from the same payload and not from the whole file.
    void walk(std::uint32_t parent, ByteView payload) {
        for (const auto& child : MatroskaParser::iterateChildren(payload)) {
            childrenOf[parent].insert(child.id);
            // Leaves are recorded but not entered, since their values would be misread as element
            // headers. ChapterAtom and SimpleTag can contain themselves, so the depth follows the
            // nesting in the file.
            if (masters.contains(child.id)) {
                walk(child.id, payload.subspan(child.payloadRange.start, child.payloadRange.length()));
            }
        }
    }

private:
    // Cluster is deliberately not listed: it is recorded as a child of the Segment, but its
    // contents are not walked.
    const std::set<std::uint32_t> masters{
        MatroskaID::ebml,        MatroskaID::segment,      MatroskaID::seekHead,    MatroskaID::seek,
        MatroskaID::info,        MatroskaID::tracks,       MatroskaID::trackEntry,  MatroskaID::video,
        MatroskaID::audio,       MatroskaID::cues,         MatroskaID::cuePoint,    MatroskaID::cueTrackPositions,
        MatroskaID::chapters,    MatroskaID::editionEntry, MatroskaID::chapterAtom, MatroskaID::chapterDisplay,
        MatroskaID::attachments, MatroskaID::attachedFile, MatroskaID::tags,        MatroskaID::tag,
        MatroskaID::targets,     MatroskaID::simpleTag,
    };
};

// The identifiers checked against what two independent muxers wrote; the few that
// no sample holds (ChapterSkipType, EditionFlagOrdered, TagDefault, TagBinary and the like) are
// checked against the Matroska element registry by hand.
TEST(MatroskaID, MatchesWhatIndependentMuxersWrite) {
    Walker walker;
    for (const char* name : {"ffmpeg-cues.mkv", "ffmpeg-stream.mkv", "mkvmerge-full.mkv", "ffmpeg.webm"}) {
        // The parent 0 stands for the file itself, whose children are the EBML header and the
        // Segment. One Walker takes in the four samples, so an identifier needs to occur in just
        // one of them.
        walker.walk(0, TestData::read(name));
    }
    namespace M = MatroskaID;
    // This is a lower bound: each pair listed must have been seen, but further children in the
    // samples do not fail the test.
    const std::map<std::uint32_t, std::set<std::uint32_t>> expected{
        {0, {M::ebml, M::segment}},
        {M::ebml,
         {M::ebmlVersion, M::ebmlReadVersion, M::ebmlMaxIDLength, M::ebmlMaxSizeLength, M::docType, M::docTypeVersion,
          M::docTypeReadVersion}},
        {M::segment,
         {M::seekHead, M::void_, M::info, M::tracks, M::chapters, M::cluster, M::cues, M::attachments, M::tags}},
        {M::seekHead, {M::seek, M::crc32}},
        {M::seek, {M::seekID, M::seekPosition}},
        {M::info, {M::segmentUID, M::timestampScale, M::duration, M::dateUTC, M::title, M::muxingApp, M::writingApp}},
        {M::tracks, {M::trackEntry}},
        {M::trackEntry,
         {M::trackNumber, M::trackUID, M::trackType, M::trackName, M::trackLanguage, M::trackLanguageBCP47, M::codecID,
          M::video, M::audio}},
        {M::video, {M::pixelWidth, M::pixelHeight}},
        {M::audio, {M::channels}},
        {M::cues, {M::cuePoint}},
        {M::cuePoint, {M::cueTime, M::cueTrackPositions}},
        {M::cueTrackPositions, {M::cueTrack, M::cueClusterPosition}},
        {M::chapters, {M::editionEntry}},
        {M::editionEntry, {M::editionUID, M::editionFlagHidden, M::editionFlagDefault, M::chapterAtom}},
        {M::chapterAtom,
         {M::chapterUID, M::chapterTimeStart, M::chapterTimeEnd, M::chapterFlagHidden, M::chapterDisplay,
          M::chapterAtom}},
        {M::chapterDisplay, {M::chapString, M::chapLanguage, M::chapLanguageBCP47}},
        {M::attachments, {M::attachedFile}},
        {M::attachedFile, {M::fileDescription, M::fileName, M::fileMediaType, M::fileData, M::fileUID}},
        {M::tags, {M::tag}},
        {M::tag, {M::targets, M::simpleTag}},
        {M::targets, {M::targetTypeValue, M::targetType, M::tagTrackUID}},
        {M::simpleTag, {M::tagName, M::tagString, M::tagLanguage, M::tagLanguageBCP47, M::simpleTag}},
    };
    for (const auto& [parent, children] : expected) {
        for (const std::uint32_t child : children) {
            // Indexing the map adds an empty set for a parent that was never met, so a missing
            // parent is reported child by child instead of crashing.
            EXPECT_TRUE(walker.childrenOf[parent].contains(child)) << std::hex << child << " in " << parent;
        }
    }
    EXPECT_EQ(MatroskaID::level1IDs.size(), 10u);
    // Void and CRC-32 can stand inside a Segment without being level 1 elements, so they are the
    // two exceptions to the rule.
    for (const std::uint32_t id : walker.childrenOf[M::segment]) {
        EXPECT_EQ(MatroskaID::isLevel1(id), id != M::void_ && id != M::crc32) << std::hex << id;
    }
    EXPECT_TRUE(MatroskaID::isLevel1(M::ebml));
    EXPECT_TRUE(MatroskaID::isLevel1(M::segment));
}

TEST(IterateChildren, SplitsRealFilesDownToTheirValues) {
    const Bytes webm = TestData::read("ffmpeg.webm");
    const auto top = MatroskaParser::iterateChildren(webm);
    // Must stop the test on failure, because top[1] is indexed right after it.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].elementRange.end, webm.size());
    // The views in the map below point into webm, so that buffer has to outlive them.
    const ByteView header = ByteView(webm).subspan(top[0].payloadRange.start, top[0].payloadRange.length());
    std::map<std::uint32_t, ByteView> fields;
    for (const auto& child : MatroskaParser::iterateChildren(header)) {
        // The offsets are relative to the header's payload, which is why the cut is made from
        // header and not from webm.
        fields[child.id] = header.subspan(child.payloadRange.start, child.payloadRange.length());
    }
    EXPECT_EQ(EBMLCodec::readUTF8(fields[MatroskaID::docType]), "webm");
    EXPECT_EQ(EBMLCodec::readUInt(fields[MatroskaID::docTypeVersion]), 4u);

    // Written to a pipe, the Segment's size is unknown and runs to the end of the file.
    const Bytes stream = TestData::read("ffmpeg-stream.mkv");
    const auto streamTop = MatroskaParser::iterateChildren(stream);
    ASSERT_EQ(streamTop.size(), 2u);
    // The Segment's identifier is 4 bytes long, so the size field begins 4 bytes after the
    // element. A field that decodes but holds no size is how an unknown size shows up, as distinct
    // from a field that cannot be read.
    EXPECT_EQ(EBMLCodec::readDataSize(stream, streamTop[1].elementRange.start + 4)->size, std::nullopt);
    EXPECT_EQ(streamTop[1].elementRange.end, stream.size());
}

} // namespace
} // namespace tessary

/*
 * Pins down the value types that describe a parsed Matroska file, along with the range merging
 * that works on byte spans. The tests fill the models by hand instead of parsing, so a failure
 * points at the derived values themselves: positions, fallbacks, enum mappings and equality. The
 * largest case lays out a small element tree with the test writer, copies the resulting positions
 * into a MatroskaFile and compares its protected ranges with those same positions. Ranges are
 * half-open throughout: the end offset is the first byte after the element.
 */
#include "EBML/MatroskaID.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;

// Stores the arguments as given and does not check that endOffset agrees with the widths and the
// data size, so a caller must pass a consistent set. A dataSize of nullopt stands for an element
// of unknown size.
EBMLElementHeader header(std::uint32_t id, std::uint64_t offset, int idLength, int sizeLength,
                         std::optional<std::uint64_t> dataSize, std::uint64_t endOffset) {
    EBMLElementHeader h;
    h.id = id;
    h.offset = offset;
    h.idLength = idLength;
    h.sizeLength = sizeLength;
    h.dataSize = dataSize;
    h.endOffset = endOffset;
    return h;
}

TEST(EBMLElementHeader, DerivesItsPositions) {
    // The ID takes 4 bytes from offset 100, so the size field starts at 104; that field takes 2,
    // so the data starts at 106. With 30 bytes of data the element ends at 136, and 4 + 2 + 30
    // gives the total of 36.
    const auto h = header(MatroskaID::info, 100, 4, 2, 30, 136);
    EXPECT_EQ(h.sizeFieldOffset(), 104u);
    EXPECT_EQ(h.dataOffset(), 106u);
    EXPECT_EQ(h.totalSize(), 36u);
    EXPECT_EQ(h.range(), (ByteRange{100, 136}));
    EXPECT_EQ(h.dataRange(), (ByteRange{106, 136}));
    // An element of unknown size ends where the parser found its end.
    const auto open = header(MatroskaID::cluster, 0x1'0000'0000, 4, 1, std::nullopt, 0x1'0000'1000);
    // The data start still comes from the two widths: 0x1'0000'0000 + 4 + 1. The offset lies above
    // 32 bits, so a position squeezed into a 32-bit integer would show up here.
    EXPECT_EQ(open.dataRange(), (ByteRange{0x1'0000'0005, 0x1'0000'1000}));
}

TEST(MatroskaTargets, DefaultsToTheFilmLevelAndKnowsSpecificTargets) {
    MatroskaTargets targets;
    // With no level stored, the effective value falls back to 50, while targetTypeValue itself
    // stays unset.
    EXPECT_EQ(targets.effectiveTypeValue(), 50u);
    EXPECT_FALSE(targets.isSpecificTarget());
    targets.targetTypeValue = 30;
    targets.targetType = "CHAPTER";
    EXPECT_EQ(targets.effectiveTypeValue(), 30u);
    // A level and its name say how broad a tag is, not which item it belongs to. Only a UID in one
    // of the lists makes the target specific.
    EXPECT_FALSE(targets.isSpecificTarget());
    for (auto list : {&MatroskaTargets::trackUIDs, &MatroskaTargets::editionUIDs, &MatroskaTargets::chapterUIDs,
                      &MatroskaTargets::attachmentUIDs}) {
        // A fresh object in each pass leaves one list filled and the other three empty, so a list
        // forgotten by isSpecificTarget() cannot hide behind another.
        MatroskaTargets specific;
        (specific.*list).push_back(7);
        EXPECT_TRUE(specific.isSpecificTarget());
    }
}

TEST(MatroskaTrackSummary, IdentityAndKind) {
    MatroskaTrackSummary track;
    track.number = 2;
    // Until a UID is known the track number serves as identity; once uid is set it wins, so the id
    // changes from 2 to 99.
    EXPECT_EQ(track.id(), 2u);
    track.uid = 99;
    EXPECT_EQ(track.id(), 99u);

    using Kind = MatroskaTrackSummary::TrackKind;
    EXPECT_EQ(MatroskaTrackSummary::kindForTrackType(1), Kind::video);
    EXPECT_EQ(MatroskaTrackSummary::kindForTrackType(2), Kind::audio);
    EXPECT_EQ(MatroskaTrackSummary::kindForTrackType(17), Kind::subtitle);
    // A type number without a kind of its own and a missing type both end up as other, so callers
    // get a kind in either case.
    EXPECT_EQ(MatroskaTrackSummary::kindForTrackType(3), Kind::other);
    EXPECT_EQ(MatroskaTrackSummary::kindForTrackType(std::nullopt), Kind::other);
    for (const Kind kind : allCases<Kind>()) EXPECT_EQ(fromRaw<Kind>(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(Kind::subtitle), "subtitle");
    // The lookup is case-sensitive: "video" is a raw value, "Video" is not.
    EXPECT_EQ(fromRaw<Kind>("Video"), std::nullopt);
}

TEST(ChapterSkipType, KnowsOnlyTheEightMatroskaValues) {
    std::uint64_t expected = 0;
    // The counter serves as both the expected raw value and the tally, so the enum must list its
    // cases in ascending order from 0 without gaps. Afterwards it has to stand at 8.
    for (const ChapterSkipType type : allCases<ChapterSkipType>()) {
        EXPECT_EQ(rawValue(type), expected);
        EXPECT_EQ(chapterSkipTypeFromRaw(expected), type);
        ++expected;
    }
    EXPECT_EQ(expected, 8u);
    EXPECT_EQ(chapterSkipTypeFromRaw(2), ChapterSkipType::endCredits);
    // 8 is the first value past the end; it yields nothing instead of being cast to an enum value
    // that does not exist.
    EXPECT_EQ(chapterSkipTypeFromRaw(8), std::nullopt);
    EXPECT_EQ(chapterSkipTypeFromRaw(9), std::nullopt);
}

TEST(SegmentInfoSummary, RawChildrenTakeNoPartInEquality) {
    SegmentInfoSummary a;
    a.title = "Film";
    a.rawChildren = {{.id = MatroskaID::title, .rawElement = {0x7B, 0xA9, 0x84, 'F', 'i', 'l', 'm'}}};
    SegmentInfoSummary b = a;
    // The copies now differ in their raw bytes alone and must still compare equal. The CRC flag
    // set next does count, which shows that the comparison is not simply ignoring fields.
    b.rawChildren.clear();
    EXPECT_EQ(a, b);
    b.hasCRC32 = true;
    EXPECT_NE(a, b);
}

TEST(MatroskaFile, ProtectsEverythingButTheMetadataElements) {
    // Positions as the test writer lays the elements out.
    const std::vector<W::Node> nodes{
        W::ebmlHeader().labelled("ebml"),
        W::segment({
            W::master(MatroskaID::seekHead, {W::seek(MatroskaID::info, "info")}).withCRC32().labelled("seekHead"),
            W::voidElement(40).labelled("void"),
            W::master(MatroskaID::info, {W::uintElement(MatroskaID::timestampScale, 1'000'000)}).labelled("info"),
            W::master(MatroskaID::tracks, {W::master(MatroskaID::trackEntry, {})}).labelled("tracks"),
            W::element(0x5854, {1, 2, 3}).labelled("unknown"),
            W::master(MatroskaID::cluster, {W::element(0xA3, Bytes(50, 1))}).labelled("cluster1"),
            W::master(MatroskaID::cluster, {W::element(0xA3, Bytes(60, 2))}).labelled("cluster2"),
            W::master(MatroskaID::chapters, {}).labelled("chapters"),
            W::master(MatroskaID::cues, {}).labelled("cues"),
            W::master(MatroskaID::tags, {}).labelled("tags"),
            W::master(MatroskaID::attachments, {}).labelled("attachments"),
            W::element(MatroskaID::crc32, {0, 0, 0, 0}).labelled("crc"),
        }),
    };
    const W::Layout layout = W::layout(nodes);
    // The widths of 1 are fillers and need not match the laid-out element. The expected ranges run
    // from offset to end, and those two values are the real ones.
    const auto placed = [&](std::uint32_t id, const std::string& label) {
        const W::Placement& p = layout.at(label);
        return header(id, p.offset, 1, 1, p.end - p.dataOffset, p.end);
    };
    const auto range = [&](const std::string& label) {
        return ByteRange{layout.at(label).offset, layout.at(label).end};
    };

    MatroskaFile file;
    // The EBML header has its own field and is not among the level 1 elements, yet its range is
    // expected first in the result.
    file.ebmlHeader.header = placed(MatroskaID::ebml, "ebml");
    for (const auto& [id, label] :
         std::vector<std::pair<std::uint32_t, std::string>>{{MatroskaID::seekHead, "seekHead"},
                                                            {MatroskaID::void_, "void"},
                                                            {MatroskaID::info, "info"},
                                                            {MatroskaID::tracks, "tracks"},
                                                            {0x5854, "unknown"},
                                                            {MatroskaID::cluster, "cluster1"},
                                                            {MatroskaID::cluster, "cluster2"},
                                                            {MatroskaID::chapters, "chapters"},
                                                            {MatroskaID::cues, "cues"},
                                                            {MatroskaID::tags, "tags"},
                                                            {MatroskaID::attachments, "attachments"},
                                                            {MatroskaID::crc32, "crc"}}) {
        file.level1Elements.push_back(placed(id, label));
    }
    // SeekHead, Void, Info, Tags, Attachments and the CRC-32 are left out; an identifier the code
    // does not know is protected like media data. Neighbours such as the two clusters stay
    // separate ranges, in file order, because nothing is merged at this stage.
    EXPECT_EQ(file.protectedRanges(),
              (std::vector<ByteRange>{range("ebml"), range("tracks"), range("unknown"), range("cluster1"),
                                      range("cluster2"), range("chapters"), range("cues")}));
}

TEST(MatroskaWriter, MergesRangesIntoSortedDisjointOnes) {
    struct Row {
        std::vector<ByteRange> input;
        std::vector<ByteRange> expected;
    };
    // Touching ranges join because the end is exclusive: [0, 10) and [10, 20) leave no gap, while
    // [0, 10) and [11, 20) leave byte 10 uncovered and stay apart. In the unsorted row, [9, 35)
    // overlaps both [0, 10) and [30, 40) and so bridges them into [0, 40).
    const Row rows[] = {
        {{}, {}},
        {{{0, 10}, {10, 20}}, {{0, 20}}},
        {{{0, 10}, {11, 20}}, {{0, 10}, {11, 20}}},
        {{{30, 40}, {0, 10}, {5, 8}, {9, 35}}, {{0, 40}}},
        {{{50, 60}, {5, 5}, {20, 10}, {0, 1}}, {{0, 1}, {50, 60}}}, // empty and reversed ranges drop out
        {{{0, 100}, {10, 20}}, {{0, 100}}},
        {{{0xFFFF'FFFF'0000, 0xFFFF'FFFF'FFFF}, {0x1'0000, 0x2'0000}},
         {{0x1'0000, 0x2'0000}, {0xFFFF'FFFF'0000, 0xFFFF'FFFF'FFFF}}},
    };
    for (const auto& row : rows) EXPECT_EQ(FileRanges::merged(row.input), row.expected);
}

TEST(ChapterAtom, IsNewWithoutBytesOfItsOwn) {
    ChapterAtom atom;
    EXPECT_TRUE(atom.isNew());
    // An empty payload is still a payload. What counts is whether the optional holds a value, not
    // how many bytes are in it.
    atom.originalPayload = Bytes{};
    EXPECT_FALSE(atom.isNew());
    MatroskaAttachment attachment;
    attachment.uid = 5;
    EXPECT_EQ(attachment.id(), 5u);
}

} // namespace
} // namespace tessary

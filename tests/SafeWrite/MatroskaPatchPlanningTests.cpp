/*
 * Checks how an edit becomes a list of byte patches and how those patches reach a file. The
 * planning tests describe a file by element records, hand them to the planner together with the
 * protected ranges, and compare offsets, lengths and bytes of the resulting patches. A separate
 * safety test then rejects a plan that touches or cuts off protected bytes, or whose patches
 * overlap. The last group applies plans to a real 1000-byte file, partly with substituted system
 * calls, to check progress, hooks, short writes and errors.
 */
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "SafeWrite/WriteProgressEmitter.hpp"
#include "support/InPlaceWriteSupport.hpp"
#include "support/Printers.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tessary {
namespace {

namespace ID = MatroskaID;
using ReaderTestSupport::errorOf;
using ReaderTestSupport::expectError;
using Kind = MatroskaError::Kind;
using InPlaceWriteSupport::patterned;
using InPlaceWriteSupport::readFile;

// Files described by their records alone: the planner reads nothing else. The
// EBML header takes 0..<28 and the Segment's header 28..<40, so the Segment's
// data starts at 40.
constexpr std::uint64_t dataStart = 40;

// Measures the encoded identifier, so the records have real header lengths: 4 bytes for Info, 1
// byte for Void.
int idLength(std::uint32_t id) { return static_cast<int>(EBMLCodec::encodeElementID(id).size()); }

// The element covers offset..<end and has an 8-byte size field. A SeekHead at 40..<140 therefore
// has 100 - 4 - 8 = 88 bytes of data.
EBMLElementHeader element(std::uint32_t id, std::uint64_t offset, std::uint64_t end) {
    const int length = idLength(id);
    return {.id = id,
            .offset = offset,
            .idLength = length,
            .sizeLength = 8,
            .dataSize = end - offset - static_cast<std::uint64_t>(length) - 8,
            .endOffset = end};
}

// Without a fileSize the file ends with its Segment; a larger one stands for bytes that follow it.
// A shorter size field moves the start of the Segment's header and leaves its data at 40: with 8
// bytes the size field lies at 32, with 4 bytes at 36, and the tests look for its patch there.
MatroskaFile fileOf(const std::vector<EBMLElementHeader>& elements, std::uint64_t segmentEnd,
                    std::optional<std::uint64_t> fileSize = std::nullopt, int segmentSizeLength = 8) {
    MatroskaFile file;
    file.fileSize = fileSize.value_or(segmentEnd);
    file.ebmlHeader.header = element(ID::ebml, 0, 28);
    file.segment = {.id = ID::segment,
                    .offset = 40 - 4 - static_cast<std::uint64_t>(segmentSizeLength),
                    .idLength = 4,
                    .sizeLength = segmentSizeLength,
                    .dataSize = segmentEnd - dataStart,
                    .endOffset = segmentEnd};
    // The full list keeps file order; the loop below also sorts some elements into the lists of
    // their kind. Tracks, Tags, Attachments and a CRC-32 get no further entry here, so a test that
    // needs the Segment's CRC-32 record sets it itself.
    file.level1Elements = elements;
    for (const EBMLElementHeader& e : elements) {
        switch (e.id) {
        case ID::seekHead: file.seekHeads.push_back({.element = e}); break;
        case ID::info:
            // Title stands between two other children, so a rebuilt payload shows whether the old
            // Title was taken out and its neighbours were kept.
            file.info = SegmentInfoSummary{
                .element = e,
                .title = "Old",
                .rawChildren = {{ID::timestampScale, EBMLCodec::encodeUIntElement(ID::timestampScale, 1'000'000)},
                                {ID::title, EBMLCodec::encodeStringElement(ID::title, "Old")},
                                {ID::muxingApp, EBMLCodec::encodeStringElement(ID::muxingApp, "app")}}};
            break;
        case ID::cluster: file.clusterRanges.push_back(e.range()); break;
        case ID::void_: file.voidElements.push_back(e); break;
        case ID::cues: file.cuesElements.push_back(e); break;
        default: break;
        }
    }
    return file;
}

// A payload whose element, with a 4-byte identifier, takes exactly `total` bytes.
Bytes payloadFor(std::size_t total) {
    // One size byte holds up to 126, since 127 is reserved for an unknown size, and two bytes hold
    // up to 0x3FFE. For a total of 100 the payload is 95 bytes, for 600 it is 594. The total must
    // be at least 5, because the subtraction is unsigned.
    const std::size_t sizeWidth = total - 4 - 1 <= 126 ? 1 : total - 4 - 2 < 0x3FFF ? 2 : 3;
    return patterned(total - 4 - sizeWidth, 7);
}

// Reduces a plan to offset and length for each patch. Because the order is kept, comparing layouts
// also checks the order of the patches.
std::vector<std::pair<std::uint64_t, std::size_t>> layoutOf(const WritePlan& plan) {
    std::vector<std::pair<std::uint64_t, std::size_t>> out;
    for (const BytePatch& patch : plan.patches) out.emplace_back(patch.offset, patch.data.size());
    return out;
}

// Matches the exact start of a patch, not a position inside it. The result refers into the plan,
// so the plan has to outlive it.
const BytePatch& patchAt(const WritePlan& plan, std::uint64_t offset) {
    for (const BytePatch& patch : plan.patches) {
        if (patch.offset == offset) return patch;
    }
    // Throwing ends the test with the missing offset in the message, so callers can use the result
    // without a test for null.
    throw std::runtime_error("no patch at " + std::to_string(offset));
}

// The Seek entries of a SeekHead element as written.
std::vector<SeekEntry> seekEntriesOf(const Bytes& seekHead) {
    // The bytes must begin with a complete element header of known size, as the results are
    // dereferenced unchecked.
    const auto header = EBMLCodec::readElementID(seekHead, 0);
    const auto size = EBMLCodec::readDataSize(seekHead, header->length);
    // Cut to the declared size, so bytes of the same patch that lie behind the element are not
    // read as Seek entries.
    const ByteView payload = ByteView(seekHead).subspan(header->length + size->length, *size->size);
    std::vector<SeekEntry> entries;
    for (const auto& seek : MatroskaParser::iterateChildren(payload)) {
        // Other children are passed over, so padding or a checksum inside the SeekHead does not
        // turn up as an entry.
        if (seek.id != ID::seek) continue;
        SeekEntry entry;
        // A child's range counts from the start of the view that was iterated: first the
        // SeekHead's payload, then the payload of this Seek.
        const ByteView inner = payload.subspan(seek.payloadRange.start, seek.payloadRange.length());
        for (const auto& child : MatroskaParser::iterateChildren(inner)) {
            const ByteView value = inner.subspan(child.payloadRange.start, child.payloadRange.length());
            if (child.id == ID::seekID) entry.elementID = static_cast<std::uint32_t>(EBMLCodec::readUInt(value));
            // Positions count from the start of the Segment's data, so Tags at 10,000 appear as
            // 9,960 in the expected lists.
            if (child.id == ID::seekPosition) entry.position = EBMLCodec::readUInt(value);
        }
        entries.push_back(entry);
    }
    return entries;
}

// SeekHead 40..<140, Void to 300 (so the SeekHead area is 40..<300), Info,
// Tracks, a Cluster, Tags at 10,000..<10,500, a Void to 11,000 and Cues.
MatroskaFile tagsBeforeVoid() {
    // Once the Tags are rewritten or removed, their place and the Void behind them form one free
    // run of 1,000 bytes at 10,000..<11,000, closed off by the Cues. The tests below choose their
    // sizes against that run.
    return fileOf({element(ID::seekHead, 40, 140), element(ID::void_, 140, 300), element(ID::info, 300, 400),
                   element(ID::tracks, 400, 1000), element(ID::cluster, 1000, 10'000), element(ID::tags, 10'000, 10'500),
                   element(ID::void_, 10'500, 11'000), element(ID::cues, 11'000, 12'000)},
                  12'000);
}

// No tags means that the existing Tags are removed, not that they are kept. The protected ranges
// come from the same record, as they would not fit another file.
WritePlan planTags(const MatroskaFile& file, std::optional<Bytes> tags) {
    return MatroskaWriter::planInPlacePatches(
        file, {.protectedRanges = file.protectedRanges(),
               .tags = tags ? ElementChange<Bytes>::replace(std::move(*tags)) : ElementChange<Bytes>::remove()});
}

TEST(MatroskaPatchPlanning, BuildsTheInfoPayloadOnlyWhenTheTitleChanges) {
    MatroskaFile file = fileOf({element(ID::info, 40, 100)}, 100);
    const Bytes timestampScale = EBMLCodec::encodeUIntElement(ID::timestampScale, 1'000'000);
    const Bytes muxingApp = EBMLCodec::encodeStringElement(ID::muxingApp, "app");
    // Builds the expected payload: the other children in file order, then the Title, if there is
    // one, at the end.
    const auto withTitle = [&](std::optional<std::string> title) {
        Bytes payload = timestampScale;
        payload.insert(payload.end(), muxingApp.begin(), muxingApp.end());
        if (title) {
            const Bytes element = EBMLCodec::encodeStringElement(ID::title, *title);
            payload.insert(payload.end(), element.begin(), element.end());
        }
        return payload;
    };
    struct Row {
        std::optional<std::string> fileTitle;
        std::optional<std::string> wanted;
        // Empty when no new payload is expected, which is different from a payload without a
        // Title.
        std::optional<Bytes> expected;
    };
    const Row rows[] = {
        {"Film", "  Film\n", std::nullopt},             // trimmed, the same title: Info stays
        {"Film ", "Film", withTitle("Film")},           // the file's title is not trimmed; Title goes last
        {"Film", " \t\n", withTitle(std::nullopt)},     // only white space: no Title at all
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "", std::nullopt},
        {std::nullopt, "New", withTitle("New")},
        {"Cafe\u0301", "Caf\u00E9", std::nullopt},      // canonically equivalent
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wanted.value_or("(none)"));
        file.info->title = row.fileTitle;
        file.info->rawChildren = {{ID::timestampScale, timestampScale}, {ID::muxingApp, muxingApp}};
        if (row.fileTitle) {
            // The Title goes to index 1, between the two other children, so a rewritten payload
            // must visibly move it to the end.
            file.info->rawChildren.insert(file.info->rawChildren.begin() + 1,
                                          {ID::title, EBMLCodec::encodeStringElement(ID::title, *row.fileTitle)});
        }
        EXPECT_EQ(MatroskaWriter::buildUpdatedInfoPayload(file, row.wanted), row.expected);
    }
    // Without an Info element there is nothing to rebuild, so even a wanted title yields no
    // payload.
    file.info.reset();
    EXPECT_EQ(MatroskaWriter::buildUpdatedInfoPayload(file, "Film"), std::nullopt);
}

TEST(MatroskaPatchPlanning, EncodesSeekEntriesWithMinimalSizes) {
    // No entries give an empty payload, not an empty Seek.
    EXPECT_TRUE(MatroskaWriter::encodeSeekEntriesPayload({}).empty());
    // A position takes as few bytes as it needs, but at least one: 0x1234 takes two and 0 takes
    // one. The Seek sizes follow from that: 7 bytes for the SeekID and 5 or 4 for the SeekPosition
    // make 12 (0x8C) and 11 (0x8B).
    const Bytes payload = MatroskaWriter::encodeSeekEntriesPayload(
        {{.elementID = ID::info, .position = 0x1234}, {.elementID = ID::tags, .position = 0}});
    const Bytes expected{0x4D, 0xBB, 0x8C, 0x53, 0xAB, 0x84, 0x15, 0x49, 0xA9, 0x66, 0x53, 0xAC, 0x82, 0x12, 0x34,
                         0x4D, 0xBB, 0x8B, 0x53, 0xAB, 0x84, 0x12, 0x54, 0xC3, 0x67, 0x53, 0xAC, 0x81, 0x00};
    EXPECT_EQ(payload, expected);
}

TEST(MatroskaPatchPlanning, PutsNewTagsIntoTheOldTagsAndTheVoidBehindThem) {
    const MatroskaFile file = tagsBeforeVoid();

    // 600 of the 1,000 free bytes are used, and the other 400 become a Void at 10,600. The Segment
    // keeps its length, so its size field gets no patch.
    const WritePlan fits = planTags(file, payloadFor(600));
    EXPECT_EQ(layoutOf(fits), (std::vector<std::pair<std::uint64_t, std::size_t>>{
                                  {40, 260}, {10'000, 600}, {10'600, 400}}));
    EXPECT_EQ(fits.finalFileSize, 12'000u);
    EXPECT_EQ(patchAt(fits, 10'600).data, EBMLCodec::encodeVoid(400));
    // The safety test reports a violation by throwing, so the bare call is itself a check.
    MatroskaWriter::assertPlanSafety(fits, file.protectedRanges());

    // 999 bytes leave one byte over: the size field grows by one instead.
    const WritePlan wider = planTags(file, payloadFor(999));
    // A Void needs at least two bytes, one for its identifier and one for its size, so a single
    // spare byte cannot be filled with one.
    EXPECT_EQ(layoutOf(wider), (std::vector<std::pair<std::uint64_t, std::size_t>>{{40, 260}, {10'000, 1000}}));
    const Bytes& tags = patchAt(wider, 10'000).data;
    // The payload of 993 bytes would need a 2-byte size: 4 + 2 + 993 = 999. With 3 bytes the
    // element fills the 1,000 exactly.
    EXPECT_EQ(EBMLCodec::readDataSize(tags, 4)->length, 3);

    // The SeekHead lists what is left, Tags at their new place.
    EXPECT_EQ(seekEntriesOf(patchAt(fits, 40).data),
              (std::vector<SeekEntry>{{ID::info, 260}, {ID::tracks, 360}, {ID::cues, 10'960}, {ID::tags, 9'960}}));
}

TEST(MatroskaPatchPlanning, LetsTheSeekHeadTakeInTheSpaceBehindIt) {
    struct Row {
        // Where the Void ends and the Tracks begin. The SeekHead area is 40..<voidEnd, so 301
        // gives 261 bytes, split into 256 and 5.
        std::uint64_t voidEnd;
        std::vector<std::pair<std::uint64_t, std::size_t>> expected;
    };
    const Row rows[] = {
        {4'140, {{40, 256}, {296, 3'844}}}, // a large Void gives the SeekHead 256 bytes and stays free
        {300, {{40, 260}}},                 // up to 260 bytes: the whole Void joins the SeekHead
        {301, {{40, 256}, {296, 5}}},       // 261: 256 bytes, and 5 bytes become a Void
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.voidEnd);
        const MatroskaFile file =
            fileOf({element(ID::seekHead, 40, 140), element(ID::void_, 140, row.voidEnd),
                    element(ID::tracks, row.voidEnd, row.voidEnd + 100),
                    element(ID::cluster, row.voidEnd + 100, row.voidEnd + 5'000)},
                   row.voidEnd + 5'000);
        // No element is changed here, and yet the plan rewrites the SeekHead and the space behind
        // it.
        const WritePlan plan = MatroskaWriter::planInPlacePatches(file, {.protectedRanges = file.protectedRanges()});
        EXPECT_EQ(layoutOf(plan), row.expected);
        for (const BytePatch& patch : plan.patches) {
            // Whatever does not belong to the SeekHead must be a well-formed Void over the full
            // length of its patch.
            if (patch.offset != 40) {
                EXPECT_EQ(patch.data, EBMLCodec::encodeVoid(static_cast<std::int64_t>(patch.data.size())));
            }
        }
        // The Cluster and the Void get no entry. Tracks follow the Void, so their position differs
        // from row to row.
        EXPECT_EQ(seekEntriesOf(patchAt(plan, 40).data),
                  (std::vector<SeekEntry>{{ID::tracks, row.voidEnd - dataStart}}));
    }
}

TEST(MatroskaPatchPlanning, UsesAFreeTailAndCutsOrGrowsTheFile) {
    // Tags are the Segment's last element.
    const auto file = [](std::uint64_t voidEnd) {
        // voidEnd sets the free space at the front: 300 leaves it all to the SeekHead, while 4'000
        // leaves room for the Tags from 296 on, behind the SeekHead's 256 bytes.
        return fileOf({element(ID::seekHead, 40, 140), element(ID::void_, 140, voidEnd),
                       element(ID::tracks, voidEnd, voidEnd + 100), element(ID::cluster, voidEnd + 100, 10'000),
                       element(ID::tags, 10'000, 10'500)},
                      10'500);
    };
    // tagsAt is the offset at which the new Tags are expected, finalSize the planned length of the
    // file. In the last row that length is 10,000, the end of the Cluster, because the old Tags
    // were the last element.
    struct Row {
        std::uint64_t voidEnd;
        std::size_t tagsLength;
        std::uint64_t tagsAt;
        std::uint64_t finalSize;
    };
    const Row rows[] = {
        {300, 300, 10'000, 10'300}, // shorter: the file ends after the new Tags
        {300, 800, 10'000, 10'800}, // longer: the file grows
        {4'000, 300, 296, 10'000},  // an earlier slot takes them: the tail is cut off
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tagsLength);
        const MatroskaFile mkv = file(row.voidEnd);
        const WritePlan plan = planTags(mkv, payloadFor(row.tagsLength));
        MatroskaWriter::assertPlanSafety(plan, mkv.protectedRanges());
        EXPECT_EQ(patchAt(plan, row.tagsAt).data.size(), row.tagsLength);
        EXPECT_EQ(plan.finalFileSize, row.finalSize);
        // The size field lies at 32, behind the 4-byte identifier at 28. In the first row it
        // receives 10,300 - 40 = 10,260, still written in 8 bytes so that the data behind it does
        // not shift.
        EXPECT_EQ(patchAt(plan, 32).data, EBMLCodec::encodeDataSize(row.finalSize - dataStart, 8))
            << "the Segment size is rewritten at its old width";
    }
}

TEST(MatroskaPatchPlanning, ClearsCRC32AndLaterSeekHeadsAndLeavesAnUnknownSizeAlone) {
    MatroskaFile file = fileOf({element(ID::crc32, 40, 46), element(ID::seekHead, 46, 146),
                                element(ID::tracks, 146, 400), element(ID::cluster, 400, 5'000),
                                element(ID::seekHead, 5'000, 5'100), element(ID::cues, 5'100, 5'200)},
                               5'200);
    // An empty data size stands for a Segment of unknown size. Growing such a Segment needs no
    // patch at 32, and the expected list has none.
    file.segment.dataSize.reset();
    // fileOf does not fill this field, so the CRC-32 at 40..<46 is registered by hand.
    file.segmentCRC32Element = file.level1Elements.front();
    const WritePlan plan = MatroskaWriter::planInPlacePatches(
        file, {.protectedRanges = file.protectedRanges(), .attachments = ElementChange<Bytes>::replace(payloadFor(300))});
    // The CRC-32 no longer matches a rewritten Segment and the second SeekHead is
    // stale: both become Voids. The Attachments are appended; the Segment has no
    // size to rewrite.
    EXPECT_EQ(layoutOf(plan), (std::vector<std::pair<std::uint64_t, std::size_t>>{
                                  {40, 6}, {46, 100}, {5'000, 100}, {5'200, 300}}));
    EXPECT_EQ(patchAt(plan, 40).data, EBMLCodec::encodeVoid(6));
    EXPECT_EQ(patchAt(plan, 5'000).data, EBMLCodec::encodeVoid(100));
    // The appended Attachments take 5,200..<5,500, so the file grows by their 300 bytes.
    EXPECT_EQ(plan.finalFileSize, 5'500u);
}

TEST(MatroskaPatchPlanning, RemovedTagsLeaveAVoidAndNoSeekEntry) {
    const MatroskaFile file = tagsBeforeVoid();
    const WritePlan plan = planTags(file, std::nullopt);
    // Old Tags and following Void are merged into one Void of 1,000 bytes. The file keeps its
    // length, since the Cues still follow.
    EXPECT_EQ(layoutOf(plan), (std::vector<std::pair<std::uint64_t, std::size_t>>{{40, 260}, {10'000, 1'000}}));
    EXPECT_EQ(patchAt(plan, 10'000).data, EBMLCodec::encodeVoid(1'000));
    for (const SeekEntry& entry : seekEntriesOf(patchAt(plan, 40).data)) EXPECT_NE(entry.elementID, ID::tags);
}

TEST(MatroskaPatchPlanning, RewritesInfoWithAFreshCRC32) {
    MatroskaFile file = fileOf({element(ID::info, 40, 100), element(ID::void_, 100, 400),
                                element(ID::tracks, 400, 500), element(ID::cluster, 500, 900)},
                               900);
    // Set after the record is built, because fileOf leaves it alone; it asks the planner to give
    // the new Info a checksum of its own.
    file.info->hasCRC32 = true;
    // The dereference holds because the wanted title differs from the record's \"Old\"; for an
    // equal title there would be no payload.
    const Bytes payload = *MatroskaWriter::buildUpdatedInfoPayload(file, "A longer new title");
    const WritePlan plan = MatroskaWriter::planInPlacePatches(
        file, {.protectedRanges = file.protectedRanges(), .info = ElementChange<Bytes>::replace(payload)});
    // No SeekHead in the file: none is written. The Info moves into the Void.
    Bytes expected = EBMLCodec::encodeMaster(ID::info, payload, true);
    // The third argument of encodeMaster asks for the CRC-32, so the expected element includes it.
    EXPECT_EQ(patchAt(plan, 40).data, expected);
    // Behind the 4-byte identifier and one size byte comes the first child, and 0xBF is the
    // identifier of a CRC-32 element.
    EXPECT_EQ(patchAt(plan, 40).data[4 + 1], 0xBF);
    EXPECT_EQ(layoutOf(plan), (std::vector<std::pair<std::uint64_t, std::size_t>>{
                                  {40, expected.size()}, {40 + expected.size(), 400 - 40 - expected.size()}}));
}

TEST(MatroskaPatchPlanning, ChainsASecondSeekHeadWhenTheFirstIsTooSmall) {
    // The first SeekHead has 40 bytes and no Void behind it. Its header takes 5 bytes, the entry
    // for Info 14 and the one for the second SeekHead 15, together 34. A third entry of 14 bytes
    // would need 48.
    const MatroskaFile file = fileOf({element(ID::seekHead, 40, 80), element(ID::info, 80, 200),
                                      element(ID::tracks, 200, 300), element(ID::cluster, 300, 5'000),
                                      element(ID::cues, 5'000, 5'100), element(ID::tags, 5'100, 5'200)},
                                     5'200);
    // The Tags stay, so the new Attachments are appended; the rest of the entries follow them.
    const WritePlan plan = MatroskaWriter::planInPlacePatches(
        file, {.protectedRanges = file.protectedRanges(), .attachments = ElementChange<Bytes>::replace(payloadFor(200))});
    MatroskaWriter::assertPlanSafety(plan, file.protectedRanges());
    const auto primary = seekEntriesOf(patchAt(plan, 40).data);
    // The patch still covers the whole old slot, so no stale bytes remain between the shorter
    // SeekHead and the Info at 80.
    EXPECT_EQ(patchAt(plan, 40).data.size(), 40u);
    ASSERT_EQ(primary.size(), 2u);
    EXPECT_EQ(primary[0], (SeekEntry{ID::info, 40}));
    EXPECT_EQ(primary[1], (SeekEntry{ID::seekHead, 5'400 - dataStart})); // after the appended Attachments
    const auto chained = seekEntriesOf(patchAt(plan, 5'400).data);
    // The second SeekHead lists what the first could not hold. The new Attachments lie at 5,200,
    // which is position 5,160.
    EXPECT_EQ(chained, (std::vector<SeekEntry>{{ID::tracks, 160}, {ID::cues, 4'960}, {ID::attachments, 5'160},
                                               {ID::tags, 5'060}}));
    // The chained SeekHead is the last thing appended, so the file ends with it.
    EXPECT_EQ(plan.finalFileSize, 5'400 + patchAt(plan, 5'400).data.size());

    // A slot of 10 bytes cannot hold even one entry, which takes at least 14 bytes besides the
    // header. Planning then fails instead of leaving the file without a usable index.
    const MatroskaFile tiny = fileOf({element(ID::seekHead, 40, 50), element(ID::info, 50, 200),
                                      element(ID::tracks, 200, 300)},
                                     300);
    expectError([&] { (void)planTags(tiny, payloadFor(100)); }, Kind::encodingError,
                "Primary SeekHead slot (10 bytes) is too small even for a chained SeekHead");
}

TEST(MatroskaPatchPlanning, RefusesASegmentThatOutgrowsItsSizeField) {
    // Four size bytes carry 28 value bits, and the value with all bits set means unknown, so the
    // largest size is 2^28 - 2.
    constexpr std::uint64_t largest = 268'435'454; // what a 4-byte size holds
    // The Segment starts out 100 bytes below the limit. Appending 600 bytes exceeds it by 500, and
    // appending 100 reaches it exactly.
    const std::uint64_t end = dataStart + largest - 100;
    const MatroskaFile file = fileOf({element(ID::tracks, 40, 140), element(ID::cluster, 140, end)}, end, end, 4);
    expectError([&] { (void)planTags(file, payloadFor(600)); }, Kind::encodingError,
                "New Segment size (" + std::to_string(largest + 500) + ") exceeds original 4-byte VINT width");
    // Within the width the size is rewritten at 4 bytes.
    const WritePlan fits = planTags(file, payloadFor(100));
    // With a 4-byte size field the Segment's header starts at 32, so the field itself lies at 36.
    EXPECT_EQ(patchAt(fits, 36).data, EBMLCodec::encodeDataSize(largest, 4));
}

TEST(MatroskaPatchPlanning, SafetyTestNamesTheFirstViolation) {
    // Ranges are half-open: byte 1050 is protected and byte 5000 is not.
    const std::vector<ByteRange> protectedRanges{{1050, 5000}};
    const auto plan = [](std::vector<BytePatch> patches, std::uint64_t size) {
        return WritePlan{.patches = std::move(patches), .finalFileSize = size};
    };
    // The planned size of 6000 keeps the protected range whole, so the overlap is the one
    // violation in this plan.
    expectError([&] { MatroskaWriter::assertPlanSafety(plan({{1000, Bytes(100)}}, 6000), protectedRanges); },
                Kind::safetyViolation, "Write patch 1000..<1100 overlaps protected range 1050..<5000");
    // The patch itself lies clear of the range; the length of 4000 alone would cut off bytes
    // 4000..<5000.
    expectError([&] { MatroskaWriter::assertPlanSafety(plan({{100, Bytes(10)}}, 4000), protectedRanges); },
                Kind::safetyViolation, "Planned file length 4000 would truncate protected range 1050..<5000");
    // The patches cover 100..<120 and 110..<115. The message names the start of the later one.
    expectError([&] { MatroskaWriter::assertPlanSafety(plan({{100, Bytes(20)}, {110, Bytes(5)}}, 5000), protectedRanges); },
                Kind::safetyViolation, "Overlapping internal patches at offset 110");
    // An empty patch inside, an exact length and touching patches pass.
    MatroskaWriter::assertPlanSafety(plan({{100, Bytes(20)}, {120, Bytes(5)}, {1050, {}}}, 5000), protectedRanges);
    // A plan without patches still has its length tested: 5000 is exactly the end of the protected
    // range, so nothing of it is lost.
    MatroskaWriter::assertPlanSafety(plan({}, 5000), protectedRanges);
}

TEST(MatroskaPatchPlanning, ProtectsBytesAfterTheSegment) {
    // 500 bytes follow the Segment's end (a second file after a streamed one, say).
    const MatroskaFile file = tagsBeforeVoid();
    // A copy that differs in its file size alone, so both plans can be compared directly.
    MatroskaFile trailing = file;
    trailing.fileSize = 12'500;
    // The bytes behind the Segment come last in the list, as a range from the Segment's end to the
    // end of the file.
    EXPECT_EQ(trailing.protectedRanges().back(), (ByteRange{12'000, 12'500}));

    // What fits inside the Segment is written, and the trailing bytes stay where they are.
    const WritePlan fits = planTags(trailing, payloadFor(600));
    EXPECT_EQ(layoutOf(fits), layoutOf(planTags(file, payloadFor(600))));
    // The planned length counts the trailing 500 bytes; a value of 12,000 would cut them off.
    EXPECT_EQ(fits.finalFileSize, 12'500u);
    MatroskaWriter::assertPlanSafety(fits, trailing.protectedRanges());

    // What must be appended would land on them: refused.
    const WritePlan grows = planTags(trailing, payloadFor(2'000));
    expectError([&] { MatroskaWriter::assertPlanSafety(grows, trailing.protectedRanges()); }, Kind::safetyViolation,
                "Write patch 12000..<14000 overlaps protected range 12000..<12500");

    // A free tail is not given up while bytes follow it: the Segment keeps its length.
    const MatroskaFile tagsLast = fileOf({element(ID::seekHead, 40, 300), element(ID::tracks, 300, 400),
                                          element(ID::cluster, 400, 10'000), element(ID::tags, 10'000, 10'500)},
                                         10'500, 10'600);
    const WritePlan shorter = planTags(tagsLast, payloadFor(300));
    MatroskaWriter::assertPlanSafety(shorter, tagsLast.protectedRanges());
    EXPECT_EQ(shorter.finalFileSize, 10'600u);
    // The 200 bytes left over from the old Tags become a Void. Without trailing bytes the same
    // edit would end the file behind the new Tags, as in the test of the free tail.
    EXPECT_EQ(layoutOf(shorter),
              (std::vector<std::pair<std::uint64_t, std::size_t>>{{40, 260}, {10'000, 300}, {10'300, 200}}));
}

// Gives each test a fresh file of 1000 patterned bytes and keeps the same bytes in memory for
// comparison.
class ApplyPatches : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder / "file.mkv";
        original = patterned(1000, 1);
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the test body opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(original.data()), 1000);
    }

    testing::ScratchFolder folder;
    std::filesystem::path path;
    Bytes original;
};

TEST_F(ApplyPatches, WritesEveryPatchCutsTheFileAndReportsProgress) {
    // The last patch ends at 900 + 2 = 902, which is also the final size, so the remaining 98
    // bytes of the original are cut off.
    const WritePlan plan{.patches = {{10, {1, 2, 3}}, {500, patterned(300, 2)}, {900, {9, 9}}}, .finalFileSize = 902};
    std::vector<TagWriteProgress> reports;
    WriteProgressEmitter emitter({.check = WriteCheck::writtenParts},
                                 [&](const TagWriteProgress& report) { reports.push_back(report); });
    // The stage is entered before the patches are applied; the last reported fraction is compared
    // below with the end of this stage's range.
    emitter.enter(TagWriteProgress::Stage::applyingPatches());
    std::vector<WriteStepPoint> hooked;
    MatroskaWriter::applyPatches(plan, path, &emitter, [&](const WriteStepPoint& point) { hooked.push_back(point); });

    Bytes expected = original;
    // The expected content is built independently, by copying the patches over the original bytes
    // and then cutting to 902.
    for (const BytePatch& patch : plan.patches) std::copy(patch.data.begin(), patch.data.end(), expected.begin() + patch.offset);
    expected.resize(902);
    EXPECT_EQ(readFile(path), expected);
    // The hook runs once for each patch, in order, with the index of that patch.
    EXPECT_EQ(hooked, (std::vector<WriteStepPoint>{{.step = WriteStep::apply, .patchIndex = 0},
                                                   {.step = WriteStep::apply, .patchIndex = 1},
                                                   {.step = WriteStep::apply, .patchIndex = 2}}));
    const auto range = *emitter.range(WriteProgressEmitter::StageKey::applyingPatches);
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back().fraction(), range.end) << "the last patch is always reported";

    // Patches past the end extend the file; a longer final size does not pad it.
    MatroskaWriter::applyPatches({.patches = {{950, {7, 7, 7, 7}}}, .finalFileSize = 2000}, path, nullptr, {});
    // The file had 902 bytes, and the patch at 950 ends at 954. The planned 2000 has no effect,
    // because the final size shortens a file but does not lengthen it.
    EXPECT_EQ(std::filesystem::file_size(path), 954u);
}

TEST_F(ApplyPatches, AFailingHookStopsAfterThatPatch) {
    const WritePlan plan{.patches = {{0, {0xAA}}, {1, {0xBB}}}, .finalFileSize = 10};
    EXPECT_THROW(MatroskaWriter::applyPatches(plan, path, nullptr,
                                              stepHook([](const WriteFailureStage& stage) {
                                                  // Thrown after the first patch has been written and
                                                  // before the second one starts.
                                                  if (stage == WriteFailureStage::afterPatch(0)) throw std::runtime_error("stop");
                                              })),
                 std::runtime_error);
    const Bytes now = readFile(path);
    // The plan's final size is 10, so an unchanged length shows that the cut comes after the
    // patches and is skipped on failure.
    ASSERT_EQ(now.size(), 1000u) << "no truncation after a failure";
    // The first patch stays in the file: applyPatches does not undo what it has written, so
    // restoring is left to its caller.
    EXPECT_EQ(now[0], 0xAA);
    EXPECT_EQ(now[1], original[1]);
}

TEST_F(ApplyPatches, CarriesOnThroughShortAndInterruptedWrites) {
    int calls = 0;
    // The substitutes pass through to the real calls, apart from the shortened and interrupted
    // writes.
    FileSystemCalls::ScopedCalls scoped({
        .pwrite =
            [&](int fd, const void* bytes, std::size_t count, off_t offset) -> ssize_t {
                // Each second call fails with EINTR without writing anything; the others write at
                // most 7 bytes. Both must lead to another attempt, from the first byte not yet
                // written.
                if (++calls % 2 == 0) {
                    errno = EINTR;
                    return -1;
                }
                return ::pwrite(fd, bytes, std::min<std::size_t>(count, 7), offset);
            },
        .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
        .fsync = [](int fd) { return ::fsync(fd); },
    });
    const Bytes data = patterned(100, 3);
    MatroskaWriter::applyPatches({.patches = {{300, data}}, .finalFileSize = 1000}, path, nullptr, {});
    const Bytes now = readFile(path);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), now.begin() + 300));
    // 100 bytes in pieces of 7 take 15 successful writes with 14 interruptions between them, 29
    // calls in all. A smaller count would mean that the substitute was not used throughout.
    EXPECT_GT(calls, 28);
}

TEST_F(ApplyPatches, ReportsFailuresOfTheSystemCalls) {
    // Each argument is the errno with which that call fails, and 0 passes the call on to the
    // system. The lambdas capture by value because they outlive this function's parameters.
    const auto failing = [](int writeError, int truncateError, int syncError) {
        return FileSystemCalls::Calls{
            .pwrite = [=](int fd, const void* bytes, std::size_t count, off_t offset) -> ssize_t {
                if (writeError != 0) {
                    errno = writeError;
                    return -1;
                }
                return ::pwrite(fd, bytes, count, offset);
            },
            .ftruncate = [=](int fd, off_t length) {
                if (truncateError != 0) {
                    errno = truncateError;
                    return -1;
                }
                return ::ftruncate(fd, length);
            },
            .fsync = [=](int fd) {
                if (syncError != 0) {
                    errno = syncError;
                    return -1;
                }
                return ::fsync(fd);
            },
        };
    };
    // The final size of 500 is below the file's 1000 bytes, so the cut is really needed. The first
    // two failures happen before it succeeds, so each later case still finds a longer file.
    const WritePlan plan{.patches = {{0, {1}}}, .finalFileSize = 500};
    // Returns a copy of the FileError, or nothing if the call succeeded. Other exceptions pass
    // through and fail the test.
    const auto fileErrorOf = [&](const FileSystemCalls::Calls& calls) -> std::optional<FileError> {
        FileSystemCalls::ScopedCalls scoped(calls);
        try {
            MatroskaWriter::applyPatches(plan, path, nullptr, {});
        } catch (const FileError& error) {
            return error;
        }
        return std::nullopt;
    };
    const auto noSpace = fileErrorOf(failing(ENOSPC, 0, 0));
    ASSERT_TRUE(noSpace.has_value());
    EXPECT_EQ(noSpace->code(), std::error_code(ENOSPC, std::generic_category()));
    EXPECT_EQ(noSpace->operation(), "write");
    const auto truncation = fileErrorOf(failing(0, EPERM, 0));
    ASSERT_TRUE(truncation.has_value());
    EXPECT_EQ(truncation->operation(), "truncate");
    {
        // A failed sync arrives as a MatroskaError of kind ioError and not as a FileError, so the
        // helper above would not catch it. The block ends the substitution before the last check.
        FileSystemCalls::ScopedCalls scoped(failing(0, 0, EIO));
        expectError([&] { MatroskaWriter::applyPatches(plan, path, nullptr, {}); }, Kind::ioError,
                    "fsync failed after writing MKV: " + std::generic_category().message(EIO));
    }
    // A missing file is reported as an error and not created.
    EXPECT_THROW(MatroskaWriter::applyPatches(plan, folder / "missing.mkv", nullptr, {}), FileError);
}

} // namespace
} // namespace tessary

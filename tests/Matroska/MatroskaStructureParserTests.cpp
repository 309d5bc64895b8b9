/*
 * Writes small Matroska files element by element, parses them and compares the outcome with where
 * the writer put things. W::writeFile returns a Layout that finds labelled elements, and header()
 * turns a label into the element header the parser should report, so few offsets are spelled out.
 * Typical and CuedFile describe files that are used by tests on parsing and on jumping, and
 * CountingHandle records reads where it matters which bytes were touched. In the jumping tests the
 * number of cluster ranges tells whether a jump took place. The end covers whether a kept parse
 * still fits its file and how a scan mode is chosen. Tests that write files each have a
 * ScratchFolder of their own, so they share no state.
 */
#include "EBML/MatroskaID.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/VolumeInfo.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/Printers.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
namespace ID = MatroskaID;
using ReaderTestSupport::CountingHandle;
using ReaderTestSupport::errorOf;
using ReaderTestSupport::expectError;
using testing::ScratchFolder;
using Kind = MatroskaError::Kind;
using TrackKind = MatroskaTrackSummary::TrackKind;

// An EBML ID carries its length marker in its leading bits, so the value alone tells how many
// bytes it takes: 0xEC takes one, 0x4321 two and 0x1A45DFA3 four.
int idLength(std::uint32_t id) { return id < 0x100 ? 1 : id < 0x10000 ? 2 : id < 0x1000000 ? 3 : 4; }

// The header the parser should report for a labelled element of the layout.
EBMLElementHeader header(const W::Layout& layout, const std::string& label, std::uint32_t id) {
    const W::Placement& at = layout.at(label);
    const int length = idLength(id);
    // The writer does not report how long the size field is, so it is worked out from the gap
    // before the data. An element at 40 with its data at 52 and a four-byte ID has a size field of
    // 12 - 4 = 8 bytes. The result always states a data size, so it does not fit elements written
    // with an unknown size.
    return EBMLElementHeader{
        .id = id,
        .offset = at.offset,
        .idLength = length,
        .sizeLength = static_cast<int>(at.dataOffset - at.offset) - length,
        .dataSize = at.end - at.dataOffset,
        .endOffset = at.end,
    };
}

// Order and repeats are kept, so comparing the result checks the sequence of a walk and not merely
// which IDs occurred.
std::vector<std::uint32_t> idsOf(const std::vector<EBMLElementHeader>& headers) {
    std::vector<std::uint32_t> ids;
    for (const auto& h : headers) ids.push_back(h.id);
    return ids;
}

// The bytes include the element's own ID and size, which is the form the parser keeps for raw
// children and whole tags.
Bytes bytesOf(const W::Node& node) { return W::build({node}); }

// Two small children are enough for a Cluster that can be walked. A payloadHole other than 0 adds
// that many bytes as a hole, which moves the following elements further away.
W::Node cluster(std::uint64_t payloadHole = 0) {
    std::vector<W::Node> children{W::uintElement(0xE7, 0), W::element(0xA3, {0x81, 0x00, 0x00, 0x80})};
    if (payloadHole != 0) children.push_back(W::hole(payloadHole));
    return W::master(ID::cluster, children);
}

W::Node simpleTag(std::vector<W::Node> children) { return W::master(ID::simpleTag, std::move(children)); }

// A Seek entry with a position written as it is.
W::Node seekAt(std::uint32_t targetID, std::uint64_t position) {
    // The position has a fixed width of eight bytes, which can hold even ~0ULL, and the entry's
    // length does not depend on the value.
    return W::master(ID::seek, {W::uintElement(ID::seekID, targetID), W::uintElement(ID::seekPosition, position, 8)});
}

// The unit is repeated by indexing modulo its size: three bytes with a count of 2 give six. An
// empty unit gives an empty result, since the loop then never divides.
Bytes repeated(const Bytes& unit, std::size_t count) {
    Bytes bytes(unit.size() * count);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = unit[i % unit.size()];
    return bytes;
}

// ---- A file with one of everything ----

struct Typical {
    // The duration counts ticks of the timestamp scale: 4000 ticks of 500'000 ns are 2 seconds.
    // The empty WritingApp is there to show that an element without content is reported as an
    // empty string and not as absent. The node is a member so that it can be used apart from
    // nodes().
    W::Node info =
        W::master(ID::info, {W::uintElement(ID::timestampScale, 500'000), W::stringElement(ID::title, "Sample Title"),
                             W::floatElement(ID::duration, 4000.0), W::stringElement(ID::muxingApp, "mux"),
                             W::stringElement(ID::writingApp, "")})
            .withCRC32()
            .labelled("info");
    // There are two Targets, and the test expects the values of the second one. The TagDefault
    // elements cover three cases: one without content, one holding 1, and none at all in the
    // "BLOB" entry. The test compares the serialized form of this same node with what the parser
    // kept.
    W::Node tag = W::master(
        ID::tag,
        {W::master(ID::targets, {W::uintElement(ID::targetTypeValue, 30)}),
         W::master(ID::targets, {W::uintElement(ID::targetTypeValue, 50), W::stringElement(ID::targetType, "MOVIE"),
                                 W::uintElement(ID::tagTrackUID, 7), W::uintElement(ID::tagTrackUID, 8),
                                 W::uintElement(ID::tagAttachmentUID, 9)}),
         simpleTag({W::stringElement(ID::tagName, "TITLE"), W::stringElement(ID::tagString, "Sample"),
                    W::stringElement(ID::tagLanguage, "eng"), W::element(ID::tagDefault, {}),
                    simpleTag({W::stringElement(ID::tagName, "SORT_WITH"),
                               W::stringElement(ID::tagString, "Sample, The"), W::uintElement(ID::tagDefault, 1)})}),
         simpleTag({W::stringElement(ID::tagName, "BLOB"), W::element(ID::tagBinary, {0, 1, 2}),
                    W::stringElement(ID::tagLanguageBCP47, "en-GB")})});

    // The order of the top-level elements is the order in which the test lists them, so a change
    // here needs the same change there. The tracks range from a full entry down to one with an
    // empty TrackType, followed by a Void that must not become a track. The unknown element is
    // last and ends the Segment, which the progress check relies on.
    std::vector<W::Node> nodes() const {
        return {
            W::ebmlHeader(),
            W::segment(
                {W::master(ID::seekHead, {W::seek(ID::info, "info"), W::seek(ID::tracks, "tracks"),
                                          W::seek(ID::tags, "tags"), W::seek(ID::cues, "cues")})
                     .withCRC32()
                     .labelled("seekHead"),
                 W::voidElement(30).labelled("void"), info,
                 W::master(
                     ID::tracks,
                     {W::master(ID::trackEntry,
                                {W::uintElement(ID::trackNumber, 1), W::uintElement(ID::trackUID, 7),
                                 W::uintElement(ID::trackType, 1), W::stringElement(ID::codecID, "V_VP9"),
                                 W::stringElement(ID::trackName, "Picture"),
                                 W::stringElement(ID::trackLanguageBCP47, "fr-CA"),
                                 W::stringElement(ID::trackLanguage, "fre"),
                                 W::master(ID::video, {W::uintElement(ID::pixelWidth, 1920),
                                                       W::uintElement(ID::pixelHeight, 1080)})}),
                      W::master(ID::trackEntry,
                                {W::uintElement(ID::trackNumber, 2), W::uintElement(ID::trackType, 2),
                                 W::stringElement(ID::codecID, "A_OPUS"), W::stringElement(ID::trackLanguage, "ger"),
                                 W::stringElement(ID::trackLanguage, "eng"),
                                 W::master(ID::audio, {W::uintElement(ID::channels, 6)})}),
                      W::master(ID::trackEntry,
                                {W::uintElement(ID::trackNumber, 3), W::uintElement(ID::trackType, 17)}),
                      W::master(ID::trackEntry, {W::element(ID::trackType, {})}), W::voidElement(4)})
                     .labelled("tracks"),
                 W::master(
                     ID::chapters,
                     {W::master(
                          ID::editionEntry,
                          {W::master(ID::chapterAtom, {W::uintElement(ID::chapterUID, 1),
                                                       W::master(ID::chapterDisplay,
                                                                 {W::stringElement(ID::chapString, "One"),
                                                                  W::stringElement(ID::chapString, "Eins")})}),
                           W::master(ID::chapterAtom, {W::uintElement(ID::chapterUID, 2)}),
                           W::master(ID::chapterAtom,
                                     {W::master(ID::chapterDisplay, {W::stringElement(ID::chapLanguage, "eng")}),
                                      W::master(ID::chapterDisplay, {W::stringElement(ID::chapString, "Late")})})}),
                      W::master(ID::editionEntry,
                                {W::master(ID::chapterAtom, {W::master(ID::chapterDisplay,
                                                                       {W::stringElement(ID::chapString, "Two")})})})})
                     .labelled("chapters"),
                 W::master(ID::tags, {tag}).labelled("tags"),
                 W::master(ID::attachments,
                           {W::master(ID::attachedFile,
                                      {W::stringElement(ID::fileName, "cover.jpg"),
                                       W::stringElement(ID::fileMediaType, "image/jpeg"),
                                       W::stringElement(ID::fileDescription, "Cover"), W::uintElement(ID::fileUID, 42),
                                       W::element(ID::fileData, Bytes(1'000, 0xAB)).labelled("fileData")})})
                     .labelled("attachments"),
                 cluster().labelled("cluster1"), cluster().labelled("cluster2"),
                 W::master(ID::cues, {W::master(ID::cuePoint, {W::uintElement(ID::cueTime, 0)})}).labelled("cues"),
                 W::element(ID::crc32, {1, 2, 3, 4}).labelled("crc"), W::element(0x4321, {5, 6}).labelled("unknown")})
                .labelled("segment"),
        };
    }
};

// One file goes through the whole parser and nearly each part of the result is compared, so a
// change to Typical usually has to be followed through several expectations below.
TEST(MatroskaParser, ReadsEveryPartOfATypicalFile) {
    ScratchFolder folder;
    const auto path = folder / "typical.mkv";
    const Typical typical;
    const W::Layout layout = W::writeFile(path, typical.nodes());
    // Seek positions and progress are counted from the first byte of the Segment's payload, not
    // from the start of the file, and so this value is subtracted from the absolute offsets.
    const std::uint64_t segmentData = layout.at("segment").dataOffset;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster,
                                                    [&](auto done, auto total) { progress.emplace_back(done, total); });

    EXPECT_EQ(file.url, path);
    EXPECT_EQ(file.fileSize, layout.size);
    EXPECT_TRUE(file.modificationDate.has_value());
    EXPECT_EQ(file.ebmlHeader.docType, "matroska");
    EXPECT_EQ(file.ebmlHeader.header.offset, 0U);
    EXPECT_EQ(file.segment, header(layout, "segment", ID::segment));

    // The walk also reports Void, CRC-32 and an ID the parser has no meaning for. Leaving any of
    // them out would make the list of level-1 elements incomplete.
    const std::vector<std::pair<std::string, std::uint32_t>> walked{
        {"seekHead", ID::seekHead},
        {"void", ID::void_},
        {"info", ID::info},
        {"tracks", ID::tracks},
        {"chapters", ID::chapters},
        {"tags", ID::tags},
        {"attachments", ID::attachments},
        {"cluster1", ID::cluster},
        {"cluster2", ID::cluster},
        {"cues", ID::cues},
        {"crc", ID::crc32},
        {"unknown", 0x4321},
    };
    std::vector<EBMLElementHeader> expected;
    for (const auto& [label, id] : walked) expected.push_back(header(layout, label, id));
    EXPECT_EQ(file.level1Elements, expected);

    ASSERT_EQ(file.seekHeads.size(), 1U);
    EXPECT_EQ(file.seekHeads[0].element, header(layout, "seekHead", ID::seekHead));
    EXPECT_TRUE(file.seekHeads[0].hasCRC32);
    // The entries keep their order in the SeekHead, and each position is the target's absolute
    // offset minus the start of the Segment's payload.
    EXPECT_EQ(file.seekHeads[0].entries, (std::vector<SeekEntry>{{ID::info, layout.at("info").offset - segmentData},
                                                                 {ID::tracks, layout.at("tracks").offset - segmentData},
                                                                 {ID::tags, layout.at("tags").offset - segmentData},
                                                                 {ID::cues, layout.at("cues").offset - segmentData}}));

    ASSERT_TRUE(file.info.has_value());
    EXPECT_EQ(*file.info, (SegmentInfoSummary{.element = header(layout, "info", ID::info),
                                              .title = "Sample Title",
                                              .timestampScale = 500'000,
                                              .durationSeconds = 2.0,
                                              .muxingApp = "mux",
                                              .writingApp = "",
                                              .hasCRC32 = true}));
    ASSERT_EQ(file.info->rawChildren.size(), 5U) << "every child but the CRC-32";
    // The second raw child is the title because the timestamp scale is written before it. A raw
    // child holds the complete element with its header, so it is compared with the serialized node
    // and not with the text alone.
    EXPECT_EQ(file.info->rawChildren[1],
              (SegmentInfoSummary::RawChild{ID::title, bytesOf(W::stringElement(ID::title, "Sample Title"))}));

    // Fields that are not named here must have their default value. The first track takes "fr-CA"
    // over "fre", and the second takes "ger", the first of its two Language elements. An entry
    // with an empty TrackType still counts as a track, with the kind other.
    EXPECT_EQ(file.tracks,
              (std::vector<MatroskaTrackSummary>{
                  {.number = 1,
                   .uid = 7,
                   .kind = TrackKind::video,
                   .codecID = "V_VP9",
                   .name = "Picture",
                   .language = "fr-CA",
                   .pixelWidth = 1920,
                   .pixelHeight = 1080},
                  {.number = 2, .kind = TrackKind::audio, .codecID = "A_OPUS", .language = "ger", .channels = 6},
                  {.number = 3, .kind = TrackKind::subtitle},
                  {.kind = TrackKind::other},
              }));

    // Three atoms in the first edition and one in the second make 4. Atoms without a title count
    // as well.
    EXPECT_EQ(file.chapters.count, 4);
    // A chapter's title is the first ChapString of its first ChapterDisplay. "Eins" is a second
    // string and "Late" sits in a second display, so neither appears. The list can therefore be
    // shorter than the count and must not be indexed by chapter number.
    EXPECT_EQ(file.chapters.titles, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(file.chapters.editions.size(), 2U);

    ASSERT_EQ(file.tags.size(), 1U);
    EXPECT_EQ(file.tags[0].rawElement, bytesOf(typical.tag));
    EXPECT_EQ(
        file.tags[0].targets,
        (MatroskaTargets{.targetTypeValue = 50, .targetType = "MOVIE", .trackUIDs = {7, 8}, .attachmentUIDs = {9}}));
    // An empty TagDefault reads as false, while a SimpleTag without the element is a default one,
    // as "BLOB" shows. Text and binary values are kept in separate fields, and a nested SimpleTag
    // stays under its parent.
    EXPECT_EQ(file.tags[0].simpleTags,
              (std::vector<MatroskaSimpleTag>{
                  {.name = "TITLE",
                   .stringValue = "Sample",
                   .language = "eng",
                   .isDefault = false,
                   .nested = {{.name = "SORT_WITH", .stringValue = "Sample, The", .isDefault = true}}},
                  {.name = "BLOB", .binaryValue = Bytes{0, 1, 2}, .languageBCP47 = "en-GB", .isDefault = true},
              }));

    // The range covers the payload of FileData without its header. The parse result carries this
    // range in place of the picture's bytes.
    const W::Placement& data = layout.at("fileData");
    EXPECT_EQ(file.attachments, (std::vector<MatroskaAttachment>{{.uid = 42,
                                                                  .fileName = "cover.jpg",
                                                                  .mimeType = "image/jpeg",
                                                                  .description = "Cover",
                                                                  .dataRange = ByteRange{data.dataOffset, data.end},
                                                                  .dataSize = 1'000}}));

    EXPECT_EQ(file.clusterRanges, (std::vector<ByteRange>{{layout.at("cluster1").offset, layout.at("cluster1").end},
                                                          {layout.at("cluster2").offset, layout.at("cluster2").end}}));
    EXPECT_EQ(file.cuesElements, (std::vector<EBMLElementHeader>{header(layout, "cues", ID::cues)}));
    EXPECT_EQ(file.voidElements, (std::vector<EBMLElementHeader>{header(layout, "void", ID::void_)}));
    EXPECT_EQ(file.segmentCRC32Element, header(layout, "crc", ID::crc32));

    // One report per element, the bytes walked against the Segment's size.
    const std::uint64_t total = layout.size - segmentData;
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(progress.size(), walked.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        // Each report gives the end of the element just walked, so the last one equals the total:
        // the unknown element ends the Segment, and the Segment ends the file.
        EXPECT_EQ(progress[i], std::make_pair(layout.at(walked[i].first).end - segmentData, total));
    }
}

TEST(MatroskaParser, RefusesFilesThatAreNotMatroska) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    const W::Node segment = W::segment({W::master(ID::info, {})});
    // Each row breaks one thing in the opening of the file. Eleven bytes fail on size alone, while
    // twelve are enough to get as far as the signature. Only Void elements may stand between the
    // header and the Segment, so the row with an Info there is refused.
    const struct {
        const char* name;
        std::vector<W::Node> nodes;
        Kind kind;
        // The full text is compared, numbers included. In the last row the header takes 5 bytes,
        // four for the ID and one for the size, so its data starts at offset 5. The only child has
        // a two-byte ID, a one-byte size and "webm", which makes the 7 bytes that were there
        // instead of 40.
        std::string detail;
    } rows[] = {
        {"eleven bytes", {W::raw(Bytes(11, 0x1A))}, Kind::notMatroska, "File is too small (11 bytes)"},
        {"another signature", {W::raw(Bytes(12, 0x42))}, Kind::notMatroska, "Missing EBML header at byte 0"},
        {"an EBML header of unknown size",
         {W::ebmlHeader().unknown(), segment},
         Kind::notMatroska,
         "Missing EBML header at byte 0"},
        {"a Segment first", {segment, W::ebmlHeader()}, Kind::notMatroska, "Missing EBML header at byte 0"},
        {"DocType in other letter case",
         {W::ebmlHeader("Matroska"), segment},
         Kind::notMatroska,
         "Unsupported EBML DocType 'Matroska'"},
        {"another element before the Segment",
         {W::ebmlHeader(), W::master(ID::info, {}), segment},
         Kind::notMatroska,
         "Missing Segment element"},
        {"the file ends after a Void",
         {W::ebmlHeader(), W::voidElement(10)},
         Kind::notMatroska,
         "Missing Segment element"},
        {"one byte after the header", {W::ebmlHeader(), W::raw({0x18})}, Kind::notMatroska, "Missing Segment element"},
        {"an EBML header past the end",
         {W::master(ID::ebml, {W::stringElement(ID::docType, "webm")}).declaring(40)},
         Kind::corruptedStructure,
         "Unexpected end of file at offset 5 (wanted 40 bytes, got 7)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        W::writeFile(path, row.nodes);
        expectError([&] { (void)MatroskaParser::parse(path, ClusterScan::everyCluster); }, row.kind, row.detail);
    }

    // The message holds just the file name, without the folder it was looked for in.
    expectError([&] { (void)MatroskaParser::parse(folder / "gone.mkv", ClusterScan::everyCluster); }, Kind::ioError,
                "Unable to open gone.mkv: No such file or directory");

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    // A pipe can be read but not positioned, so the error has to come from finding the file size,
    // before any check of the content.
    FileHandle pipe(fds[0], "pipe");
    expectError([&] { (void)MatroskaParser::parse(pipe, path, ClusterScan::everyCluster); }, Kind::ioError,
                "Unable to determine file size: Illegal seek");

    // A FIFO with no writer must not block the open.
    const auto fifo = folder / "fifo.mkv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    expectError([&] { (void)MatroskaParser::parse(fifo, ClusterScan::everyCluster); }, Kind::ioError,
                "Unable to determine file size: Illegal seek");
}

TEST(MatroskaParser, AcceptsWebMAHeaderWithoutDocTypeAndVoidsBeforeTheSegment) {
    ScratchFolder folder;
    const auto path = folder / "f.webm";
    W::writeFile(path, {W::ebmlHeader("webm"), W::segment({})});
    EXPECT_EQ(MatroskaParser::parse(path, ClusterScan::everyCluster).ebmlHeader.docType, "webm");

    // The header holds nothing but EBMLVersion, so the DocType and the two version numbers
    // expected below are the values the parser fills in by itself. Two Voids of different length
    // make sure that more than one is stepped over.
    const W::Layout layout =
        W::writeFile(path, {W::master(ID::ebml, {W::uintElement(ID::ebmlVersion, 1)}), W::voidElement(5),
                            W::voidElement(200), W::segment({W::master(ID::tracks, {})}).labelled("segment")});
    const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);
    EXPECT_EQ(file.ebmlHeader.docType, "matroska");
    EXPECT_EQ(file.ebmlHeader.docTypeVersion, 4U);
    EXPECT_EQ(file.ebmlHeader.docTypeReadVersion, 2U);
    EXPECT_EQ(file.segment.offset, layout.at("segment").offset);
    EXPECT_EQ(idsOf(file.level1Elements), (std::vector<std::uint32_t>{ID::tracks}));
}

TEST(MatroskaParser, WalksDamagedAndStreamedSegmentsAsFarAsTheyGo) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    const W::Node info = W::master(ID::info, {W::stringElement(ID::title, "T")});
    const W::Node tags = W::master(ID::tags, {});
    const W::Node cues = W::master(ID::cues, {});
    // A zero byte cannot begin an EBML ID, and a single byte cannot hold both an ID and a size, so
    // the walk stops there and keeps what it has. An unknown-size Cluster takes in elements until
    // one that belongs at the top level. A Void may stand on either level and is counted as part
    // of the Cluster.
    const struct {
        const char* name;
        std::vector<W::Node> nodes;
        std::vector<std::uint32_t> ids;
        std::uint64_t segmentEndFromFileEnd; // bytes between the Segment's end and the file's end
    } rows[] = {
        {"a Segment size past the end",
         {W::ebmlHeader(), W::segment({info, tags}).declaring(10'000)},
         {ID::info, ID::tags},
         0},
        {"a zero byte ends the walk", {W::ebmlHeader(), W::segment({info, W::raw({0x00}), tags})}, {ID::info}, 0},
        {"a single last byte is not read", {W::ebmlHeader(), W::segment({info, W::raw({0xEC})})}, {ID::info}, 0},
        {"a streamed Segment ends at the next file",
         {W::ebmlHeader(), W::segment({info, cluster().unknown()}).unknown(), W::ebmlHeader(), W::segment({tags})},
         {ID::info, ID::cluster},
         W::layout({W::ebmlHeader(), W::segment({tags})}).size},
        {"an unknown-size Cluster ends at Cues",
         {W::ebmlHeader(), W::segment({cluster().unknown(), cues})},
         {ID::cluster, ID::cues},
         0},
        {"an unknown-size Cluster takes a following Void",
         {W::ebmlHeader(), W::segment({cluster().unknown(), W::voidElement(9), cluster()})},
         {ID::cluster, ID::cluster},
         0},
        {"an unknown-size Cluster ends at its first undecodable child",
         {W::ebmlHeader(), W::segment({cluster().unknown(), W::raw({0x00, 0x00}), tags})},
         {ID::cluster},
         0},
        {"another unknown-size element runs to the end",
         {W::ebmlHeader(), W::segment({tags.unknown(), info})},
         {ID::tags},
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const W::Layout layout = W::writeFile(path, row.nodes);
        const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);
        EXPECT_EQ(idsOf(file.level1Elements), row.ids);
        // Stopping the walk early does not shorten the Segment, whose end stays at the end of the
        // file. A declared size of 10'000 is cut back to the file's end as well. Only the streamed
        // row ends sooner, by the size of the second header and Segment appended to it.
        EXPECT_EQ(file.segment.endOffset, layout.size - row.segmentEndFromFileEnd);
    }
}

TEST(MatroskaParser, EndsUnknownSizeClustersAtTheNextTopLevelElement) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    const W::Layout layout =
        W::writeFile(path, {W::ebmlHeader(), W::segment({cluster().unknown().labelled("first"), W::voidElement(9),
                                                         W::master(ID::cues, {}).labelled("cues")})});
    const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);
    // The end of the Cluster is not declared anywhere. It is found where the Cues begin, nine or
    // so bytes after the Cluster's own children because of the Void in between.
    EXPECT_EQ(file.clusterRanges, (std::vector<ByteRange>{{layout.at("first").offset, layout.at("cues").offset}}))
        << "the Void belongs to the Cluster";
    // The declared size stays unknown even though the walk did find an end, so code that needs the
    // extent has to use the end offset.
    EXPECT_EQ(file.level1Elements[0].dataSize, std::nullopt);
    // The list of Voids covers the Segment's own children only, and this one was taken into the
    // Cluster.
    EXPECT_TRUE(file.voidElements.empty());
}

TEST(MatroskaParser, KeepsTheLastInfoAndChaptersAndEveryTrackAndTag) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // Each call makes one edition with a single chapter, so the title alone shows which of two
    // Chapters elements was kept.
    const auto chapters = [](const char* name) {
        return W::master(
            ID::chapters,
            {W::master(ID::editionEntry,
                       {W::master(ID::chapterAtom,
                                  {W::master(ID::chapterDisplay, {W::stringElement(ID::chapString, name)})})})});
    };
    const auto tags = [](const char* name) {
        return W::master(ID::tags, {W::master(ID::tag, {simpleTag({W::stringElement(ID::tagName, name)})})});
    };
    W::writeFile(path,
                 {W::ebmlHeader(),
                  W::segment({W::master(ID::info, {W::stringElement(ID::title, "First")}),
                              W::master(ID::tracks, {W::master(ID::trackEntry, {W::uintElement(ID::trackNumber, 1)})}),
                              chapters("A"), tags("X"), W::master(ID::info, {W::stringElement(ID::title, "Second")}),
                              W::master(ID::tracks, {W::master(ID::trackEntry, {W::uintElement(ID::trackNumber, 2)})}),
                              chapters("B"), tags("Y")})});
    const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);
    // A second Info or Chapters replaces the first, whereas the contents of further Tracks and
    // Tags elements are appended in file order.
    EXPECT_EQ(file.info->title, "Second");
    ASSERT_EQ(file.tracks.size(), 2U);
    EXPECT_EQ(file.tracks[1].number, 2U);
    EXPECT_EQ(file.chapters.titles, std::vector<std::string>{"B"});
    ASSERT_EQ(file.tags.size(), 2U);
    EXPECT_EQ(file.tags[1].simpleTags[0].name, "Y");
    // The replaced Info and Chapters elements still appear here, since this list describes what
    // lies in the file and not which content was used.
    EXPECT_EQ(idsOf(file.level1Elements), (std::vector<std::uint32_t>{ID::info, ID::tracks, ID::chapters, ID::tags,
                                                                      ID::info, ID::tracks, ID::chapters, ID::tags}));
}

TEST(MatroskaParser, ReadsLanguagesAndSimpleTagDefaultsByTheirRules) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // The first two entries hold the same two languages in opposite order, so a reader that simply
    // took the first or the last element would fail on one of them.
    const auto entry = [](std::vector<W::Node> children) { return W::master(ID::trackEntry, std::move(children)); };
    W::writeFile(
        path, {W::ebmlHeader(),
               W::segment(
                   {W::master(ID::tracks, {entry({W::stringElement(ID::trackLanguage, "fre"),
                                                  W::stringElement(ID::trackLanguageBCP47, "fr-CA")}),
                                           entry({W::stringElement(ID::trackLanguageBCP47, "fr-CA"),
                                                  W::stringElement(ID::trackLanguage, "fre")}),
                                           entry({W::stringElement(ID::trackLanguage, "ger"),
                                                  W::stringElement(ID::trackLanguage, "eng")}),
                                           entry({W::uintElement(ID::trackType, 3)})}),
                    W::master(ID::tags, {W::master(ID::tag, {simpleTag({W::element(ID::tagDefault, {})}), simpleTag({}),
                                                             simpleTag({W::uintElement(ID::tagDefault, 0)}),
                                                             simpleTag({W::uintElement(ID::tagDefault, 2)})})})})});
    const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);
    ASSERT_EQ(file.tracks.size(), 4U);
    EXPECT_EQ(file.tracks[0].language, "fr-CA");
    EXPECT_EQ(file.tracks[1].language, "fr-CA");
    EXPECT_EQ(file.tracks[2].language, "ger");
    // The absence of a language is kept as such. The parser does not fill in English here, so a
    // caller that wants a default has to apply it.
    EXPECT_EQ(file.tracks[3].language, std::nullopt);
    EXPECT_EQ(file.tracks[3].kind, TrackKind::other);
    ASSERT_EQ(file.tags.size(), 1U);
    std::vector<bool> defaults;
    for (const auto& tag : file.tags[0].simpleTags) defaults.push_back(tag.isDefault);
    // The four cases are an element without content, no element, 0 and 2. A missing element means
    // true, an empty one reads as 0 and gives false, and any value other than 0, not just 1, is
    // expected to give true.
    EXPECT_EQ(defaults, (std::vector<bool>{false, true, false, true}));
    EXPECT_TRUE(file.tags[0].targets == MatroskaTargets{}) << "no Targets: every field absent or empty";
}

TEST(MatroskaParser, NeverReadsAttachedFilesDuringAParse) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    Bytes picture(5'000'000);
    // The pattern repeats after 253 bytes, which has no common factor with a power of two. A block
    // of such a size that was read from or placed at the wrong position would therefore not match.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i % 253);
    // The first file has its UID after the data, so the parser must step over the data to find it.
    // The second is empty. The third has bytes that cannot be decoded before its UID, and the
    // fourth shows that the list goes on after that.
    const W::Layout layout = W::writeFile(
        path,
        {W::ebmlHeader(),
         W::segment({W::master(ID::attachments,
                               {W::voidElement(3),
                                W::master(ID::attachedFile, {W::stringElement(ID::fileName, "big.bin"),
                                                             W::element(ID::fileData, picture).labelled("data"),
                                                             W::uintElement(ID::fileUID, 5)}),
                                W::master(ID::attachedFile, {}),
                                W::master(ID::attachedFile, {W::stringElement(ID::fileName, "cut.txt"),
                                                             W::raw({0x00, 0x00}), W::uintElement(ID::fileUID, 6)}),
                                W::master(ID::attachedFile, {W::uintElement(ID::fileUID, 7)})}),
                     cluster()})});
    const W::Placement& data = layout.at("data");

    CountingHandle handle(path);
    const MatroskaFile file = MatroskaParser::parse(handle, path, ClusterScan::everyCluster);
    // Reads for headers are buffered and may run into the start of the data, so the first 65'536
    // bytes are not checked, and neither are the last 12. What lies between must not be touched.
    EXPECT_FALSE(handle.touched({data.dataOffset + 65'536, data.end - 12}))
        << "only the headers around the data were read";
    // This bounds the reading as a whole. It is far below the 5'000'000 bytes of the picture, so
    // the data cannot have been read in some other way either.
    EXPECT_LT(handle.bytesRead, 300'000U);

    ASSERT_EQ(file.attachments.size(), 4U);
    EXPECT_EQ(file.attachments[0], (MatroskaAttachment{.uid = 5,
                                                       .fileName = "big.bin",
                                                       .dataRange = ByteRange{data.dataOffset, data.end},
                                                       .dataSize = 5'000'000}));
    // An empty AttachedFile still yields an entry with default values, which keeps positions in
    // this list in step with the elements in the file.
    EXPECT_EQ(file.attachments[1], MatroskaAttachment{});
    EXPECT_EQ(file.attachments[2], (MatroskaAttachment{.fileName = "cut.txt"})) << "an undecodable child ends it";
    EXPECT_EQ(file.attachments[3].uid, 7U);
    EXPECT_EQ(file.clusterRanges.size(), 1U);

    // The bytes are read only now, from the range noted in the parse, and compared in full with
    // what was written.
    EXPECT_EQ(MatroskaParser::readAttachmentData(file.attachments[0], path), picture);
}

// A metadata element larger than the size cap: a sound one answers to the
// memory bound alone, which names it and refuses it before its payload is read,
// while one whose size runs past the element it is in is a damaged structure.
// The payloads are sparse holes, so the files cost no disk.
TEST(MatroskaParser, RefusesLargeSoundMetadataByTheMemoryBoundAndDamagedOnesAsBroken) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // One byte past the cap is the smallest size that exceeds it. The cap also appears as the
    // number 268435456 in an expected message below, so changing the constant means changing that
    // text.
    constexpr std::uint64_t oversized = MatroskaParser::maxMetadataElementSize + 1;
    const struct Row {
        std::uint32_t id;
        std::string element; // as the details name it
        std::string what;    // as the sentence names it
    } rows[] = {{ID::info, "Info", "segment information"}, {ID::tracks, "Tracks", "track list"},
                {ID::chapters, "Chapters", "chapters"},     {ID::seekHead, "SeekHead", "seek index"},
                {ID::tags, "Tags", "tags"},                 {ID::ebml, "EBML header", "header"},
                {ID::fileName, "FileName", "attachment list"}};
    // The row's element, labelled "big", where it stands in a file; the top-level
    // element it is read in is labelled "top".
    const auto fileWith = [](const Row& row, const W::Node& big) {
        const W::Node labelled = big.labelled("big");
        // A header that is too large can only be tested in the place of the real one, so it opens
        // the file and no other header is written.
        if (row.id == ID::ebml) return std::vector<W::Node>{labelled, W::segment({})};
        // FileName is read as part of the Attachments element, so it is put at its proper depth.
        // The enclosing element gets a label too, because the memory error reports that one.
        if (row.id == ID::fileName) {
            return std::vector<W::Node>{
                W::ebmlHeader(),
                W::segment({W::master(ID::attachments, {W::master(ID::attachedFile, {labelled})}).labelled("top")})};
        }
        return std::vector<W::Node>{W::ebmlHeader(), W::segment({labelled})};
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.element);
        // W::master serves here only to put a header with the row's ID around the hole, even where
        // the ID is that of a text element.
        const W::Layout sound = W::writeFile(path, fileWith(row, W::master(row.id, {W::hole(oversized)})));
        // The last argument lowers the memory bound to the cap, so a payload one byte larger must
        // be refused. The empty braces stand for no progress callback.
        const auto refused = errorOf([&] {
            (void)MatroskaParser::parse(path, ClusterScan::everyCluster, {}, MatroskaParser::maxMetadataElementSize);
        });
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->kind(), Kind::metadataTooLarge);
        EXPECT_EQ(refused->reason(),
                  "This file's " + row.what + " would take more memory to read than Tessary allows for one file.");
        // The memory error names the top-level element being read. For a FileName that is
        // Attachments and its offset, while the structural error further down names FileName
        // itself.
        const bool nested = row.id == ID::fileName;
        EXPECT_EQ(refused->detail(), (nested ? std::string("Attachments") : row.element) + " element at offset " +
                                         std::to_string(sound.at(nested ? "top" : "big").offset) +
                                         " needs more than 268435456 bytes of memory once decoded");

        // The same element declaring twice the bytes it has: cut at the end of
        // the element it is in (the file's, for the header).
        const W::Layout damaged =
            W::writeFile(path, fileWith(row, W::master(row.id, {W::hole(oversized)}).declaring(2 * oversized)));
        const W::Placement& big = damaged.at("big");
        // The declared size is first limited to what can really be there. The header is limited by
        // the end of the file, which takes in the Segment after it. The other elements come last
        // in their parent, so their own end is the limit. Since the hole alone exceeds the cap,
        // the size that remains is still too large.
        const std::uint64_t cut = (row.id == ID::ebml ? damaged.size : big.end) - big.dataOffset;
        expectError([&] { (void)MatroskaParser::parse(path, ClusterScan::everyCluster); }, Kind::corruptedStructure,
                    row.element + " element at offset " + std::to_string(big.offset) + " is too large (" +
                        std::to_string(cut) + " bytes)");
    }

    // Within the bound, a sound element past the cap is read.
    W::writeFile(path, {W::ebmlHeader(), W::segment({W::master(ID::chapters, {W::hole(oversized)})})});
    // No bound is passed, so the default applies, and the payload of one byte more than the cap
    // stays under it. A hole contains no edition, and the result is empty without an error.
    EXPECT_TRUE(MatroskaParser::parse(path, ClusterScan::everyCluster).chapters.editions.empty());
    // One TagBinary of 1.1 GB passes the memory bound itself, and its tags are named.
    const W::Layout binary = W::writeFile(
        path, {W::ebmlHeader(),
               W::segment({W::master(ID::tags, {W::master(ID::tag, {W::master(ID::simpleTag,
                                                                             {W::master(ID::tagBinary,
                                                                                        {W::hole(1'100'000'000)})})})})
                               .labelled("tags")})});
    const auto tooLarge = errorOf([&] { (void)MatroskaParser::parse(path, ClusterScan::everyCluster); });
    ASSERT_TRUE(tooLarge.has_value());
    // errorDescription() puts the reason first and the detail after it in parentheses. The number
    // in it is the default bound, which a value of 1'100'000'000 bytes exceeds on its own.
    EXPECT_EQ(tooLarge->errorDescription(),
              "This file's tags would take more memory to read than Tessary allows for one file. (Tags element at "
              "offset " +
                  std::to_string(binary.at("tags").offset) +
                  " needs more than 1000000000 bytes of memory once decoded)");
}

// Metadata whose records would take more memory than the bound is refused with
// the cause named; the bound is passed in, so small files show it. One bound
// covers the whole parse.
TEST(MatroskaParser, RefusesMetadataWhoseRecordsWouldPassTheMemoryBound) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    constexpr std::uint64_t bound = 1'000'000;
    // Twice the bound in records of the size, each from a child of the given bytes.
    const auto twiceTheBound = [](const Bytes& child, std::size_t recordSize) {
        // The number of children follows from the size of the record, so the test holds on
        // platforms where the types differ in size. For a record of 100 bytes it gives 20'001
        // children, which at three bytes each are a file of some 60 kB but more than 2'000'000
        // bytes of records.
        return W::raw(repeated(child, 2 * bound / recordSize + 1));
    };
    // The label marks the element the error must name, so that its offset can be looked up in the
    // layout afterwards.
    const auto big = [](std::uint32_t id, std::vector<W::Node> children) {
        return W::master(id, std::move(children)).labelled("big");
    };
    // This is the shortest TrackEntry possible: the ID, and a size byte that says zero. Nearly all
    // the memory it needs is therefore its record.
    const Bytes trackEntry{0xAE, 0x80};
    // TrackEntries whose records and payload, held while they are decoded, take
    // nearly all of the bound; then AttachedFiles enough to pass what they leave.
    const std::size_t nearlyAll = (bound - 64) / (sizeof(MatroskaTrackSummary) + trackEntry.size());
    // What is left is worked out from the records alone, without the payload of the Tracks, since
    // the records stay in the result after decoding.
    const std::size_t pastTheRest =
        (bound - nearlyAll * sizeof(MatroskaTrackSummary)) / (2 * sizeof(MatroskaAttachment)) + 2;
    const struct {
        const char* name;
        std::vector<W::Node> segment;
        std::string element;
        std::string what;
    } rows[] = {
        {"Seeks",
         {big(ID::seekHead, {twiceTheBound({0x4D, 0xBB, 0x80}, sizeof(SeekEntry))})},
         "SeekHead",
         "seek index"},
        {"Info children",
         {big(ID::info, {twiceTheBound({0xEC, 0x80}, sizeof(SegmentInfoSummary::RawChild))})},
         "Info",
         "segment information"},
        {"a title", {big(ID::info, {W::stringElement(ID::title, std::string(2 * bound, 'a'))})}, "Info",
         "segment information"},
        {"TrackEntries", {big(ID::tracks, {twiceTheBound(trackEntry, sizeof(MatroskaTrackSummary))})}, "Tracks",
         "track list"},
        {"ChapterAtoms",
         {big(ID::chapters, {W::master(ID::editionEntry, {twiceTheBound({0xB6, 0x80}, sizeof(ChapterAtom))})})},
         "Chapters",
         "chapters"},
        {"Tags", {big(ID::tags, {twiceTheBound({0x73, 0x73, 0x80}, sizeof(MatroskaTag))})}, "Tags", "tags"},
        {"SimpleTags",
         {big(ID::tags, {W::master(ID::tag, {twiceTheBound({0x67, 0xC8, 0x80}, sizeof(MatroskaSimpleTag))})})},
         "Tags",
         "tags"},
        {"AttachedFiles after Tracks that take nearly all of it",
         {W::master(ID::tracks, {W::raw(repeated(trackEntry, nearlyAll))}),
          big(ID::attachments, {W::raw(repeated({0x61, 0xA7, 0x80}, pastTheRest))})},
         "Attachments",
         "attachment list"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const W::Layout layout = W::writeFile(path, {W::ebmlHeader(), W::segment(row.segment)});
        // The bound is passed explicitly, so a file of moderate size is enough to reach it.
        const auto error = errorOf([&] { (void)MatroskaParser::parse(path, ClusterScan::everyCluster, {}, bound); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Kind::metadataTooLarge);
        EXPECT_EQ(error->reason(),
                  "This file's " + row.what + " would take more memory to read than Tessary allows for one file.");
        // In the last row the label is on the Attachments, not on the Tracks before them. The
        // Tracks must pass and the Attachments fail, which happens only if both draw on the same
        // bound.
        EXPECT_EQ(error->detail(), row.element + " element at offset " + std::to_string(layout.at("big").offset) +
                                       " needs more than 1000000 bytes of memory once decoded");
    }

    // The header is read before the Segment, and a DocType of 2'000'000 characters already exceeds
    // the bound. The same limit thus holds for the header, and the error places it at offset 0.
    W::writeFile(path, {W::master(ID::ebml, {W::stringElement(ID::docType, std::string(2 * bound, 'm'))}),
                        W::segment({})});
    const auto error = errorOf([&] { (void)MatroskaParser::parse(path, ClusterScan::everyCluster, {}, bound); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorDescription(),
              "This file's header would take more memory to read than Tessary allows for one file. (EBML header "
              "element at offset 0 needs more than 1000000 bytes of memory once decoded)");
}

TEST(MatroskaParser, RefusesASegmentOfMoreElementsThanMemoryAllows) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // Two-byte CRC-32 elements, one past the limit.
    const W::Layout layout = W::writeFile(
        path, {W::ebmlHeader(), W::segment({W::raw(repeated({0xBF, 0x80}, (1U << 22) + 1))}).labelled("segment")});
    // The limit is 4'194'304 elements, which is 1 << 22, and the file has one more in little over
    // 8 MB. The refusal counts as a damaged structure, not as metadata that is too large.
    expectError([&] { (void)MatroskaParser::parse(path, ClusterScan::everyCluster); }, Kind::corruptedStructure,
                "Segment element at offset " + std::to_string(layout.at("segment").offset) +
                    " holds too many elements");
}

// ---- Jumping over Clusters with the Cues ----

constexpr std::uint64_t clusterGap = 100'000; // larger than the reader's window

// A Segment with a SeekHead, Tracks, three Clusters P, Q and L a window apart,
// then Cues naming P, Q and L. `extra` goes after the Clusters, `between` between Q and L.
struct CuedFile {
    // The default entries lead to the Tracks and the Cues by label. Tests replace the whole list
    // to hide the Cues or to point somewhere else.
    std::vector<W::Node> seekEntries{W::seek(ID::tracks, "tracks"), W::seek(ID::cues, "cues")};
    std::vector<W::Node> between;
    std::vector<W::Node> extra;
    // Each label becomes one CuePoint, in this order. Any labelled element may be named, not only
    // a Cluster, which lets a test write Cues that point at the wrong thing.
    std::vector<std::string> cued{"P", "Q", "L"};
    std::vector<std::uint64_t> cuedPositions; // written as they are, after the labelled ones
    std::vector<W::Node> afterSegment;
    bool cuesFirst = false; // the Cues before the first Cluster
    bool unknownCues = false;
    // Any value but 0 adds a hole behind the CuePoints, which makes the Cues large without writing
    // real entries.
    std::uint64_t cuesHole = 0;

    std::vector<W::Node> nodes(const std::map<std::string, std::uint64_t>& positions) const {
        std::vector<W::Node> points;
        for (const auto& label : cued) {
            const auto found = positions.find(label);
            // A label without a known position is written as 0, which is what happens on the first
            // pass. The position always takes eight bytes, so putting in the real value later does
            // not move anything in the file.
            points.push_back(W::master(
                ID::cuePoint,
                {W::uintElement(ID::cueTime, 1),
                 W::master(ID::cueTrackPositions, {W::uintElement(ID::cueTrack, 1),
                                                   W::uintElement(ID::cueClusterPosition,
                                                                  found == positions.end() ? 0 : found->second, 8)})}));
        }
        for (const std::uint64_t position : cuedPositions) {
            // These values are the same on both passes, so they need no fixed width to keep the
            // two layouts alike.
            points.push_back(W::master(
                ID::cuePoint, {W::uintElement(ID::cueTime, 1),
                               W::master(ID::cueTrackPositions, {W::uintElement(ID::cueTrack, 1),
                                                                 W::uintElement(ID::cueClusterPosition, position)})}));
        }
        if (cuesHole != 0) points.push_back(W::hole(cuesHole));
        W::Node cues = W::master(ID::cues, points).labelled("cues");
        if (unknownCues) cues = cues.unknown();
        std::vector<W::Node> children{
            W::master(ID::seekHead, seekEntries).labelled("seekHead"),
            W::master(ID::tracks, {W::master(ID::trackEntry, {W::uintElement(ID::trackNumber, 1)})})
                .labelled("tracks")};
        if (cuesFirst) children.push_back(cues);
        children.push_back(cluster(clusterGap).labelled("P"));
        children.push_back(cluster(clusterGap).labelled("Q"));
        children.insert(children.end(), between.begin(), between.end());
        children.push_back(cluster(clusterGap).labelled("L"));
        children.insert(children.end(), extra.begin(), extra.end());
        if (!cuesFirst) children.push_back(cues);
        std::vector<W::Node> file{W::ebmlHeader(), W::segment(children).labelled("segment")};
        file.insert(file.end(), afterSegment.begin(), afterSegment.end());
        return file;
    }

    // Writes the file with the Cues pointing at the labelled elements.
    W::Layout write(const std::filesystem::path& path) const {
        // The Cues need offsets that are known only once the file is laid out, and in the usual
        // order they follow the Clusters they point at. A draft with empty positions gives the
        // offsets, and the second pass writes them in. This works because both passes give
        // elements of the same length.
        const W::Layout draft = W::layout(nodes({}));
        std::map<std::string, std::uint64_t> positions;
        for (const auto& [label, placement] : draft.placements) {
            // Cue positions count from the start of the Segment's payload. An element placed after
            // the Segment gets a position too, one that lies beyond its end.
            positions[label] = placement.offset - draft.at("segment").dataOffset;
        }
        return W::writeFile(path, nodes(positions));
    }
};

TEST(MatroskaParser, JumpsFromTheFirstToTheLastCuedCluster) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    const CuedFile cued;
    const W::Layout layout = cued.write(path);
    const auto& P = layout.at("P");
    const auto& Q = layout.at("Q");
    const auto& L = layout.at("L");

    CountingHandle handle(path);
    std::vector<std::uint64_t> progress;
    const MatroskaFile file =
        MatroskaParser::parse(handle, path, ClusterScan::fromCues, [&](auto done, auto) { progress.push_back(done); });
    // The first range runs from P to the start of L and so includes Q, which was not visited. The
    // last Cluster keeps a range of its own.
    EXPECT_EQ(file.clusterRanges, (std::vector<ByteRange>{{P.offset, L.offset}, {L.offset, L.end}}));
    // The five are the SeekHead, the Tracks, P, L and the Cues. Q is missing from the list after a
    // jump, so its entries cannot be used to count Clusters.
    ASSERT_EQ(file.level1Elements.size(), 5U);
    EXPECT_EQ(file.level1Elements[2].offset, P.offset);
    EXPECT_EQ(file.level1Elements[2].endOffset, L.offset);
    // After a jump, dataSize and endOffset of this element no longer belong together: the size is
    // that of P alone, and the end is where L begins.
    EXPECT_EQ(file.level1Elements[2].dataSize, P.end - P.dataOffset) << "the declared size is kept";
    EXPECT_EQ(file.level1Elements[3], header(layout, "L", ID::cluster));
    // Twelve bytes are the longest header there can be here, four for the ID and eight for the
    // size. The hole in P keeps Q far enough away that a buffered read of P's header does not
    // reach it.
    EXPECT_FALSE(handle.touched({Q.offset, Q.offset + 12})) << "Q's header is never read";
    const std::uint64_t segmentData = layout.at("segment").dataOffset;
    // The jump itself is reported as progress, with the position of L as the bytes done.
    EXPECT_NE(std::find(progress.begin(), progress.end(), L.offset - segmentData), progress.end());

    // The jumped range holds exactly the bytes of the Clusters walked one by one.
    const MatroskaFile walked = MatroskaParser::parse(path, ClusterScan::everyCluster);
    EXPECT_EQ(walked.clusterRanges.size(), 3U);
    EXPECT_EQ(FileRanges::merged(walked.clusterRanges), FileRanges::merged(file.clusterRanges));
    EXPECT_EQ(walked.tracks, file.tracks);
    EXPECT_EQ(walked.cuesElements, file.cuesElements);
}

TEST(MatroskaParser, WalksEveryClusterWhenTheJumpIsNotSafe) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    const W::Node tags = W::master(ID::tags, {}).labelled("tags");
    // The usual two entries are kept and more are added, so the Cues can still be found and only
    // the added entry decides about the jump.
    const auto entries = [](std::vector<W::Node> more) {
        std::vector<W::Node> all{W::seek(ID::tracks, "tracks"), W::seek(ID::cues, "cues")};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    std::vector<std::pair<const char*, CuedFile>> rows;
    // Jumping from P to L would pass over these Tags and lose them, so an element listed in that
    // stretch rules the jump out.
    rows.push_back({"Tags listed between the Clusters",
                    CuedFile{.seekEntries = entries({W::seek(ID::tags, "tags")}), .between = {tags}}});
    // The hole alone is 67'108'864 bytes, and the CuePoints in front of it take the Cues just over
    // the limit.
    rows.push_back({"Cues above 64 MiB", CuedFile{.cuesHole = 64ULL << 20}});
    rows.push_back({"Cues of unknown size", CuedFile{.unknownCues = true}});
    rows.push_back({"no Cues in the SeekHead", CuedFile{.seekEntries = {W::seek(ID::tracks, "tracks")}}});
    rows.push_back({"no CueClusterPosition", CuedFile{.cued = {}}});
    rows.push_back({"the last cued position is not a Cluster", CuedFile{.cued = {"P", "tracks"}}});
    rows.push_back({"the last cued position lies before the first Cluster", CuedFile{.cued = {"seekHead"}}});
    rows.push_back({"the SeekHead points at no Cues", CuedFile{.seekEntries = {W::seek(ID::cues, "tracks")}}});
    // With P as the only cued Cluster there is no later one to jump to, and nothing is known of Q
    // and L.
    rows.push_back({"only the first Cluster is cued", CuedFile{.cued = {"P"}}});
    // The position does lead to a real Cluster, but one after the Segment's end, so checking the
    // ID at the target is not enough.
    rows.push_back({"the last cued Cluster lies past the Segment's end",
                    CuedFile{.cued = {"P", "Q", "beyond"}, .afterSegment = {cluster().labelled("beyond")}}});
    // Adding the Segment's start to this position would wrap around: with a start of 50 the sum
    // would be 49, an offset inside the file. The sum has to be checked before it is used.
    rows.push_back({"a cued position past 64 bits from the Segment's start", CuedFile{.cuedPositions = {~0ULL}}});
    rows.push_back({"a Cues position past 64 bits from the Segment's start",
                    CuedFile{.seekEntries = {W::seek(ID::tracks, "tracks"), seekAt(ID::cues, ~0ULL)}}});
    // This position does not overflow when the start is added. It merely lies about 10^12 bytes
    // further than the small file goes, which is a separate check from the one above.
    rows.push_back({"a Cues position past the Segment's end",
                    CuedFile{.seekEntries = {W::seek(ID::tracks, "tracks"), seekAt(ID::cues, 1ULL << 40)}}});
    for (const auto& [name, cued] : rows) {
        SCOPED_TRACE(name);
        const W::Layout layout = cued.write(path);
        const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::fromCues);
        // Three ranges, each with its Cluster's own end, show that no jump took place. A jump
        // would give two.
        EXPECT_EQ(file.clusterRanges, (std::vector<ByteRange>{{layout.at("P").offset, layout.at("P").end},
                                                              {layout.at("Q").offset, layout.at("Q").end},
                                                              {layout.at("L").offset, layout.at("L").end}}));
    }

    // Tags listed but lying after the last Cluster do not stop the jump, nor do
    // entries that point past the Segment or past 64 bits.
    CuedFile{.seekEntries = entries({W::seek(ID::tags, "tags"), seekAt(ID::tags, 1ULL << 40), seekAt(ID::tags, ~0ULL)}),
             .extra = {tags}}
        .write(path);
    // Two ranges are the sign of a jump: P stretched up to L, and L. A walk over the same file
    // would give three.
    EXPECT_EQ(MatroskaParser::parse(path, ClusterScan::fromCues).clusterRanges.size(), 2U);

    // Cues met before the Clusters are used without any SeekHead entry.
    CuedFile{.seekEntries = {W::seek(ID::tracks, "tracks")}, .cuesFirst = true}.write(path);
    EXPECT_EQ(MatroskaParser::parse(path, ClusterScan::fromCues).clusterRanges.size(), 2U);
}

// A chain of SeekHeads after the Clusters: the first level-1 SeekHead lists S1,
// each Si lists S(i+1), the last lists the Cues.
// With `outside`, each Si first lists SeekHeads past the Segment and past 64 bits.
CuedFile chainedSeekHeads(int length, bool loop, bool outside = false) {
    // The length must be at least 1, since the first SeekHead names S1. With a length of 2 the
    // path is the first SeekHead, S1, S2 and then the Cues. The chained ones go into extra and so
    // lie between L and the Cues.
    CuedFile cued{.seekEntries = {W::seek(ID::seekHead, "S1")}};
    for (int i = 1; i <= length; ++i) {
        std::vector<W::Node> entries;
        // These entries come before the useful one, so a search that gives up at the first bad
        // position would never get to the next SeekHead.
        if (outside) {
            entries.push_back(seekAt(ID::seekHead, 1ULL << 40));
            entries.push_back(seekAt(ID::seekHead, ~0ULL));
        }
        if (i < length) entries.push_back(W::seek(ID::seekHead, "S" + std::to_string(i + 1)));
        if (i == length) entries.push_back(W::seek(ID::cues, "cues"));
        // Each SeekHead then also lists itself and S1. A search that does not remember where it
        // has been would go round in circles or use up its hops.
        if (loop) {
            entries.push_back(W::seek(ID::seekHead, "S" + std::to_string(i)));
            entries.push_back(W::seek(ID::seekHead, "S1"));
        }
        cued.extra.push_back(W::master(ID::seekHead, entries).labelled("S" + std::to_string(i)));
    }
    return cued;
}

TEST(MatroskaParser, FollowsAtMostFourChainedSeekHeadsToTheCues) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // Positions already visited, or outside the Segment, cost no hop.
    const struct {
        int length;
        bool loop;
        bool outside;
        // 2 means the Cues were found and used for a jump, 3 that the search gave up and each
        // Cluster was walked. A chain of four is still followed and one of five is not. In the
        // last row S1 to S4 list eight positions outside the Segment, which would exhaust the hops
        // if they were counted.
        std::size_t clusterRanges;
    } rows[] = {{1, false, false, 2}, {4, false, false, 2}, {5, false, false, 3},
                {3, true, false, 2},  {6, true, false, 3},  {4, false, true, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.length) + (row.loop ? " with loops" : "") +
                     (row.outside ? " with positions outside" : ""));
        chainedSeekHeads(row.length, row.loop, row.outside).write(path);
        EXPECT_EQ(MatroskaParser::parse(path, ClusterScan::fromCues).clusterRanges.size(), row.clusterRanges);
    }
}

TEST(MatroskaParser, ReadsEachChainedSeekHeadOnce) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    // Holes keep every SeekHead outside the others' windows.
    CuedFile cued = chainedSeekHeads(3, true);
    // Going from the back means that an insertion moves only elements that are already dealt with.
    // The order becomes Void, S1, Void, S2, Void, S3.
    for (std::size_t i = cued.extra.size(); i-- > 0;)
        cued.extra.insert(cued.extra.begin() + static_cast<std::ptrdiff_t>(i), W::voidElement(clusterGap));
    const W::Layout layout = cued.write(path);
    CountingHandle handle(path);
    (void)MatroskaParser::parse(handle, path, ClusterScan::fromCues);
    for (const char* label : {"S1", "S2", "S3"}) {
        // Only reads that start exactly at the SeekHead are counted, so the Voids in front matter:
        // they keep one buffered read from serving two SeekHeads.
        const auto offset = layout.at(label).offset;
        // Once for the chain, once when the walk reaches it: the read's
        // fingerprint takes the bytes the walk read.
        EXPECT_EQ(std::count_if(handle.reads.begin(), handle.reads.end(),
                                [&](const ByteRange& r) { return r.start == offset; }),
                  2)
            << label;
    }
}

// ---- Whether a kept parse is current ----

TEST(MatroskaParser, KnowsWhenAKeptParseNoLongerDescribesItsFile) {
    ScratchFolder folder;
    const auto path = folder / "f.mkv";
    W::writeFile(path, {W::ebmlHeader(), W::segment({W::master(ID::info, {})})});
    const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);

    EXPECT_TRUE(MatroskaParser::isUnchanged(file, path));
    // The same file spelled with "." or ".." in its path still counts as the same. The folder
    // "sub" is created first so that the second spelling leads through a folder that exists.
    EXPECT_TRUE(MatroskaParser::isUnchanged(file, folder.path() / "." / "f.mkv"));
    std::filesystem::create_directory(folder / "sub");
    EXPECT_TRUE(MatroskaParser::isUnchanged(file, folder.path() / "sub" / ".." / "f.mkv"));
    // A name in other letter case is not taken for the same file.
    EXPECT_FALSE(MatroskaParser::isUnchanged(file, folder / "F.mkv"));

    // Without a recorded date nothing shows that the file is still the same, so the answer must be
    // no even though the size agrees.
    MatroskaFile undated = file;
    undated.modificationDate.reset();
    EXPECT_FALSE(MatroskaParser::isUnchanged(undated, path));
    MatroskaFile resized = file;
    resized.fileSize += 1;
    EXPECT_FALSE(MatroskaParser::isUnchanged(resized, path));

    // Same size, one nanosecond later.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Both times are set by one call, so the access time is handed back as it was and only the
    // modification time changes.
    timespec times[2] = {status.st_atim, status.st_mtim};
    // The nanoseconds must stay below 1'000'000'000 for the call to accept them. The modulo turns
    // 999'999'999 into 0, which is an earlier time but still a different one, and a difference is
    // what the test needs.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1'000'000'000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // Neither the content nor the size has changed, so the date has to be compared to the
    // nanosecond to notice this.
    EXPECT_FALSE(MatroskaParser::isUnchanged(file, path));
    EXPECT_TRUE(MatroskaParser::isUnchanged(MatroskaParser::parse(path, ClusterScan::everyCluster), path));

    std::filesystem::remove(path);
    // A file that is gone gives a plain false, not an exception, so a caller can ask without
    // checking first that the file exists.
    EXPECT_FALSE(MatroskaParser::isUnchanged(file, path));
}

// ---- Choosing how to scan ----

class FixedVolume final : public VolumeInfo {
public:
    // Gives a fixed answer whatever the path, so the choice of scan can be tested without a
    // network volume. An empty optional stands for a volume that does not say whether it is local.
    explicit FixedVolume(std::optional<bool> local) : local_(local) {}
    std::optional<bool> isLocal(const std::filesystem::path&) const override { return local_; }

private:
    std::optional<bool> local_;
};

TEST(ClusterScan, ReadsItsRawValuesExactly) {
    // Going through the list of cases, not through names written out here, also covers a mode
    // added later, provided allCases includes it.
    for (ClusterScan scan : allCases<ClusterScan>()) EXPECT_EQ(fromRaw<ClusterScan>(rawValue(scan)), scan);
    EXPECT_EQ(rawValue(ClusterScan::everyCluster), "everyCluster");
    // Raw values are matched with their exact letter case. Anything else gives no value, and no
    // similar mode is put in its place.
    EXPECT_EQ(fromRaw<ClusterScan>("fromcues"), std::nullopt);
    EXPECT_EQ(fromRaw<ClusterScan>("Automatic"), std::nullopt);
}

TEST(ClusterScan, JumpsOnlyOnVolumesThatSayTheyAreNotLocal) {
    // Nothing needs to exist at this path, because FixedVolume never looks at it.
    const std::filesystem::path url = "/media/share/f.mkv";
    EXPECT_EQ(resolved(ClusterScan::automatic, url, FixedVolume(false)), ClusterScan::fromCues);
    EXPECT_EQ(resolved(ClusterScan::automatic, url, FixedVolume(true)), ClusterScan::everyCluster);
    // A volume that gives no answer is treated like a local one. The full walk needs nothing from
    // the Cues, so it is the choice when in doubt.
    EXPECT_EQ(resolved(ClusterScan::automatic, url, FixedVolume(std::nullopt)), ClusterScan::everyCluster);
    // An explicit mode is returned as it is, whatever the volume says. Only automatic is ever
    // replaced.
    EXPECT_EQ(resolved(ClusterScan::everyCluster, url, FixedVolume(false)), ClusterScan::everyCluster);
    EXPECT_EQ(resolved(ClusterScan::fromCues, url, FixedVolume(true)), ClusterScan::fromCues);

    ScratchFolder folder;
    // Without a third argument the real volume is asked, so this line relies on the scratch folder
    // not lying on a volume that reports itself as remote.
    EXPECT_EQ(resolved(ClusterScan::automatic, folder.path()), ClusterScan::everyCluster) << "a local folder";
}

} // namespace
} // namespace tessary

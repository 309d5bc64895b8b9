// The Matroska structure walk and everything that reads what it found: tags into
// metadata, chapters, attachments, keyframe times, and the payloads a write would
// encode from them. An input is either a whole file (it starts with the EBML
// magic) or one byte choosing a level-1 element and that element's payload, which
// the harness places in a small valid file, so mutations reach the payload
// decoders without first breaking the file around them.
#include "ChapterRoundTrip.hpp"
#include "FuzzSupport.hpp"

#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Edit/MatroskaAttachmentCodec.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/MatroskaTagCodec.hpp"
#include "Matroska/TagReading.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/FileError.hpp"
#include "support/EBMLTestWriter.hpp"

#include <algorithm>
#include <array>
#include <optional>

using namespace tessary;
namespace W = tessary::EBMLTestWriter;

namespace {

constexpr std::array<std::uint8_t, 4> ebmlMagic{0x1A, 0x45, 0xDF, 0xA3};

// The elements an input's first byte may choose.
constexpr std::array<std::uint32_t, 8> wrappedElements{
    MatroskaID::tags,   MatroskaID::chapters, MatroskaID::attachments, MatroskaID::cues,
    MatroskaID::tracks, MatroskaID::info,     MatroskaID::seekHead,    MatroskaID::cluster,
};

W::Bytes bytes(ByteView view) { return {view.begin(), view.end()}; }

// A file with one video track, one Cluster and Cues pointing at it, the chosen
// element carrying the payload (in place of the file's own Info, Tracks or Cues).
Bytes wrapped(std::uint32_t id, ByteView payload) {
    const W::Node chosen = W::element(id, bytes(payload)).labelled("chosen");
    W::Node info = W::master(MatroskaID::info, {W::uintElement(MatroskaID::timestampScale, 1'000'000),
                                                W::floatElement(MatroskaID::duration, 2000.0),
                                                W::stringElement(MatroskaID::title, "Sample")});
    W::Node tracks = W::master(
        MatroskaID::tracks,
        {W::master(MatroskaID::trackEntry,
                   {W::uintElement(MatroskaID::trackNumber, 1), W::uintElement(MatroskaID::trackUID, 7),
                    W::uintElement(MatroskaID::trackType, 1),
                    W::stringElement(MatroskaID::codecID, "V_UNCOMPRESSED")})});
    // SimpleBlock of track 1 at time 0, a keyframe, one byte of data.
    W::Node cluster =
        W::master(MatroskaID::cluster, {W::uintElement(0xE7, 0), W::element(0xA3, {0x81, 0, 0, 0x80, 0})})
            .labelled("cluster");
    const auto cues = [](std::uint64_t clusterPosition) {
        const W::Node positions =
            W::master(MatroskaID::cueTrackPositions,
                      {W::uintElement(MatroskaID::cueTrack, 1),
                       W::uintElement(MatroskaID::cueClusterPosition, clusterPosition, 8)});
        return W::master(MatroskaID::cues,
                         {W::master(MatroskaID::cuePoint, {W::uintElement(MatroskaID::cueTime, 0), positions})});
    };
    const auto file = [&](std::uint64_t clusterPosition) {
        std::vector<W::Node> children;
        children.push_back(id == MatroskaID::info ? chosen : info);
        children.push_back(id == MatroskaID::tracks ? chosen : tracks);
        if (id != MatroskaID::info && id != MatroskaID::tracks && id != MatroskaID::cues) children.push_back(chosen);
        children.push_back(cluster);
        children.push_back(id == MatroskaID::cues ? chosen : cues(clusterPosition));
        return std::vector<W::Node>{W::ebmlHeader(), W::segment(std::move(children)).labelled("segment")};
    };
    // Positions in the Cues count from the Segment's payload; the width is fixed, so the layout stays.
    const W::Layout layout = W::layout(file(0));
    return W::build(file(layout.at("cluster").offset - layout.at("segment").dataOffset));
}

void expectInside(const EBMLElementHeader& element, std::uint64_t fileSize) {
    FUZZ_EXPECT(element.offset <= element.dataOffset());
    FUZZ_EXPECT(element.dataOffset() <= element.endOffset);
    FUZZ_EXPECT(element.endOffset <= fileSize);
}

void expectInside(const ByteRange& range, std::uint64_t fileSize) {
    FUZZ_EXPECT(range.start <= range.end);
    FUZZ_EXPECT(range.end <= fileSize);
}

// What the walk promises about where things lie: inside the file, the way the
// lenient reading cuts a size that runs past it.
void checkLayout(const MatroskaFile& file, const std::filesystem::path& url, std::uint64_t size) {
    FUZZ_EXPECT(file.fileSize == size);
    expectInside(file.ebmlHeader.header, size);
    expectInside(file.segment, size);
    for (const auto& element : file.level1Elements) expectInside(element, size);
    for (const auto& seekHead : file.seekHeads) expectInside(seekHead.element, size);
    for (const auto& element : file.cuesElements) expectInside(element, size);
    for (const auto& element : file.voidElements) expectInside(element, size);
    for (const auto& range : file.clusterRanges) expectInside(range, size);
    for (const auto& range : file.protectedRanges()) expectInside(range, size);
    for (const auto& attachment : file.attachments) {
        if (attachment.dataRange) expectInside(*attachment.dataRange, size);
    }
    // The model's own bookkeeping: chapters counted over the editions, tags kept
    // as read, attachments without their bytes.
    std::int64_t atoms = 0;
    for (const auto& edition : file.chapters.editions) atoms += static_cast<std::int64_t>(edition.atoms.size());
    FUZZ_EXPECT(file.chapters.count == atoms);
    FUZZ_EXPECT(static_cast<std::int64_t>(file.chapters.titles.size()) <= atoms);
    for (const auto& tag : file.tags) FUZZ_EXPECT(tag.rawElement.has_value());
    for (const auto& attachment : file.attachments) FUZZ_EXPECT(!attachment.data.has_value());
    FUZZ_EXPECT(MatroskaParser::isUnchanged(file, url));
}

void checkKeyframes(const MatroskaFile& file) {
    try {
        const auto times = MatroskaParser::readVideoKeyframeTimes(file);
        FUZZ_EXPECT(std::adjacent_find(times.begin(), times.end(), std::greater_equal<>()) == times.end());
    } catch (const MatroskaError&) {
    }
}

void checkAttachments(const MatroskaFile& file, const std::filesystem::path& url) {
    for (const auto& attachment : file.attachments) {
        try {
            const Bytes data = MatroskaParser::readAttachmentData(attachment, url);
            if (attachment.dataRange && !attachment.data) FUZZ_EXPECT(data.size() == attachment.dataRange->length());
        } catch (const MatroskaError&) {
        }
    }
}

// What a save would build from the file: its tags merged into the name's
// metadata, the Tags, Chapters and Attachments payloads.
void checkWhatASaveBuilds(const MatroskaFile& file, const std::filesystem::path& url, bool episode) {
    const auto [metadata, saved] = PlexNameParser::parseWithSaved(
        episode ? "/TV/Show/Season 1/Show - S01E02 - Title.mkv" : "/Films/Sample (2020)/Sample (2020).mkv", file);
    (void)saved;
    (void)PlexNameParser::seasonTitle(file);

    try {
        (void)MatroskaTagCodec::encodeTagsPayload(MatroskaTagCodec::buildTags(metadata, file.tags));
    } catch (const MatroskaError& error) {
        FUZZ_EXPECT(error.kind() == MatroskaError::Kind::encodingError);
    }

    Fuzz::checkChaptersRoundTrip(file.chapters.editions);

    const TagWriteOptions options{.writeEmbeddedTags = true,
                                  .writeEmbeddedArtwork = false,
                                  .writeKodiMetadataAttachment = true,
                                  .writeSidecarNFO = false,
                                  .writeSidecarArtwork = false,
                                  .writeOptionalFolderAndSquareArt = false,
                                  .saveMode = SaveMode::inPlace,
                                  .overwriteExistingSidecars = false,
                                  .filmSidecarNaming = FilmSidecarNaming::video,
                                  .writeSkipMarkers = false};
    try {
        (void)MatroskaAttachmentCodec::encodeAttachmentsPayload(
            MatroskaAttachmentCodec::buildAttachments(metadata, file.attachments, url, options));
    } catch (const MatroskaError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fuzz::MemoryFile memory("matroska");
    const ByteView input(data, size);
    if (input.empty()) return 0;
    const bool whole = input.size() >= 4 && std::equal(ebmlMagic.begin(), ebmlMagic.end(), input.begin());
    const Bytes file = whole ? Bytes(input.begin(), input.end())
                             : wrapped(wrappedElements[input[0] % wrappedElements.size()], input.subspan(1));
    memory.replace(file);

    for (const ClusterScan scan : {ClusterScan::everyCluster, ClusterScan::fromCues}) {
        std::optional<MatroskaFile> parsed;
        try {
            parsed = MatroskaParser::parse(memory.path(), scan);
        } catch (const MatroskaError&) {
            continue;
        }
        checkLayout(*parsed, memory.path(), file.size());
        checkKeyframes(*parsed);
        checkAttachments(*parsed, memory.path());
        checkWhatASaveBuilds(*parsed, memory.path(), (input.back() & 1) != 0);
    }
    return 0;
}

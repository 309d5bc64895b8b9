#pragma once

#include "EBML/ByteRange.hpp"
#include "EBML/EBMLElementHeader.hpp"
#include "Matroska/LayoutProof.hpp"
#include "Matroska/MatroskaAttachment.hpp"
#include "Matroska/MatroskaChapters.hpp"
#include "Matroska/MatroskaTag.hpp"
#include "Matroska/MatroskaTrackSummary.hpp"
#include "Matroska/SegmentInfoSummary.hpp"
#include "Platform/ContentDigest.hpp"
#include "Platform/FileStatus.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// One Seek entry of a SeekHead.
struct SeekEntry {
    std::uint32_t elementID = 0; // SeekID
    std::uint64_t position = 0;  // counted from the Segment's first payload byte

    bool operator==(const SeekEntry&) const = default;
};

// One SeekHead as read.
struct SeekHeadSummary {
    EBMLElementHeader element;
    std::vector<SeekEntry> entries;
    bool hasCRC32 = false;

    bool operator==(const SeekHeadSummary&) const = default;
};

// What a parse read of a file, as the bytes it read: the ranges, sorted, and
// one digest of each range's bytes joined with its place (FileAsRead). The same
// ranges read again that give the same digest hold the same bytes.
struct ContentFingerprint {
    std::vector<ByteRange> ranges;
    ContentDigest::Digest digest{};
    bool operator==(const ContentFingerprint&) const = default;
};

// One parsed Matroska or WebM file: where each element lies and the few values the
// system interprets, never audio or video payloads. It has no equality: whether it
// still describes its file is decided by FileAsRead from fileSize,
// modificationDate, readNode and fingerprint.
struct MatroskaFile {
    // The file the parse read as the system knows it: a file put under the same
    // name since has another node, or at least a later change time.
    struct ReadNode {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        FileTime changed;
        bool operator==(const ReadNode&) const = default;
    };

    std::filesystem::path url;
    std::uint64_t fileSize = 0;
    std::optional<std::chrono::system_clock::time_point> modificationDate;
    // Absent when the system did not tell it, as for a structure made by hand.
    std::optional<ReadNode> readNode;
    // The content the parse read, taken from the bytes it decoded; present
    // with readNode.
    std::optional<ContentFingerprint> fingerprint;
    EBMLHeaderInfo ebmlHeader;
    EBMLElementHeader segment;
    // The Segment's children as the parser walked them, Voids and CRC-32 included.
    std::vector<EBMLElementHeader> level1Elements;
    std::vector<SeekHeadSummary> seekHeads;
    std::optional<SegmentInfoSummary> info;
    std::vector<MatroskaTrackSummary> tracks;
    MatroskaChapterSummary chapters;
    std::vector<MatroskaTag> tags;
    std::vector<MatroskaAttachment> attachments; // without their bytes
    std::vector<ByteRange> clusterRanges;
    std::vector<EBMLElementHeader> cuesElements;
    std::vector<EBMLElementHeader> voidElements;
    std::optional<EBMLElementHeader> segmentCRC32Element;
    // What a writer proved of this layout before trusting it (LayoutProof::establish);
    // a parse leaves it absent.
    std::optional<LayoutProof> layoutProof;

    // The ranges no write may change: the EBML header, then every level-1 element
    // but SeekHead, Info, Tags, Attachments, Void and CRC-32, in walk order,
    // neither sorted nor merged, then whatever follows the Segment's end in the
    // file, and last, with a layout proof, the cluster data the proof found.
    // Chapters are protected too; a writer that replaces them takes their range
    // out itself.
    [[nodiscard]] std::vector<ByteRange> protectedRanges() const;

    // Whether the walk jumped from the first Cluster to the last cued one
    // (ClusterScan::fromCues) instead of walking the Clusters one by one.
    [[nodiscard]] bool jumpedOverClusters() const;
};

} // namespace tessary

#include "Matroska/MatroskaFile.hpp"

#include "EBML/MatroskaID.hpp"

#include <algorithm>

namespace tessary {

namespace {

// The Segment UID as written, absent without an Info or without the element.
std::optional<Bytes> segmentUIDOf(const MatroskaFile& file) {
    if (!file.info) return std::nullopt;
    for (const SegmentInfoSummary::RawChild& child : file.info->rawChildren) {
        if (child.id == MatroskaID::segmentUID) return child.rawElement;
    }
    return std::nullopt;
}

} // namespace

bool MatroskaFile::showsSameRecordingAs(const MatroskaFile& other) const {
    if (segmentUIDOf(*this) != segmentUIDOf(other)) return false;
    return std::equal(tracks.begin(), tracks.end(), other.tracks.begin(), other.tracks.end(),
                      [](const MatroskaTrackSummary& a, const MatroskaTrackSummary& b) {
                          return a.number == b.number && a.uid == b.uid && a.kind == b.kind && a.codecID == b.codecID;
                      });
}

std::vector<ByteRange> MatroskaFile::protectedRanges() const {
    std::vector<ByteRange> ranges{ebmlHeader.header.range()};
    for (const EBMLElementHeader& element : level1Elements) {
        switch (element.id) {
        case MatroskaID::seekHead:
        case MatroskaID::info:
        case MatroskaID::tags:
        case MatroskaID::attachments:
        case MatroskaID::void_:
        case MatroskaID::crc32: continue;
        default: ranges.push_back(element.range());
        }
    }
    // Bytes after the Segment (a second file after a streamed one, say) belong to
    // no element a write may move: an element appended at the Segment's end would
    // land on them, and a shorter Segment would leave them behind stale bytes.
    if (fileSize > segment.endOffset) ranges.push_back({.start = segment.endOffset, .end = fileSize});
    // Clusters the walk may have missed behind a damaged size field.
    if (layoutProof) ranges.insert(ranges.end(), layoutProof->clusterData.begin(), layoutProof->clusterData.end());
    return ranges;
}

bool MatroskaFile::jumpedOverClusters() const {
    // Only the jump carries a Cluster's end past the one its size declares.
    return std::any_of(level1Elements.begin(), level1Elements.end(), [](const EBMLElementHeader& element) {
        return element.id == MatroskaID::cluster && element.dataSize &&
               element.dataOffset() + *element.dataSize < element.endOffset;
    });
}

} // namespace tessary

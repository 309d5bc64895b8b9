#include "Matroska/MatroskaFile.hpp"

#include "EBML/MatroskaID.hpp"

#include <algorithm>

namespace tessary {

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

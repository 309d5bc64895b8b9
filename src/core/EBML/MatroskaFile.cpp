#include "EBML/MatroskaFile.hpp"

#include "EBML/MatroskaID.hpp"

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
    return ranges;
}

} // namespace tessary

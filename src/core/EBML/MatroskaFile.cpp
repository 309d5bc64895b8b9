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
    return ranges;
}

} // namespace tessary

/*
 * Splits a master payload into its direct children in one forward walk; nested masters are not
 * entered, so going deeper takes another call on a child's payload.
 */
#include "EBML/MatroskaParser.hpp"

#include "EBML/EBMLCodec.hpp"

namespace tessary::MatroskaParser {

std::vector<ChildSlice> iterateChildren(ByteView payload) {
    std::vector<ChildSlice> children;
    std::size_t position = 0;
    while (position < payload.size()) {
        const auto id = EBMLCodec::readElementID(payload, position);
        if (!id) break;
        const auto size = EBMLCodec::readDataSize(payload, position + static_cast<std::size_t>(id->length));
        // A size that cannot be read includes one whose bytes run past the payload.
        if (!size) break;
        const std::size_t dataStart = position + static_cast<std::size_t>(id->length + size->length);
        std::size_t dataEnd = payload.size();
        // Comparing with the bytes left, not with a sum, keeps a huge size from overflowing. With
        // dataStart 3 in 10 bytes, size 5 ends at 8 and size 500 at 10.
        if (size->size && *size->size < payload.size() - dataStart) dataEnd = dataStart + *size->size;
        children.push_back(ChildSlice{.id = id->id,
                                      .elementRange = {.start = position, .end = dataEnd},
                                      .payloadRange = {.start = dataStart, .end = dataEnd}});
        position = dataEnd;
    }
    return children;
}

} // namespace tessary::MatroskaParser

#pragma once

#include "EBML/MatroskaError.hpp"
#include "FuzzSupport.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"

#include <vector>

namespace tessary::Fuzz {

// Editions written and read again keep their atoms. An edition's other children
// are kept as read, except that one whose size ran past the edition gets a size
// for the bytes it holds; from then on a round trip changes nothing at all.
inline void checkChaptersRoundTrip(const std::vector<ChapterEdition>& editions) {
    std::vector<ChapterEdition> read;
    try {
        read = MatroskaChapterCodec::parseEditions(MatroskaChapterCodec::encodeChaptersPayload(editions));
    } catch (const MatroskaError& error) {
        FUZZ_EXPECT(error.kind() == MatroskaError::Kind::encodingError);
        return;
    }
    FUZZ_EXPECT(read.size() == editions.size());
    for (std::size_t e = 0; e < std::min(read.size(), editions.size()); ++e) {
        FUZZ_EXPECT(read[e].atoms == editions[e].atoms);
        FUZZ_EXPECT(read[e].otherChildren.size() == editions[e].otherChildren.size());
    }
    FUZZ_EXPECT(MatroskaChapterCodec::parseEditions(MatroskaChapterCodec::encodeChaptersPayload(read)) == read);
}

} // namespace tessary::Fuzz

#pragma once

#include "EBML/ByteRange.hpp"
#include "EBML/MatroskaParser.hpp"

#include <ostream>

// Readable failure messages for the Matroska records that have no keyed form.
namespace tessary {

inline void PrintTo(const ByteRange& range, std::ostream* os) { *os << range.start << "..<" << range.end; }

namespace MatroskaParser {
inline void PrintTo(const ChildSlice& slice, std::ostream* os) {
    *os << "0x" << std::hex << slice.id << std::dec << " [";
    tessary::PrintTo(slice.elementRange, os);
    *os << ", payload ";
    tessary::PrintTo(slice.payloadRange, os);
    *os << "]";
}
} // namespace MatroskaParser

} // namespace tessary

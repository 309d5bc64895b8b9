#include "Matroska/DecodedMemory.hpp"

#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Platform/CheckedArithmetic.hpp"

#include <limits>
#include <string>

namespace tessary {
namespace {

struct Naming {
    const char* element; // as the technical details name it
    const char* what;    // as the user's sentence names it
};

Naming naming(std::uint32_t id) {
    switch (id) {
    case MatroskaID::ebml: return {"EBML header", "header"};
    case MatroskaID::seekHead: return {"SeekHead", "seek index"};
    case MatroskaID::info: return {"Info", "segment information"};
    case MatroskaID::tracks: return {"Tracks", "track list"};
    case MatroskaID::chapters: return {"Chapters", "chapters"};
    case MatroskaID::tags: return {"Tags", "tags"};
    case MatroskaID::attachments: return {"Attachments", "attachment list"};
    default: return {"Element", "metadata"};
    }
}

// What malloc hands out for a request: the request and its 8-byte header,
// rounded up to 16, never below 32.
std::uint64_t heapBlock(std::uint64_t bytes) noexcept {
    if (bytes > std::numeric_limits<std::uint64_t>::max() - 64) return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t block = (bytes + 8 + 15) / 16 * 16;
    return block < 32 ? 32 : block;
}

} // namespace

void DecodedMemory::charge(std::uint64_t bytes) {
    if (bytes <= remaining_) {
        remaining_ -= bytes;
        return;
    }
    const Naming name = naming(id_);
    throw MatroskaError::metadataTooLarge(
        std::string("This file's ") + name.what + " would take more memory to read than Tessary allows for one file.",
        std::string(name.element) + " element at offset " + std::to_string(offset_) + " needs more than " +
            std::to_string(bound_) + " bytes of memory once decoded");
}

void DecodedMemory::chargeRecords(std::uint64_t count, std::uint64_t size) {
    if (count == 0) return;
    const auto bytes = CheckedArithmetic::multiply(count, size);
    charge(bytes ? heapBlock(*bytes) : std::numeric_limits<std::uint64_t>::max());
}

void DecodedMemory::chargeBytes(std::uint64_t length) {
    if (length > 0) charge(heapBlock(length));
}

DecodedMemory::Hold DecodedMemory::hold(std::uint64_t length) {
    const std::uint64_t bytes = length > 0 ? heapBlock(length) : 0;
    charge(bytes);
    return Hold(*this, bytes);
}

void DecodedMemory::chargeText(std::uint64_t length) {
    // libstdc++ keeps up to 15 bytes in the string itself; a longer one takes a
    // block for its bytes and their terminating zero.
    if (length > 15) charge(heapBlock(length + 1));
}

} // namespace tessary

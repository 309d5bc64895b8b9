// The EBML primitives and the payload codecs built on them: variable-length
// identifiers and sizes, payload readers, the child splitter, the element
// encoders, and the Chapters payload codec, each held to what it promises.
#include "ChapterRoundTrip.hpp"
#include "FuzzSupport.hpp"

#include "EBML/CRC32.hpp"
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <cstring>

using namespace tessary;

namespace {

ByteView sub(ByteView bytes, ByteRange range) {
    return bytes.subspan(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.length()));
}

void checkVariableLengthNumbers(ByteView input) {
    // A few starting points are enough: each read only looks at up to 8 bytes.
    for (std::size_t at = 0; at < std::min<std::size_t>(input.size(), 16); ++at) {
        if (const auto id = EBMLCodec::readElementID(input, at)) {
            FUZZ_EXPECT(id->length >= 1 && id->length <= 4);
            FUZZ_EXPECT(at + static_cast<std::size_t>(id->length) <= input.size());
            const Bytes encoded = EBMLCodec::encodeElementID(id->id);
            FUZZ_EXPECT(std::equal(encoded.begin(), encoded.end(), input.begin() + static_cast<std::ptrdiff_t>(at),
                                   input.begin() + static_cast<std::ptrdiff_t>(at) + id->length));
        }
        if (const auto size = EBMLCodec::readDataSize(input, at)) {
            FUZZ_EXPECT(size->length >= 1 && size->length <= 8);
            FUZZ_EXPECT(at + static_cast<std::size_t>(size->length) <= input.size());
            if (size->size) {
                FUZZ_EXPECT(*size->size <= EBMLCodec::maxDataSize(size->length));
                FUZZ_EXPECT(EBMLCodec::minimalDataSizeWidth(*size->size) <= size->length);
                // Written again at the width it was read with, the size gives the same bytes.
                const Bytes encoded = EBMLCodec::encodeDataSize(*size->size, size->length);
                FUZZ_EXPECT(std::equal(encoded.begin(), encoded.end(),
                                       input.begin() + static_cast<std::ptrdiff_t>(at),
                                       input.begin() + static_cast<std::ptrdiff_t>(at) + size->length));
                const auto again = EBMLCodec::readDataSize(EBMLCodec::encodeDataSize(*size->size), 0);
                FUZZ_EXPECT(again && again->size == size->size);
            }
        }
    }
}

void checkPayloadReaders(ByteView input) {
    const std::uint64_t value = EBMLCodec::readUInt(input);
    if (input.size() <= 8) {
        const Bytes encoded = EBMLCodec::encodeUIntPayload(value);
        FUZZ_EXPECT(EBMLCodec::readUInt(encoded) == value);
        FUZZ_EXPECT(encoded.size() <= std::max<std::size_t>(input.size(), 1));
    }
    const auto number = EBMLCodec::readFloat(input);
    FUZZ_EXPECT(number.has_value() == (input.empty() || input.size() == 4 || input.size() == 8));

    const std::string text = EBMLCodec::readUTF8(input);
    FUZZ_EXPECT(Text::isValidUTF8(text));
    FUZZ_EXPECT(Text::isNFC(text));
}

// Children follow each other without gaps, inside the payload, each payload inside its element.
void checkChildren(ByteView payload) {
    std::uint64_t expectedStart = 0;
    for (const auto& child : MatroskaParser::iterateChildren(payload)) {
        FUZZ_EXPECT(child.elementRange.start == expectedStart);
        FUZZ_EXPECT(child.elementRange.start < child.payloadRange.start ||
                    child.elementRange.start == child.payloadRange.start);
        FUZZ_EXPECT(child.payloadRange.start <= child.payloadRange.end);
        FUZZ_EXPECT(child.payloadRange.end == child.elementRange.end);
        FUZZ_EXPECT(child.elementRange.end <= payload.size());
        FUZZ_EXPECT(child.elementRange.end > child.elementRange.start);
        const auto id = EBMLCodec::readElementID(payload, static_cast<std::size_t>(child.elementRange.start));
        FUZZ_EXPECT(id && id->id == child.id);
        expectedStart = child.elementRange.end;
    }
}

// The element read back from encoded bytes: its identifier and payload, the CRC-32 child checked and removed.
void checkReadsBack(ByteView encoded, std::uint32_t id, ByteView payload, bool withCRC32) {
    const auto children = MatroskaParser::iterateChildren(encoded);
    FUZZ_EXPECT(!children.empty() && children.front().id == id);
    ByteView body = sub(encoded, children.front().payloadRange);
    if (withCRC32) {
        FUZZ_EXPECT(body.size() >= 6 && body[0] == MatroskaID::crc32 && body[1] == 0x84);
        const auto checksum = CRC32::checksumLittleEndianBytes(body.subspan(6));
        FUZZ_EXPECT(std::equal(checksum.begin(), checksum.end(), body.begin() + 2));
        body = body.subspan(6);
    }
    FUZZ_EXPECT(std::equal(body.begin(), body.end(), payload.begin(), payload.end()));
}

void checkEncoders(ByteView input) {
    if (input.size() < 4) return;
    // The first bytes choose the identifier, the slot and the CRC-32; the rest is the payload.
    const auto id = EBMLCodec::readElementID(input, 0);
    if (!id) return;
    const ByteView payload = input.subspan(static_cast<std::size_t>(id->length));
    const bool withCRC32 = (input.back() & 1) != 0;

    const Bytes master = EBMLCodec::encodeMaster(id->id, payload, withCRC32);
    checkReadsBack(master, id->id, payload, withCRC32);

    const std::int64_t slack = input[input.size() - 1] % 24;
    const auto slot = static_cast<std::int64_t>(master.size()) + slack - 1;
    if (const auto fitted = EBMLCodec::encodeElementFittingSlot(id->id, payload, slot, withCRC32)) {
        FUZZ_EXPECT(static_cast<std::int64_t>(fitted->size()) == slot);
        checkReadsBack(*fitted, id->id, payload, withCRC32);
        const auto children = MatroskaParser::iterateChildren(*fitted);
        FUZZ_EXPECT(children.size() <= 2);
        if (children.size() == 2) FUZZ_EXPECT(children[1].id == MatroskaID::void_);
        FUZZ_EXPECT(!children.empty() && children.back().elementRange.end == fitted->size());
    } else {
        // Only a slot too small, or one byte too large for a size field already 8 wide, cannot be filled.
        FUZZ_EXPECT(slot < static_cast<std::int64_t>(master.size()) ||
                    slot == static_cast<std::int64_t>(master.size()) + 1);
    }

    const auto voidLength = static_cast<std::int64_t>(2 + payload.size());
    const Bytes filler = EBMLCodec::encodeVoid(voidLength);
    FUZZ_EXPECT(static_cast<std::int64_t>(filler.size()) == voidLength);
    const auto voids = MatroskaParser::iterateChildren(filler);
    FUZZ_EXPECT(voids.size() == 1 && voids.front().id == MatroskaID::void_ &&
                voids.front().elementRange.end == filler.size());
}

// A chapter nobody changed goes back byte for byte, so a payload read and written
// again reads as the same editions.
void checkChaptersPayload(ByteView payload) {
    Fuzz::checkChaptersRoundTrip(MatroskaChapterCodec::parseEditions(payload));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    checkVariableLengthNumbers(input);
    checkPayloadReaders(input);
    checkChildren(input);
    checkEncoders(input);
    checkChaptersPayload(input);
    return 0;
}

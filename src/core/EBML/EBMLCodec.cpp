/*
 * Turns EBML bytes into identifiers, sizes and values, and back. readElementID and readDataSize
 * give the number of bytes they consumed, so a caller can step to what follows, and give absent
 * for malformed or cut-off input. On the writing side, encodeElement joins identifier, size and
 * payload, and the number, string and master encoders go through it. A size that does not fit its
 * field throws a MatroskaError. No state is kept between calls.
 */
#include "EBML/EBMLCodec.hpp"

#include "EBML/CRC32.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Platform/Text.hpp"

#include <bit>
#include <string>

namespace tessary::EBMLCodec {
namespace {

// Number of leading zero bits of a byte, 0 to 8.
int leadingZeros(std::uint8_t byte) noexcept { return std::countl_zero(byte); }

void append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

} // namespace

std::optional<ElementID> readElementID(ByteView buffer, std::size_t at) noexcept {
    if (at >= buffer.size()) return std::nullopt;
    const std::uint8_t first = buffer[at];
    // Only identifiers of 1 to 4 bytes exist; this also refuses 0x00.
    if (first < 0x10) return std::nullopt;
    // The leading zeros of the first byte give the length: 0x42 has one, so the identifier takes
    // two bytes. The marker bit stays part of the id.
    const int length = leadingZeros(first) + 1;
    if (buffer.size() - at < static_cast<std::size_t>(length)) return std::nullopt;
    std::uint32_t id = 0;
    for (int i = 0; i < length; ++i) id = (id << 8) | buffer[at + static_cast<std::size_t>(i)];
    return ElementID{.id = id, .length = length};
}

std::optional<DataSize> readDataSize(ByteView buffer, std::size_t at) noexcept {
    if (at >= buffer.size() || buffer[at] == 0x00) return std::nullopt;
    const int width = leadingZeros(buffer[at]) + 1;
    if (buffer.size() - at < static_cast<std::size_t>(width)) return std::nullopt;
    // The mask drops the marker bit: 0x40 0x02 has width 2 and mask 0x3F, so the value is 2.
    std::uint64_t value = static_cast<std::uint64_t>(buffer[at] & (0x7Fu >> (width - 1)));
    for (int i = 1; i < width; ++i) value = (value << 8) | buffer[at + static_cast<std::size_t>(i)];
    // Value bits that are all ones mean an unknown size, not a number: 0xFF at width 1 gives 127,
    // which is reported as an absent size with length 1.
    const std::uint64_t allOnes = (std::uint64_t{1} << (7 * width)) - 1;
    if (value == allOnes) return DataSize{.size = std::nullopt, .length = width};
    return DataSize{.size = value, .length = width};
}

// Most significant byte first. An empty payload gives 0; beyond 8 bytes the earlier ones are
// shifted out and only the last 8 count.
std::uint64_t readUInt(ByteView payload) noexcept {
    std::uint64_t value = 0;
    for (std::uint8_t byte : payload) value = (value << 8) | byte;
    return value;
}

// The payload length picks the format, 4 bytes for a float and 8 for a double. An empty payload is
// 0.0, and any other length is absent.
std::optional<double> readFloat(ByteView payload) noexcept {
    switch (payload.size()) {
    case 0: return 0.0;
    case 4: return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(readUInt(payload))));
    case 8: return std::bit_cast<double>(readUInt(payload));
    default: return std::nullopt;
    }
}

std::string readUTF8(ByteView payload) {
    // Zero bytes at the end are padding, not text, so they are cut before the UTF-8 check.
    std::size_t end = payload.size();
    while (end > 0 && payload[end - 1] == 0x00) --end;
    const std::string_view text(reinterpret_cast<const char*>(payload.data()), end);
    if (!Text::isValidUTF8(text)) return {};
    return Text::nfc(text);
}

int minimalDataSizeWidth(std::uint64_t size) noexcept {
    for (int width = 1; width < 8; ++width) {
        if (size <= maxDataSize(width)) return width;
    }
    return 8;
}

std::uint64_t maxDataSize(int width) noexcept {
    if (width < 1 || width > 8) return 0;
    // One less than all ones, which is reserved for the unknown size: 126 at width 1, 16382 at
    // width 2. So a size of 127 already needs two bytes.
    return (std::uint64_t{1} << (7 * width)) - 2;
}

Bytes encodeElementID(std::uint32_t id) {
    // The marker bit is part of the id, so its magnitude alone tells the length: 0x4286 takes two
    // bytes.
    const int length = id < 0x100 ? 1 : id <= 0xFFFF ? 2 : id <= 0xFFFFFF ? 3 : 4;
    Bytes out;
    for (int i = length - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    return out;
}

Bytes encodeDataSize(std::uint64_t size, std::optional<int> fixedWidth) {
    const int width = fixedWidth.value_or(minimalDataSizeWidth(size));
    if (width < 1 || width > 8) {
        throw MatroskaError::encodingError("Invalid EBML data size width " + std::to_string(width));
    }
    if (size > maxDataSize(width)) {
        throw MatroskaError::encodingError("Value " + std::to_string(size) + " does not fit in " +
                                           std::to_string(width) + "-byte EBML size VINT");
    }
    Bytes out;
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    // Adds the marker bit that tells the width: size 2 at width 2 becomes 0x40 0x02. The check
    // against maxDataSize keeps the value clear of that bit.
    out[0] |= static_cast<std::uint8_t>(0x80u >> (width - 1));
    return out;
}

Bytes encodeUIntPayload(std::uint64_t value) {
    Bytes out;
    // Runs at least once, so 0 becomes one zero byte and not an empty payload; 256 becomes 0x01
    // 0x00.
    do {
        out.insert(out.begin(), static_cast<std::uint8_t>(value));
        value >>= 8;
    } while (value != 0);
    return out;
}

Bytes encodeElement(std::uint32_t id, ByteView payload, std::optional<int> sizeWidth) {
    Bytes out = encodeElementID(id);
    append(out, encodeDataSize(payload.size(), sizeWidth));
    append(out, payload);
    return out;
}

Bytes encodeUIntElement(std::uint32_t id, std::uint64_t value) { return encodeElement(id, encodeUIntPayload(value)); }

Bytes encodeStringElement(std::uint32_t id, std::string_view text) {
    return encodeElement(id, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Bytes encodeCRC32Element(ByteView covered) {
    const auto checksum = CRC32::checksumLittleEndianBytes(covered);
    // 0x84 is a one-byte size field: marker 0x80 plus a payload length of 4.
    return {static_cast<std::uint8_t>(MatroskaID::crc32), 0x84, checksum[0], checksum[1], checksum[2], checksum[3]};
}

namespace {

Bytes withCRC32(ByteView payload) {
    // The checksum covers only the payload behind it, not its own element, and stands first in the
    // master.
    Bytes out = encodeCRC32Element(payload);
    append(out, payload);
    return out;
}

} // namespace

Bytes encodeMaster(std::uint32_t id, ByteView payload, bool includeCRC32, std::optional<int> sizeWidth) {
    if (!includeCRC32) return encodeElement(id, payload, sizeWidth);
    return encodeElement(id, withCRC32(payload), sizeWidth);
}

Bytes encodeVoid(std::int64_t totalLength) {
    if (totalLength < 2) {
        throw MatroskaError::encodingError("Cannot construct a Void element shorter than 2 bytes (requested " +
                                           std::to_string(totalLength) + ")");
    }
    for (int width = 1; width <= 8; ++width) {
        // One byte goes to the identifier and width bytes to the size. A total of 128 leaves 126
        // at width 1, which fits; 129 would leave 127, so width 2 is taken and leaves 126.
        const std::int64_t payloadLength = totalLength - 1 - width;
        if (payloadLength < 0 || static_cast<std::uint64_t>(payloadLength) > maxDataSize(width)) continue;
        Bytes out{static_cast<std::uint8_t>(MatroskaID::void_)};
        append(out, encodeDataSize(static_cast<std::uint64_t>(payloadLength), width));
        out.resize(static_cast<std::size_t>(totalLength), 0x00);
        return out;
    }
    throw MatroskaError::encodingError("Void totalLength " + std::to_string(totalLength) +
                                       " exceeds maximum EBML VINT range");
}

// Gives exactly slotLength bytes, or absent when that cannot be done. Take a one-byte id and 10
// bytes of body, which need 12: a slot of 11 gives absent, 12 fits as is, 13 widens the size field
// and 14 adds a Void of 2 bytes.
std::optional<Bytes> encodeElementFittingSlot(std::uint32_t id, ByteView payload, std::int64_t slotLength,
                                              bool includeCRC32) {
    // The checksum element counts towards the needed length, so it is added before measuring.
    const Bytes body = includeCRC32 ? withCRC32(payload) : Bytes(payload.begin(), payload.end());
    const int width = minimalDataSizeWidth(body.size());
    const auto need =
        static_cast<std::int64_t>(encodeElementID(id).size() + static_cast<std::size_t>(width) + body.size());
    if (slotLength < need) return std::nullopt;
    const std::int64_t gap = slotLength - need;
    if (gap == 1) {
        // A Void takes at least 2 bytes, so one spare byte goes into a wider size field.
        if (width == 8) return std::nullopt;
        return encodeElement(id, body, width + 1);
    }
    Bytes out = encodeElement(id, body);
    // The Void takes up the whole gap, so whatever follows the slot keeps its position.
    if (gap >= 2) append(out, encodeVoid(gap));
    return out;
}

} // namespace tessary::EBMLCodec

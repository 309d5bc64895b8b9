#pragma once

#include "Platform/Base64.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The EBML primitives: variable-length identifiers and sizes, payload readers and
// element encoders. Readers never throw and give no result where no valid value
// starts; the size-related encoders throw MatroskaError::encodingError.
namespace tessary::EBMLCodec {

// An element identifier as read: its value with the marker bits kept, and its byte length (1 to 4).
struct ElementID {
    std::uint32_t id = 0;
    int length = 0;

    bool operator==(const ElementID&) const = default;
};

// A data size as read: absent for the unknown size (all value bits set); width 1 to 8.
struct DataSize {
    std::optional<std::uint64_t> size;
    int length = 0;

    bool operator==(const DataSize&) const = default;
};

// Reading. A position is counted in bytes from the buffer's first byte.
[[nodiscard]] std::optional<ElementID> readElementID(ByteView buffer, std::size_t at) noexcept;
[[nodiscard]] std::optional<DataSize> readDataSize(ByteView buffer, std::size_t at) noexcept;
// Big-endian over every byte; empty reads as 0, and of a longer payload only the last 8 bytes count.
[[nodiscard]] std::uint64_t readUInt(ByteView payload) noexcept;
// Empty reads as 0.0; 4 bytes are a single, 8 bytes a double; any other length gives no result.
[[nodiscard]] std::optional<double> readFloat(ByteView payload) noexcept;
// Trailing zero bytes dropped; invalid UTF-8 reads as the empty text. The text is NFC.
[[nodiscard]] std::string readUTF8(ByteView payload);

// Size widths.
[[nodiscard]] int minimalDataSizeWidth(std::uint64_t size) noexcept;
// The largest size a width can carry (its all-ones value marks the unknown size); 0 outside 1 to 8.
[[nodiscard]] std::uint64_t maxDataSize(int width) noexcept;

// Encoding.
[[nodiscard]] Bytes encodeElementID(std::uint32_t id);
[[nodiscard]] Bytes encodeDataSize(std::uint64_t size, std::optional<int> fixedWidth = std::nullopt);
[[nodiscard]] Bytes encodeUIntPayload(std::uint64_t value);
[[nodiscard]] Bytes encodeElement(std::uint32_t id, ByteView payload, std::optional<int> sizeWidth = std::nullopt);
[[nodiscard]] Bytes encodeUIntElement(std::uint32_t id, std::uint64_t value);
// The text's UTF-8 bytes with no terminator.
[[nodiscard]] Bytes encodeStringElement(std::uint32_t id, std::string_view text);
// The 6-byte CRC-32 element over the given bytes (the master's other children).
[[nodiscard]] Bytes encodeCRC32Element(ByteView covered);
// With includeCRC32 the CRC-32 element of the payload is placed as the first child.
[[nodiscard]] Bytes encodeMaster(std::uint32_t id, ByteView payload, bool includeCRC32,
                                 std::optional<int> sizeWidth = std::nullopt);
// A Void element of exactly totalLength bytes (at least 2).
[[nodiscard]] Bytes encodeVoid(std::int64_t totalLength);
// The element, padded to exactly slotLength bytes by a wider size field or a
// trailing Void; absent when it cannot fill the slot exactly.
[[nodiscard]] std::optional<Bytes> encodeElementFittingSlot(std::uint32_t id, ByteView payload, std::int64_t slotLength,
                                                            bool includeCRC32);

} // namespace tessary::EBMLCodec

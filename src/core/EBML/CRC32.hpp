#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tessary::CRC32 {

// The CRC-32 of ISO 3309, PNG and EBML CRC-32 elements: reflected polynomial
// 0xEDB88320, register started at 0xFFFFFFFF, result complemented; 0 for no bytes.
[[nodiscard]] std::uint32_t checksum(std::span<const std::uint8_t> bytes) noexcept;

// Continues a checksum over more bytes: checksum(a + b) == update(checksum(a), b).
[[nodiscard]] std::uint32_t update(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept;

// The checksum as an EBML CRC-32 element stores it: least significant byte first.
[[nodiscard]] std::array<std::uint8_t, 4> checksumLittleEndianBytes(std::span<const std::uint8_t> bytes) noexcept;

} // namespace tessary::CRC32
